#pragma once
// The HTTP front of the game server: the database script and the location script, HTTPS when a certificate is
// configured, per-address rate limiting, and one log line per request.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/front.h"
#include "server/log.h"
#include "server/settings.h"
#include "server/store.h"

namespace lumora::server {

class GeoIp;
class Mailer;

inline constexpr const char* kDatabasePath = "/accessTriviaLumora/accessDatabase.php";
inline constexpr const char* kLocationPath = "/accessTriviaLumora/returnIPandLocation.php";

// A token bucket per caller's address.
class RateLimiter {
 public:
  RateLimiter(int perMinute, int burst) : perMinute_(perMinute), burst_(burst) {}
  // Whether the address may send one more request at this moment (in milliseconds).
  bool allow(const std::string& address, std::int64_t nowMs);

 private:
  struct Bucket {
    double tokens;
    std::int64_t lastMs;
  };
  int perMinute_, burst_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
  std::int64_t lastSweepMs_ = 0;
};

// One answer of the server.
struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

class GameServer {
 public:
  GameServer(const Settings& settings, Store& store, ServerLog& log);
  ~GameServer();
  // Binds the listening socket; the port (the one chosen when the setting is 0), or -1 when it cannot.
  int bind();
  // Serves until stop().
  void serve();
  void stop();

  // The database script for a request target ("/path?q=...&checksum=...") from an address.
  Answer database(const std::string& target, const std::string& address);
  // The location script.
  Answer location(const std::string& target, const std::string& address);
  // Called when a player's registration is stored (the ranking job then runs soon).
  void onRegistration(std::function<void()> callback) { onRegistration_ = std::move(callback); }
  // The link of a validation mail.
  Answer validationLink(const std::string& target, const std::string& address);

 private:
  Settings settings_;
  Store& store_;
  ServerLog& log_;
  RateLimiter limiter_;
  std::unique_ptr<Front> http_;
  std::unique_ptr<GeoIp> geoip_;  // when a GeoIP database is configured
  std::unique_ptr<Mailer> mailer_;  // when an SMTP relay is configured
  std::function<void()> onRegistration_;
  std::string geoipError_;        // why the configured database cannot be used
  std::string tlsError_;          // why the configured certificate cannot be used

  // The decoded statement of a request, after the rate limit and the checksum; else the answer to give.
  bool readQuery(const std::string& target, const std::string& address, const char* script, std::string& statement,
                 Answer& refusal);
};

}  // namespace lumora::server
