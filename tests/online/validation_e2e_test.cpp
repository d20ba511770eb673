// The validation mail end to end with the game: the game asks for the mail, lumora-server sends it through a
// local SMTP sink, the link in it is followed, and at its next start the game finds the player validated.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "server/game_statements.h"
#include "server/smtp_sink.h"
#include "server/sqlite_store.h"
#include "server/statements.h"
#include "support/script_run.h"
#include "support/server_process.h"
#include "support/test_game.h"

using namespace lumora::server;
using lumora::testing::runScript;
using lumora::testing::ServerProcess;
using lumora::testing::TempDir;
using nlohmann::json;
namespace servertest = lumora::servertest;

TEST(ValidationEndToEnd, TheGameSeesThePlayerValidatedAfterTheLinkInTheMailIsFollowed) {
  if (!servertest::sinkInstalled()) GTEST_SKIP() << "python3-aiosmtpd is not installed (tools/setup.sh installs it)";
  TempDir work;
  const int smtpPort = servertest::freePort();
  servertest::SmtpSink sink(work.path() + "/maildir", smtpPort);
  ASSERT_TRUE(sink.ready());
  const std::string data = work.path() + "/server";
  std::filesystem::create_directories(data);
  ServerProcess server;
  std::string why;
  int port = 0;
  // A port found free can be taken by another process before the server binds it, so up to five
  // candidates are tried. The port stays 0 when all fail, and the assertion below then reports the
  // last reason.
  for (int attempt = 0; attempt < 5 && !port; ++attempt) {
    const int candidate = servertest::freePort();
    // The public URL carries the same candidate port, so it has to be built anew for each attempt.
    if (server.start({LUMORA_SERVER_BINARY, "--listen", "127.0.0.1", "--port", std::to_string(candidate), "--data",
                      data, "--log", data + "/server.log", "--requests-per-minute", "0", "--smtp-url",
                      "smtp://127.0.0.1:" + std::to_string(smtpPort), "--public-url",
                      "http://127.0.0.1:" + std::to_string(candidate)},
                     data + "/server.log", why))
      port = candidate;
  }
  ASSERT_GT(port, 0) << why;

  // A player who connected by e-mail and was asked to validate the address, on the server and on the device.
  servertest::Player p;
  p.values = {{"deviceID", "mail-phone-0001"}, {"email", "reader@lumora.test"}, {"firstName", "Ruth"},
              {"lastName", "Moab"},            {"nickName", "Gleaner"},          {"auth_type", "email"}};
  {
    // The records are put straight into the database file of the running server. The block closes
    // this store before the game makes its first request.
    SqliteStore store(data + "/lumora.sqlite3");
    for (const auto& statement : {p.createRecord(), p.getDB_id()}) store.run(parseStatement(statement).statement);
    // The first player in a fresh database is expected to get id 1. It must be set before the two
    // statements below are built, and the device's record repeats it as DB_id.
    p.id = "1";
    for (const auto& statement : {p.registration(false), p.sendValidationEmail()})
      ASSERT_TRUE(store.run(parseStatement(statement).statement).done());
  }
  // The device ID, database id and address match the server's row, while registration is still 0:
  // the device does not yet know of any validation.
  work.write("game/docs/game.json", json{{"agreeToTerms", "yes"}, {"auth_type", ""}, {"registration", 0},
                                         {"DB_id", p.id}, {"deviceID", "mail-phone-0001"}, {"firstName", "Ruth"},
                                         {"lastName", "Moab"}, {"nickName", "Gleaner"},
                                         {"email", "reader@lumora.test"}, {"emailConfirmation", "reader@lumora.test"}}
                                        .dump());
  // Both runs use the same game directory, so the second start finds the record the first one
  // left. The dump is read right after each run, before the next can replace it. The exit code is
  // tested with EXPECT because an ASSERT cannot be used in a function that returns a value.
  const auto play = [&](const std::string& script) {
    const auto r = runScript(work.path() + "/game", script,
                             {.extra = "--platform android --device-id mail-phone-0001 --server http://127.0.0.1:" +
                                       std::to_string(port),
                              .offline = false});
    EXPECT_EQ(r.code, 0) << script << ": " << r.err << "\n" << work.read("game/log.txt");
    return json::parse(work.read("game/dump.json"));
  };

  // Asking for the mail must not register the player; that has to wait for the link.
  EXPECT_EQ(play("validation_waiting.txt")["G"]["registration"], 0);
  const auto mails = sink.waitForMails(1);
  // The mail is indexed below, so the test stops here unless exactly one arrived.
  ASSERT_EQ(mails.size(), 1u) << "the game's request sent one mail";
  EXPECT_NE(mails[0].find("To: <reader@lumora.test>"), std::string::npos) << mails[0];
  std::smatch link;
  // Only the path and its code of 32 hex digits are captured, since the client below is already
  // bound to the server's address and port.
  ASSERT_TRUE(std::regex_search(mails[0], link, std::regex("(/accessTriviaLumora/validateEmail\\.php\\?code=[0-9a-f]{32})")));
  httplib::Client browser("127.0.0.1", port);
  auto followed = browser.Get(link[1].str().c_str());
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 200) << followed->body;

  // This start comes after the link was followed, so the change from 0 to 1 has to reach the
  // device from the server.
  const json after = play("validation_done.txt");
  EXPECT_EQ(after["G"]["registration"], 1);
  EXPECT_EQ(after["G"]["auth_type"], "email");
  EXPECT_TRUE(server.stop());
}
