// The validation mail end to end: the server sends it through a local SMTP sink (aiosmtpd from Debian's
// packages, writing a Maildir), the link in it is followed, and the address reads as validated.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "online/wire.h"
#include "server/game_statements.h"
#include "server/http.h"
#include "server/mailer.h"
#include "server/smtp_sink.h"
#include "server/sqlite_store.h"

using namespace lumora;
using namespace lumora::server;
using nlohmann::json;
using lumora::servertest::SmtpSink;
using lumora::servertest::freePort;
using lumora::servertest::sinkInstalled;

namespace {

}  // namespace

// Two tests: one drives a real GameServer over HTTP, with a SQLite store and an SMTP sink process
// behind it, and the other checks the address filter and the token maker directly. In the first,
// statements go out from the test thread while a second thread runs serve(); the mail comes back
// as a file in the sink's Maildir, and the link cut from it is requested from the same server. The
// sink takes connections before the server is made, and serving ends before the store is
// destroyed.
TEST(ValidationMail, IsSentThroughTheRelayAndItsLinkValidatesTheAddress) {
  if (!sinkInstalled()) GTEST_SKIP() << "python3-aiosmtpd is not installed (tools/setup.sh installs it)";
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-mail-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const int smtpPort = freePort();
  SmtpSink sink(dir / "maildir", smtpPort);
  ASSERT_TRUE(sink.ready()) << "the SMTP sink did not start";

  Settings settings;
  settings.port = 0;
  settings.requestsPerMinute = 0;
  settings.smtpUrl = "smtp://127.0.0.1:" + std::to_string(smtpPort);
  settings.mailFrom = "no-reply@lumora.test";
  ServerLog log;
  // Quiet or not, recent() still has the lines, which the checks at the end read.
  log.setQuiet(true);
  {
    SqliteStore store((dir / "lumora.sqlite3").string());
    std::unique_ptr<GameServer> server;
    int port = 0;
    // The link names this server, so the port is known before the server is made.
    for (int attempt = 0; attempt < 5 && port <= 0; ++attempt) {
      // Another process can take the port between freePort's probe and bind(), so each attempt
      // picks a new one and makes the server again with a matching publicUrl.
      settings.port = freePort();
      settings.publicUrl = "http://127.0.0.1:" + std::to_string(settings.port) + "/";
      server = std::make_unique<GameServer>(settings, store, log);
      port = server->bind();
    }
    ASSERT_GT(port, 0);
    std::thread serving([&] { server->serve(); });
    httplib::Client client("127.0.0.1", port);
    // The statement is already percent-encoded below; encoding it again would turn each % into
    // %25.
    client.set_url_encode(false);
    const auto send = [&](const std::string& statement) {
      // The checksum is taken over the plain statement, not its encoded form.
      const std::string target = std::string(kDatabasePath) + "?q=" + wire::urlencode(statement) +
                                 "&checksum=" + std::to_string(wire::checksum(statement, settings.requestMultiplier));
      auto res = client.Get(target.c_str());
      return res && res->status == 200 ? json::parse(res->body, nullptr, false) : json();
    };
    servertest::Player p;
    p.values["email"] = "player@lumora.test";
    send(p.createRecord());
    send(p.registration(true));
    EXPECT_TRUE(sink.mails().empty()) << "no mail before one is asked for";
    send(p.sendValidationEmail());  // the code becomes 1: a mail is asked for
    send(p.sendValidationEmail());  // asked for again at once: one mail is enough
    // Polls the Maildir every 20 ms, up to 500 times, so about 10 s at most.
    const auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string& mail = mails[0];
    EXPECT_NE(mail.find("To: <player@lumora.test>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("From: Lumora <no-reply@lumora.test>"), std::string::npos) << mail;
    std::smatch link;
    // Group 1 is the path and query without the host, which is what the client takes as a target.
    ASSERT_TRUE(std::regex_search(mail, link, std::regex("http://127\\.0\\.0\\.1:[0-9]+(/accessTriviaLumora/"
                                                         "validateEmail\\.php\\?code=[0-9a-f]{32})")))
        << mail;
    // Row 1, column 0 of the reply: "1" while the address waits, empty once it is validated.
    const auto code = [&] { return send(p.waitingForValidation())["result"][1][0]; };
    EXPECT_EQ(code(), "1") << "still waiting";
    // The token is nowhere a client can read it.
    EXPECT_EQ(send(p.restoreDeviceRecord()).dump().find(link[1].str().substr(link[1].str().size() - 32)),
              std::string::npos);

    EXPECT_EQ(client.Head(link[1].str().c_str())->status, 405) << "a HEAD (a link preview) validates nothing";
    EXPECT_EQ(code(), "1");
    auto followed = client.Get(link[1].str().c_str());
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->status, 200);
    EXPECT_NE(followed->body.find("confirmed"), std::string::npos) << followed->body;
    EXPECT_EQ(code(), "") << "validated";
    EXPECT_EQ(client.Get(link[1].str().c_str())->status, 404) << "a link works once";
    // A code of the right length that was never mailed gets the same 404 as a used link.
    const std::string forged = "/accessTriviaLumora/validateEmail.php?code=" + std::string(32, '0');
    EXPECT_EQ(client.Get(forged.c_str())->status, 404);

    std::string text;
    for (const auto& line : log.recent()) text += line + "\n";
    EXPECT_NE(text.find("validation mail sent to #"), std::string::npos) << text;
    EXPECT_EQ(text.find("player@lumora.test"), std::string::npos) << "no address in the log:\n" << text;
    // stop() lets serve() return so that join() can end; both come before the block closes, as the
    // thread uses the server and its store.
    server->stop();
    serving.join();
  }
  std::filesystem::remove_all(dir);
}

TEST(ValidationMail, OnlyAnAddressThatCannotChangeTheMailIsMailed) {
  for (const char* good : {"a@b.c", "player.one+tag@example.org"}) EXPECT_TRUE(mailableAddress(good)) << good;
  // A line break would start a header of its own, here Bcc, and a ">" would close the brackets of
  // "To: <...>" early.
  for (const char* bad : {"", "none", "a@b@c", "@b.c", "a@", "a b@c.d", "a@b.c\r\nBcc: x@y.z", "<a@b.c>", "a@b.c>"})
    EXPECT_FALSE(mailableAddress(bad)) << bad;
  EXPECT_NE(newToken(), newToken());
  // The same length the link's pattern asks for.
  EXPECT_EQ(newToken().size(), 32u);
}
