// Scripted runs of the game binary buying packs from the sandbox store of each platform; the purchase during a
// countdown is reported to a real lumora-server on SQLite.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/server_process.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptOptions;
using lumora::testing::TempDir;
using nlohmann::json;

namespace {

// A lumora-server on a free loopback port with its data in dir/server, stopped when the object goes.
class LocalServer {
 public:
  // Port 0 lets the system pick a free port, so runs side by side don't collide; port() tells
  // which one it was. A constructor can't use ASSERT, so a failed start is only recorded here and
  // the test has to check port() before it goes on.
  explicit LocalServer(const TempDir& dir) : data_(dir.path() + "/server") {
    std::filesystem::create_directories(data_);
    std::string why;
    if (!server_.start({LUMORA_SERVER_BINARY, "--listen", "127.0.0.1", "--port", "0", "--data", data_, "--log",
                        data_ + "/server.log", "--requests-per-minute", "0", "--ranking-interval", "3600"},
                       data_ + "/server.log", why))
      ADD_FAILURE() << why;
  }
  int port() const { return server_.port(); }
  std::string database() const { return data_ + "/lumora.sqlite3"; }

 private:
  // Declared before server_, so the process object is destroyed first, while the path is still
  // there.
  std::string data_;
  lumora::testing::ServerProcess server_;
};

// The first row of a query on an SQLite file, as texts.
std::vector<std::string> firstRow(const std::string& file, const std::string& query) {
  // Stays empty if the file can't be opened, the query can't be prepared or no row matches;
  // callers check the size before they index it.
  std::vector<std::string> row;
  // Both start as null because finalize and close run on every path, and SQLite takes a null
  // handle there as nothing to do.
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  // Read-only, so a missing database fails to open instead of being created empty. The && chain
  // stops at the first step that fails.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      // SQLite returns a null pointer for an SQL NULL, which becomes "" here; a NULL and an empty
      // text look the same to the caller.
      const unsigned char* text = sqlite3_column_text(st, c);
      row.push_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return row;
}

// A registered player with 10 lives and 50 gold who has seen the tutorial, with the given fields on top.
json player(const json& extra = json::object()) {
  json g = {{"registration", 1},  {"auth_type", "email"}, {"agreeToTerms", "yes"},
            {"shownTutorial", 1}, {"lives", 10},         {"goldCoins", 50}, {"iOSplayerID", "G:1000"}};
  // Fields in extra replace those of the same name: player({{"goldCoins", 0}}) keeps the 10 lives
  // but has no gold.
  g.update(extra);
  return g;
}

// Owns the directory of the run, so the files of the game can be read for as long as the outcome
// is in scope.
struct Outcome {
  TempDir dir;
  json dump;
  std::string log;
};

// Runs a store script offline on a platform and store (the launch options) for the player.
void play(Outcome& run, const std::string& script, const std::string& options, const json& record = player()) {
  run.dir.write("docs/game.json", record.dump());
  const auto r = runScript(run.dir, script, {.extra = options});
  // EXPECT rather than ASSERT, so the log and the dump are still collected after a failed script.
  EXPECT_EQ(r.code, 0) << script << ": " << r.err;
  run.log = run.dir.read("log.txt");
  const std::string dump = run.dir.read("dump.json");
  // Without a dump the result is an empty object: run.dump["G"]["lives"] then gives null, and the
  // comparison fails instead of the parser throwing.
  run.dump = dump.empty() ? json::object() : json::parse(dump);
}

// Counts matches that overlap too, since each search starts one character after the last match:
// "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Takes an amount stored either as a number or as text, so "9.99" and 9.99 compare alike.
double number(const json& value) { return value.is_string() ? std::stod(value.get<std::string>()) : value.get<double>(); }

}  // namespace

