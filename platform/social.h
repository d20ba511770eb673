#pragma once
// Social sign-in: Facebook (login, Graph requests, link sharing), Sign in with Apple and Game Center.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the Facebook service reports to its listener.
struct FacebookEvent {
  std::string type;      // "session", "request" or "dialog"
  std::string phase;     // session: "login", "loginFailed", "loginCancelled" or "logout"
  bool isError = false;  // request: the Graph request failed
  std::string response;  // request: the reply as JSON text; dialog: the dialog's result as text
};

class Facebook {
 public:
  virtual ~Facebook() = default;
  // Starts the service; every later event goes to listener. Ready some time after.
  virtual void init(std::function<void(const FacebookEvent&)> listener) = 0;
  // True once the service has finished initialising.
  virtual bool ready() const = 0;
  // The current access token; absent while nobody is logged in.
  virtual std::optional<std::string> accessToken() const = 0;
  // Asks the person to log in, granting the permissions; answers with a session event.
  virtual void login(const std::vector<std::string>& permissions) = 0;
  // Ends the session at once; no event follows.
  virtual void logout() = 0;
  // A Graph API request; answers with a request event.
  virtual void request(const std::string& path, const std::string& method,
                       const std::map<std::string, std::string>& params) = 0;
  // Shows a dialog ("link": name, link, description, picture); answers with a dialog event.
  virtual void showDialog(const std::string& action, const std::map<std::string, std::string>& params) = 0;
};

// The answer of Sign in with Apple. The name parts and the address are absent when Apple did not give them.
struct AppleSignInAnswer {
  bool isError = false;
  std::optional<std::string> givenName, familyName, email;
};

class AppleSignIn {
 public:
  virtual ~AppleSignIn() = default;
  // Asks the person to sign in with the scope ("nameAndEmail"); listener gets the answer once.
  virtual void signIn(const std::string& scope, std::function<void(const AppleSignInAnswer&)> listener) = 0;
};

class GameCenter {
 public:
  virtual ~GameCenter() = default;
  // Starts the sign-in; done gets the status ("signed in" or another), or is never called (no answer).
  virtual void init(std::function<void(const std::string& status)> done) = 0;
  virtual std::string playerId() const = 0;
  virtual std::string playerName() const = 0;
};

}  // namespace platform
