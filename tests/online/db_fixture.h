#pragma once
// A game with its records built and a network that the test answers: every GET is kept with its URL until
// the test replies to it, and replies reach the game at poll, as the real client's do.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/vars.h"
#include "online/wire.h"
#include "platform/platform.h"
#include "support/test_game.h"

namespace lumora::testing {

class FakeHttp : public platform::Http {
 public:
  struct Request {
    std::string url;
    std::function<void(const platform::HttpReply&)> done;
  };
  std::vector<Request> requests;
  bool online = true;

  void get(const std::string& url, std::function<void(const platform::HttpReply&)> done) override {
    requests.push_back({url, std::move(done)});
  }
  void download(const std::string&, const std::string&, std::function<void(const platform::HttpReply&)>) override {}
  bool networkAvailable() const override { return online; }
  void poll() override {}
  size_t inFlight() const override { return requests.size(); }
  // Answers request i with a body, as the server would.
  void reply(size_t i, const std::string& body) {
    platform::HttpReply r;
    r.ok = true;
    r.status = 200;
    r.body = body;
    requests.at(i).done(r);
  }
  // Answers request i as a failing server or network would: any status, any body, or no answer at all.
  void answer(size_t i, long status, const std::string& body, bool transportOk = true, const std::string& error = "") {
    platform::HttpReply r;
    r.ok = transportOk;
    r.status = status;
    r.body = body;
    r.error = error;
    requests.at(i).done(r);
  }
  // The statement of request i, decoded from its q parameter.
  std::string statement(size_t i) const {
    const std::string& url = requests.at(i).url;
    const size_t from = url.find("q=") + 2;
    return wire::urldecode(url.substr(from, url.find("&checksum=") - from)).value_or("(malformed)");
  }
};

// Records the commands that the game schedules for accessDB instead of sending them.
struct SentCommands {
  std::vector<std::pair<double, std::string>> sent;  // game time, command
  SentCommands() {
    registerOp(opWithArgs("accessDB", [this](const Args& a) {
      sent.push_back({game().loop.now(), a.empty() ? "" : a[0].value("command", "")});
    }));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& s : sent) out.push_back(s.second);
    return out;
  }
  // The game time at which the command was scheduled to go out; -1 when it was not.
  double timeOf(const std::string& command) const {
    for (const auto& s : sent)
      if (s.second == command) return s.first;
    return -1;
  }
};

// The records of a started game without the start-up's own traffic; DB_id 12; the network is FakeHttp.
class DBTest : public ::testing::Test {
 protected:
  DBTest() {
    game().v = newVars();
    initializeRegularGlobalVariablesOnce();
    initializeGameSpecificVariablesOnce();
    setUnsetGamerVariables();
    G().set("DB_id", "12");
    G().set("deviceID", "dev-1");
    auto fake = std::make_unique<FakeHttp>();
    http = fake.get();
    game().platform->http = std::move(fake);
  }
  TestGame t;
  FakeHttp* http = nullptr;
  // A reply text {"success": true, "result": rows} from rows written as JSON.
  static std::string rows(const std::string& result) { return R"({"success":true,"result":)" + result + "}"; }
};

}  // namespace lumora::testing