// Follows one purchase through the game, its saved record and the server's purchases table, so the
// three have to agree on pack three: 100 lives, 250 gold, $9.99.
TEST(StoreRun, PackThreeBoughtDuringTheCountdownAddsTwoThousandAndIsReportedToTheServer) {
  Outcome run;
  // Created after run and therefore stopped before the directory that holds its database goes.
  LocalServer server(run.dir);
  ASSERT_GT(server.port(), 0) << run.dir.read("server/out.txt");
  // Out of gold at a question of The Gospels: a power-up opens the get-more menu.
  run.dir.write("docs/game.json",
                player({{"goldCoins", 0},
                        {"numberOfQuestionsAnswered", 4},
                        {"numberOfQuestionsAnsweredRight", 2},
                        {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 4},
                        {"questionCounterPerCategory", {0, 471, 464, 479, 447, 1}},
                        {"powerUpsTutorialClicked", {0, 1, 1, 1}}})
                    .dump());
  ScriptOptions o;
  // The purchase has to reach the server, so this run needs the network that play() does without.
  o.offline = false;
  o.extra = "--platform android --device-id store-phone-1 --server http://127.0.0.1:" + std::to_string(server.port());
  const auto r = runScript(run.dir, "store_countdown_purchase.txt", o);
  ASSERT_EQ(r.code, 0) << r.err << "\n--- game log ---\n" << run.dir.read("log.txt");
  // Kept in a named string because the matches in m point into it.
  const std::string log = run.dir.read("log.txt");
  std::smatch m;
  // The log line gives the countdown before and after, so the test needs only the difference and
  // not the moment of the purchase. The first number may be negative.
  ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(countdown (-?\d+) extended to (\d+))")));
  EXPECT_EQ(std::stoi(m[2]) - std::stoi(m[1]), 2000);
  const json g = json::parse(run.dir.read("dump.json"))["G"];
  // 10 lives + 100 and 0 gold + 250.
  EXPECT_EQ(g["lives"], 110);
  EXPECT_EQ(g["goldCoins"], 250);
  EXPECT_EQ(g["buyer"], 1);
  EXPECT_DOUBLE_EQ(number(g["amountSpent"]), 9.99);

  // The device id is the one given on the command line, which ties the row to this run.
  const auto row = firstRow(server.database(),
                            "SELECT price, amount, itemPurchased, store, tReceipt, tIdentifier, tSignature, howManyPurchased "
                            "FROM purchases "
                            "WHERE deviceID = 'store-phone-1'");
  ASSERT_EQ(row.size(), 8u);
  EXPECT_EQ(row[0], "$9.99");
  EXPECT_DOUBLE_EQ(std::stod(row[1]), 9.99);
  EXPECT_EQ(row[2], "Lives:Gold");
  EXPECT_EQ(row[3], "google");
  // Google's receipt is itself JSON, and its order id must equal the identifier reported beside
  // it.
  const json receipt = json::parse(row[4]);
  EXPECT_EQ(receipt["productId"], "g250l100");
  EXPECT_EQ(receipt["orderId"], row[5]);
  EXPECT_FALSE(row[6].empty());
  // Lives first, then gold, in the order that itemPurchased names them.
  EXPECT_EQ(row[7], "100:250");
}

// Both cancellations must show in the log, which proves that the second one arrived and was left
// without a second return.
TEST(StoreRun, TwoCancellationsWithin2500MsReturnToTheTitleScreenOnce) {
  Outcome run;
  play(run, "store_cancel_twice.txt", "--platform android");
  EXPECT_EQ(count(run.log, "Transaction failed or cancelled"), 2u);
  EXPECT_EQ(count(run.log, "titleScreen from transactionCallback"), 1u);
  EXPECT_EQ(run.dump["G"]["lives"], 10);
}

// The count of answered questions stays at 4 and no life is lost, so the question that was left is
// neither counted nor timed out.
TEST(StoreRun, AQuestionLeftForACancelledPurchaseCostsNothingWhenItsTimeRunsOut) {
  Outcome run;
  play(run, "store_countdown_cancel.txt", "--platform android",
       player({{"goldCoins", 0}, {"numberOfQuestionsAnswered", 4}, {"numberOfQuestionsAnsweredRight", 2},
               {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 4}}));
  EXPECT_EQ(run.dump["G"]["lives"], 10);
  EXPECT_EQ(run.dump["G"]["numberOfQuestionsAnswered"], 4);
  EXPECT_EQ(run.log.find("out of time"), std::string::npos);
}

// Pack two arrives once: 10 + 50 lives and 50 + 100 gold.
TEST(StoreRun, APendingPaymentIsGrantedLaterOnTheSpinScreen) {
  Outcome run;
  play(run, "store_pending.txt", "--platform android");
  EXPECT_EQ(run.dump["G"]["lives"], 60);
  EXPECT_EQ(run.dump["G"]["goldCoins"], 150);
}

// Pack four is granted exactly once, 10 + 250 lives and 50 + 600 gold; the refused first attempt
// adds nothing.
TEST(StoreRun, AlreadyOwnedConsumesAllFiveAndThePackIsBoughtAgain) {
  Outcome run;
  play(run, "store_already_owned.txt", "--platform android");
  EXPECT_EQ(run.dump["G"]["lives"], 260);
  EXPECT_EQ(run.dump["G"]["goldCoins"], 650);
}

// The amounts in the product id differ from what the pack grants, so they must not be read from
// the id: amz-g1000l400 gives 500 lives and 5000 gold.
TEST(StoreRun, AmazonsFifthPackGrants500LivesAnd5000Gold) {
  Outcome run;
  play(run, "store_fifth_pack.txt", "--platform android --store amazon");
  EXPECT_NE(run.log.find("purchase amz-g1000l400"), std::string::npos);
  EXPECT_EQ(run.dump["G"]["lives"], 510);
  EXPECT_EQ(run.dump["G"]["goldCoins"], 5050);
}

// The run holds a cancellation, which returns to the title once, and a purchase of 100 lives on
// top of the 10.
TEST(StoreRun, TheAppStoreShowsTheBuiltInLabels) {
  Outcome run;
  play(run, "store_ios.txt", "--platform ios");
  EXPECT_EQ(count(run.log, "|product "), 0u) << "no products are loaded on iOS";
  EXPECT_EQ(count(run.log, "titleScreen from transactionCallback"), 1u);
  EXPECT_EQ(run.dump["G"]["lives"], 110);
}

// Pack two is granted, 10 + 50 lives, without the store ever being initialised.
TEST(StoreRun, TheSimulatorGrantsAtOnce) {
  Outcome run;
  play(run, "store_simulator.txt", "--platform simulator");
  EXPECT_EQ(count(run.log, "store initialised"), 0u);
  EXPECT_EQ(run.dump["G"]["lives"], 60);
  EXPECT_EQ(run.dump["G"]["buyer"], 1);
}
