#pragma once
// The validation mail: when a player asks for one (the game sets the validation code to 1), a thread of its
// own sends a mail through the configured SMTP relay with a link that this server answers by marking the
// address validated. The requests of the game never wait for the relay.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "server/log.h"
#include "server/settings.h"
#include "server/store.h"

namespace lumora::server {

inline constexpr const char* kValidationPath = "/accessTriviaLumora/validateEmail.php";

class Mailer {
 public:
  Mailer(const Settings& settings, Store& store, ServerLog& log);
  // Sends what is queued, then stops.
  ~Mailer();
  // Queues a validation mail for the player with this id.
  void validationRequested(std::int64_t playerId);
  // The link in a mail, for a token.
  std::string link(const std::string& token) const;

 private:
  Settings settings_;
  Store& store_;
  ServerLog& log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::int64_t> queue_;
  bool stopping_ = false;
  std::thread thread_;

  void run();
  void sendFor(std::int64_t playerId);
};

// Whether a text can stand as a mail's recipient (no spaces or line breaks that would change the mail).
bool mailableAddress(const std::string& address);
// A new random link token: 32 hexadecimal digits.
std::string newToken();

}  // namespace lumora::server
