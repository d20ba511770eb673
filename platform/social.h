#pragma once
// Social sign-in: Facebook (login, Graph requests, link sharing), Sign in with Apple and Game Center.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Facebook {
 public:
  virtual ~Facebook() = default;
  // Answers with a record of text fields ("isError", "name", "email", ...).
  virtual void signIn(const std::string& scope, std::function<void(const std::map<std::string, std::string>&)> done) = 0;
};

class AppleSignIn {
 public:
  virtual ~AppleSignIn() = default;
  // Answers with a record of text fields ("isError", "givenName", "familyName", "email").
  virtual void signIn(const std::string& scope, std::function<void(const std::map<std::string, std::string>&)> done) = 0;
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
