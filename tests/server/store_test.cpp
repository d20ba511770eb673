// Both storages keep the game's records the same way: SQLite in a file, and a MariaDB server of the tests' own.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "online/wire.h"
#include "server/game_statements.h"
#include "server/http.h"
#include "server/mariadb_instance.h"
#include "server/schema.h"
#include "server/sqlite_store.h"
#include "server/statements.h"
#if LUMORA_SERVER_MARIADB
#include "server/mariadb_store.h"
#endif

using namespace lumora;
using namespace lumora::server;

namespace servertest = lumora::servertest;

namespace {

// The value of a column in a row of a result (row 1 is the first row of values).
Cell cellOf(const Outcome& outcome, const std::string& column, size_t row = 1) {
  // Row 0 holds the column names, so a result without a match has size 1 and row 1 is already past
  // its end. A missing row, an unknown column and a null cell all give nullopt; tests that need to
  // tell them apart check the number of rows as well.
  if (outcome.rows.size() <= row) return std::nullopt;
  for (size_t c = 0; c < outcome.rows[0].size(); ++c)
    if (outcome.rows[0][c] == column) return outcome.rows[row][c];
  return std::nullopt;
}

// Runs each test once per storage, named by the parameter, and gives each run an empty store.
// Tests can therefore count on the first record having id 1 and on totals that include only their
// own rows.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  std::filesystem::path dir;
  std::unique_ptr<Store> store;

  void SetUp() override {
    // For a parameterized test this name includes the storage, as in ManyThreadsAtOnce/mariadb.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (GetParam() == "sqlite") {
      dir = std::filesystem::temp_directory_path() / ("lumora-store-" + std::to_string(getpid()));
      // A folder left by an aborted process with the same id would bring old records along and
      // shift the ids.
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      store = std::make_unique<SqliteStore>((dir / "lumora.sqlite3").string(), 4, 100);
      return;
    }
#if LUMORA_SERVER_MARIADB
    std::string why;
    servertest::MariadbInstance* mariadb = servertest::MariadbInstance::shared(why);
    // A MariaDB that is installed but does not start is a failure; one that is not installed only
    // skips the test. The order matters, since the skip below would hide the failure.
    if (!mariadb && servertest::MariadbInstance::installed()) FAIL() << why;
    if (!mariadb) GTEST_SKIP() << why;
    MariadbOptions options;
    options.socket = mariadb->socket();
    options.user = "root";
    // One database per test on the shared server: ManyThreadsAtOnce/mariadb becomes
    // test_ManyThreadsAtOnce_mariadb. MariaDB allows 64 characters for the name, and the prefix
    // and the suffix take 13, so a test's own name may have at most 51.
    options.database = "test_" + std::regex_replace(name, std::regex("[^A-Za-z0-9]"), "_");
    // The constructor throws while the storage cannot be opened. 100 attempts with 100 ms between
    // them give it about ten seconds, and the reason of the last attempt is the one reported.
    for (int attempt = 0; !store && attempt < 100; ++attempt) {
      try {
        store = std::make_unique<MariadbStore>(options, 4);
      } catch (const std::exception& e) {
        if (attempt == 99) FAIL() << e.what();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
#else
    GTEST_SKIP() << "this build has no MariaDB storage";
#endif
  }

  void TearDown() override {
    // The store has to close its files before the folder goes. With MariaDB dir is still empty and
    // nothing is deleted.
    store.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // Sends a text down the server's own path, first the parser and then the storage, so each test
  // also proves that its statements are accepted. The checks are EXPECT because an ASSERT cannot
  // leave a function that returns a value; a refused text gives an empty Outcome.
  Outcome run(const std::string& text) {
    const Parsed parsed = parseStatement(text);
    EXPECT_TRUE(parsed.ok) << parsed.error << "\n" << text;
    if (!parsed.ok) return {};
    Outcome outcome = store->run(parsed.statement);
    EXPECT_TRUE(outcome.done()) << outcome.error << "\n" << text;
    return outcome;
  }

  // A new player's record, as the game makes it: the id comes back from getDB_id.
  servertest::Player create(const std::string& deviceID) {
    // The record is found again by its device, so a test has to give each player a deviceID of its
    // own. If the lookup fails, the id becomes "?", which no record has.
    servertest::Player p;
    p.values["deviceID"] = deviceID;
    run(p.createRecord());
    p.id = cellOf(run(p.getDB_id()), "id").value_or("?");
    return p;
  }
};

}  // namespace

TEST_P(StoreTest, ARecordComesBackAsItWasSent) {
  servertest::Player p = create("device-A");
  EXPECT_EQ(p.id, "1");
  EXPECT_EQ(cellOf(run(p.getDB_id()), "email"), std::nullopt);  // null until registration
  p.values["nickName"] = "O'Brien \"Bo\" \\ Zoë 🙏";
  p.values["firstName"] = "Line\none";
  p.values["score"] = "120";
  p.values["rating"] = "5";
  p.values["email"] = "bo@example.org";
  EXPECT_EQ(cellOf(run(p.createFirstFields()), "affectedRows"), "1");
  EXPECT_EQ(cellOf(run(p.updateMainGameVariables({true, false, true, true, "dateCert2Earned"})), "affectedRows"), "1");
  run(p.registration(false));

  const Outcome restored = run(p.restoreDeviceRecord());
  ASSERT_EQ(restored.rows.size(), 2u);
  // The comparison by position fixes id as the first column of the reply; the other columns are
  // looked up by name.
  EXPECT_EQ(restored.rows[0][0], "id");
  for (const char* column : {"nickName", "firstName", "score", "rating", "email", "facebook_ID", "supportUs", "age"})
    EXPECT_EQ(cellOf(restored, column), p.at(column)) << column;
  EXPECT_EQ(cellOf(restored, "localTimeLastPlayed"), "09:05:00");
  EXPECT_EQ(cellOf(restored, "emailValidationCode"), "0");
  EXPECT_EQ(cellOf(restored, "dateCert1Earned"), std::nullopt);
  // Only the form is checked, because the server's clock gives the values. value_or turns a null
  // into an empty text, which does not match.
  const std::regex date("\\d{4}-\\d{2}-\\d{2}"), time("\\d{2}:\\d{2}:\\d{2}");
  EXPECT_TRUE(std::regex_match(cellOf(restored, "dateCert2Earned").value_or(""), date));
  EXPECT_TRUE(std::regex_match(cellOf(restored, "dateRegistered").value_or(""), date));
  EXPECT_TRUE(std::regex_match(cellOf(restored, "timeLastPlayed").value_or(""), time));
  EXPECT_EQ(cellOf(restored, "share"), std::nullopt);

  // A row that is not there: the statement ran and changed nothing.
  servertest::Player nobody;
  nobody.id = "999";
  EXPECT_EQ(cellOf(run(nobody.setBestFinishedAccuracy()), "affectedRows"), "0");
  // Size 1 is the row of column names alone: an unknown id is an empty result, not an error.
  EXPECT_EQ(run(nobody.restoreDeviceRecord()).rows.size(), 1u);
}

TEST_P(StoreTest, AnUpdateMovesTheLookupKeysOnlyWhenTheyChange) {
  servertest::Player p = create("device-K");
  p.values["iOSplayerID"] = "G:1";
  // Keeps the first keys, so that the end of the test can ask for the player under the old device
  // and the old Game Center id and find nothing.
  servertest::Player before = p;
  // Looks the same player up by both keys. A storage that moved only one of them would give a pair
  // with two different halves.
  const auto found = [&](const servertest::Player& who) {
    return std::pair(cellOf(run(who.getDB_id()), "id"), cellOf(run(who.findIDfromIOSplayerID()), "id"));
  };
  // The keys set, then set again to the same values with another score, then moved: each update counts the row.
  for (const auto& [device, gameCenter, score] : {std::tuple("device-K", "G:1", "5"), std::tuple("device-K", "G:1", "6"),
                                                  std::tuple("device-K2", "G:2", "7")}) {
    p.values["deviceID"] = device;
    p.values["iOSplayerID"] = gameCenter;
    p.values["score"] = score;
    EXPECT_EQ(cellOf(run(p.updateMainGameVariables()), "affectedRows"), "1") << score;
    EXPECT_EQ(found(p), std::pair(Cell(p.id), Cell(p.id))) << score;
  }
  EXPECT_EQ(found(before), std::pair(Cell(), Cell()));
  EXPECT_EQ(cellOf(run(p.restoreDeviceRecord()), "score"), "7");
  // Has p's keys but an id that no record has. Such an update must change no row, and it must not
  // take the keys away from their real owner either; the last line checks that.
  servertest::Player nobody = p;
  nobody.id = "999";
  EXPECT_EQ(cellOf(run(nobody.updateMainGameVariables()), "affectedRows"), "0");
  EXPECT_EQ(found(p), std::pair(Cell(p.id), Cell(p.id)));
}

TEST_P(StoreTest, ValidationCodeFollowsRequestsAndTheAdminCommand) {
  // The code is "0" for a new record, "1" once the e-mail was asked for and empty when the address
  // is validated. Empty is not null here: a null cell would compare as nullopt.
  servertest::Player p = create("device-V");
  EXPECT_EQ(cellOf(run(p.waitingForValidation()), "emailValidationCode"), "0");
  run(p.sendValidationEmail());
  EXPECT_EQ(cellOf(run(p.waitingForValidation()), "emailValidationCode"), "1");
  EXPECT_EQ(cellOf(run(p.restoreDeviceRecord()), "numberOfAdditionalValidationSends"), "0");
  // The admin command is a method of the store and has no statement, so it takes the id as a
  // number and does not pass through the parser.
  const Outcome validated = store->validateEmail(std::stoll(p.id));
  EXPECT_EQ(cellOf(validated, "affectedRows"), "1");
  // The second call changes no value, yet the row counts. MariaDB by default reports only rows
  // that really changed, so the storage has to count the rows it found to give the same answer as
  // SQLite.
  EXPECT_EQ(cellOf(store->validateEmail(std::stoll(p.id)), "affectedRows"), "1");  // again: still found
  EXPECT_EQ(cellOf(store->validateEmail(999), "affectedRows"), "0");
  EXPECT_EQ(cellOf(run(p.waitingForValidation()), "emailValidationCode"), "");

  // A Facebook login counts as a validated address.
  servertest::Player fb = create("device-F");
  // No e-mail was requested and validateEmail was not called, so the empty code comes from this
  // update alone.
  run(fb.updateMainGameVariables({true, true, false, false, ""}));
  EXPECT_EQ(cellOf(run(fb.waitingForValidation()), "emailValidationCode"), "");
}

TEST_P(StoreTest, PurchasesAreSummedPerDeviceOrGameCenterPlayer) {
  servertest::Player p = create("device-P");
  p.values["iOSplayerID"] = "G:12345";
  // SQL gives NULL, not 0, for a sum over no rows. The reply still has its one row, with a null
  // cell in it.
  EXPECT_EQ(cellOf(run(p.sumTotalPurchase(true)), "sum(amount)"), std::nullopt);  // nothing bought yet
  EXPECT_EQ(cellOf(run(p.reportPurchase("2.99", true)), "affectedRows"), "1");
  run(p.reportPurchase("2.99", false));
  run(p.reportPurchase("3", false));
  // 2.99 + 2.99 + 3 = 8.98, and it must come back as exactly this text, without the tail of a
  // binary fraction. The sum is the same by device and by Game Center id because all three
  // purchases carry both keys.
  EXPECT_EQ(cellOf(run(p.sumTotalPurchase(true)), "sum(amount)"), "8.98");
  EXPECT_EQ(cellOf(run(p.sumTotalPurchase(false)), "sum(amount)"), "8.98");
  EXPECT_EQ(cellOf(run(p.getBestFinishedAccuracy()), "bestFinishedAccuracy"), std::nullopt);
  p.values["bestFinishedAccuracy"] = "91.5";
  run(p.setBestFinishedAccuracy());
  EXPECT_EQ(cellOf(run(p.getBestFinishedAccuracy()), "bestFinishedAccuracy"), "91.5");
}

TEST_P(StoreTest, EveryAmountThePriceRuleGivesIsStored) {
  // The game keeps the digits and full stops of a price and writes the number with up to 14 significant digits,
  // never with an exponent: "$1.299,99" gives 1.29999.
  const char* amounts[] = {"2.99", "1.29999", "0.99", "1234567.89", "0.000001", "99999999999999",
                           "123456789012350000", "1.2345678901234", "0"};
  // A new device for each amount, so that the sum covers a single purchase and shows how that one
  // was stored.
  int device = 0;
  for (const char* amount : amounts) {
    servertest::Player p = create("device-amount-" + std::to_string(++device));
    EXPECT_EQ(cellOf(run(p.reportPurchase(amount, false)), "affectedRows"), "1") << amount;
    EXPECT_EQ(cellOf(run(p.sumTotalPurchase(true)), "sum(amount)"), amount);
  }
  servertest::Player p;
  // An exponent, a sign, a second full stop, a missing digit on either side of the stop,
  // hexadecimal and excessive length are all outside the rule. Only the parser is asked, since a
  // refused statement must not reach the storage.
  for (const std::string& refused : std::initializer_list<std::string>{"1e5", "-1", "1.2.3", ".5", "5.", "0x10", std::string(400, '9')})
    EXPECT_FALSE(parseStatement(p.reportPurchase(refused, false)).ok) << refused;
}

TEST_P(StoreTest, ALongStoreReceiptIsStoredWhole) {
  servertest::Player p = create("device-receipt");
  std::string receipt;
  // The pieces differ from one another (k = 13 gives 102947 % 100000 = 2947), so a lost or
  // repeated part would show. The loop ends at 65536 bytes or more, one past what a MariaDB TEXT
  // column can hold.
  for (size_t k = 0; receipt.size() < 64 * 1024; ++k) receipt += "MIIT" + std::to_string(k * 7919 % 100000) + "+/=";
  p.values["tReceipt"] = receipt;
  p.values["tSignature"] = std::string(4096, 's');
  const std::string statement = p.reportPurchase("2.99", true);
  const Parsed parsed = parseStatement(statement);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const auto stored = std::find_if(parsed.statement.assignments.begin(), parsed.statement.assignments.end(),
                                   [](const Assignment& a) { return a.column == "tReceipt"; });
  ASSERT_NE(stored, parsed.statement.assignments.end());
  // The whole receipt is compared as the parser read it. For the storage, the affected row and the
  // sum below have to do.
  EXPECT_EQ(stored->value.text, receipt);
  EXPECT_EQ(cellOf(run(statement), "affectedRows"), "1");
  EXPECT_EQ(cellOf(run(p.sumTotalPurchase(true)), "sum(amount)"), "2.99");

  // A bound stays: a receipt past it, and any other statement as long, are refused.
  p.values["tReceipt"] = std::string(kMaxReceiptBytes + 1, 'r');
  EXPECT_FALSE(parseStatement(p.reportPurchase("2.99", true)).ok);
  // 200 characters are still allowed in a value, so it is the 9000 spaces that make this statement
  // too long. The larger bound belongs to the purchase report alone.
  p.values["nickName"] = std::string(200, 'n');
  EXPECT_FALSE(parseStatement(p.registration(false) + std::string(9000, ' ')).ok);
}

TEST_P(StoreTest, ReportsAreKept) {
  servertest::Player p = create("device-R");
  EXPECT_EQ(cellOf(run(p.reportSession()), "affectedRows"), "1");
  EXPECT_EQ(cellOf(run(p.reportGoldForLivesTrade()), "affectedRows"), "1");
  EXPECT_EQ(cellOf(run(p.reportPage()), "affectedRows"), "1");
  EXPECT_EQ(cellOf(run(p.sendLocation()), "affectedRows"), "1");
  EXPECT_EQ(cellOf(run(p.sendIPandCountry()), "affectedRows"), "1");
  // The helper fills columns that a test does not set with "v-" and the column's name, so this is
  // the value that reportPage sent.
  EXPECT_EQ(cellOf(run(p.restoreDeviceRecord()), "page"), "v-page");
}

TEST_P(StoreTest, FinishersAreReportedOncePerFinishedGame) {
  servertest::Player p = create("device-W");
  const Outcome first = run(p.addToFinishers());
  // The call answers with a row of its own, the entry's id and how often it was reported, below
  // the row of names.
  ASSERT_EQ(first.rows.size(), 2u);
  EXPECT_EQ(cellOf(first, "timesReported"), "1");
  const Outcome again = run(p.addToFinishers());  // a replay after a lost reply
  // The same player and the same dtStarted mean the same finished game: the entry is kept and only
  // its counter rises, so sending the report twice does not make two finishers.
  EXPECT_EQ(cellOf(again, "id"), cellOf(first, "id"));
  EXPECT_EQ(cellOf(again, "timesReported"), "2");
  // dtStarted is the only value that changes, and that is enough for a new entry whose counter
  // begins at 1.
  p.values["dtStarted"] = "1700000000";  // the next game, started again
  const Outcome next = run(p.addToFinishers());
  EXPECT_NE(cellOf(next, "id"), cellOf(first, "id"));
  EXPECT_EQ(cellOf(next, "timesReported"), "1");
}

TEST_P(StoreTest, RankingOrdersByScoreThenAccuracyThenLevel) {
  struct Entry {
    const char* nick;
    const char* score;
    const char* accuracy;
    const char* level;
  } entries[] = {
      {"c", "50", "80", "3"}, {"a", "100", "50", "9"}, {"b", "50", "90", "1"},   {"", "999", "99", "9"},
      {"d", "50", "80", "4"}, {"none", "500", "1", "1"}, {"e", "9", "99.5", "2"}, {"f", "x", "1", "1"},
  };
  std::vector<servertest::Player> players;
  for (const auto& e : entries) {
    servertest::Player p = create(std::string("device-") + e.nick + e.score);
    p.values["nickName"] = e.nick;
    p.values["score"] = e.score;
    p.values["accuracy"] = e.accuracy;
    p.values["level"] = e.level;
    run(p.updateMainGameVariables());
    run(p.registration(false));
    run(p.sendLocation());
    players.push_back(p);
  }
  // Its nickname is null, which is a different case from the empty text in the table.
  servertest::Player unregistered = create("device-never");  // no nickname at all
  // The top player and the window are read from the table that the ranking fills, so it has to run
  // before them. Of the nine records three have no usable nickname, which leaves six.
  const Outcome ranked = store->rankPlayers();
  ASSERT_TRUE(ranked.done()) << ranked.error;
  EXPECT_EQ(ranked.rows[1][0], "6");  // players without a nickname are not ranked

  const Outcome top = run(players[0].getTopPlayerFromCronRank());
  ASSERT_EQ(top.rows.size(), 2u);
  EXPECT_EQ(cellOf(top, "rank"), "1");
  EXPECT_EQ(cellOf(top, "nickName"), "a");

  const Outcome window = run(players[0].rankPlayersAndGetRange());
  // Both replies carry what the game shows of a ranked player and nothing else of anyone.
  const std::vector<Cell> columns = {"rank",     "id",           "nickName",    "score",        "level",
                                     "accuracy", "cityAndState", "facebook_ID", "iOSplayerName"};
  // Compares names and order at once: a column that is added to or moved in either reply fails
  // here.
  EXPECT_EQ(top.rows[0], columns);
  EXPECT_EQ(window.rows[0], columns);
  // Searches every cell of both replies, the row of names included, for the helper's default
  // values and for the start of this test's device ids.
  for (const auto* reply : {&top, &window})
    for (const auto& row : reply->rows)
      for (const auto& cell : row)
        for (const char* personal : {"v-email", "v-firstName", "v-lastName", "device-", "v-notificationsToken", "v-ipAddress"})
          EXPECT_EQ(cell.value_or("").find(personal), std::string::npos) << *cell;
  std::string order;
  for (size_t r = 1; r < window.rows.size(); ++r) order += cellOf(window, "nickName", r).value_or("?");
  // a leads with 100. Of the three with 50, b has the best accuracy, 90; d and c tie at 80, and
  // level 4 goes before level 3. Then e with 9, and f.
  EXPECT_EQ(order, "abdcef");
  // Without a rank of its own there is nothing to compare with, so the window holds only the row
  // of names.
  EXPECT_EQ(run(unregistered.rankPlayersAndGetRange()).rows.size(), 1u);

  // Ranking again gives the same ranks.
  ASSERT_TRUE(store->rankPlayers().done());
  EXPECT_EQ(run(players[0].rankPlayersAndGetRange()).rows, window.rows);
}

TEST_P(StoreTest, TheRankingWindowStartsTwentyAbove) {
  std::vector<servertest::Player> players;
  for (int k = 0; k < 70; ++k) {
    servertest::Player p = create("device-" + std::to_string(k));
    p.values["nickName"] = "n" + std::to_string(k);
    // The scores run from 1000 down to 931 with no two alike, so accuracy and level never decide
    // and the ranks are known in advance.
    p.values["score"] = std::to_string(1000 - k);  // player k has rank k + 1
    run(p.registration(false));
    run(p.updateMainGameVariables());
    players.push_back(p);
  }
  ASSERT_TRUE(store->rankPlayers().done());
  struct Case {
    int player, firstRank, rows;
  } cases[] = {{0, 1, 41}, {4, 1, 41}, {29, 10, 41}, {59, 40, 31}, {69, 50, 21}};
  for (const auto& c : cases) {
    const Outcome window = run(players[static_cast<size_t>(c.player)].rankPlayersAndGetRange());
    // One more than the expected rows, for the row of names. An ASSERT, because the last row is
    // read by its index below.
    ASSERT_EQ(window.rows.size(), static_cast<size_t>(c.rows) + 1) << c.player;
    EXPECT_EQ(cellOf(window, "rank"), std::to_string(c.firstRank)) << c.player;
    EXPECT_EQ(cellOf(window, "rank", static_cast<size_t>(c.rows)), std::to_string(c.firstRank + c.rows - 1));
  }
}

TEST_P(StoreTest, ManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  // Eight threads are twice the 4 that both stores are built with. Each thread makes devices named
  // after itself, so the records never meet and only the storage is shared.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([this, t] {
      for (int k = 0; k < 20; ++k) {
        servertest::Player p = create("device-" + std::to_string(t) + "-" + std::to_string(k));
        run(p.registration(false));
        run(p.updateMainGameVariables());
        run(p.reportSession());
      }
    });
  for (auto& t : threads) t.join();
  const Outcome ranked = store->rankPlayers();
  // 8 threads with 20 players each. at() throws on a missing row, so a failed ranking ends the
  // test instead of reading past the result.
  EXPECT_EQ(ranked.rows.at(1).at(0), "160");
  servertest::Player any;
  EXPECT_EQ(run(any.getTopPlayerFromCronRank()).rows.size(), 2u);
}

TEST_P(StoreTest, OneServerHoldsALeaseUntilItRunsOutOrLetsItGo) {
  // The time is an argument, so the steps need no waiting. They build on each other: a lease ends
  // at now + seconds, and each line relies on what the ones before it left. The exact end, 1140,
  // is not tried, so the test does not settle who holds the lease in that second.
  const struct {
    const char* holder;
    std::int64_t now;
    int seconds;
    const char* held;
  } steps[] = {
      {"A", 1000, 90, "1"},  // free: A takes it until 1090
      {"B", 1010, 90, "0"},  // held by A
      {"A", 1050, 90, "1"},  // A renews it until 1140
      {"B", 1139, 90, "0"},  // still A's
      {"B", 1141, 90, "1"},  // A stopped renewing: B takes it
      {"A", 1150, 90, "0"},  // and A, back, does not get it back
      {"B", 1160, 0, "1"},   // B stops and lets it go
      {"A", 1160, 90, "1"},  // at once A has it again
  };
  for (const auto& step : steps) {
    // Releasing is the same call with 0 seconds. Its reply is still "1", because the caller held
    // the lease when it asked.
    const Outcome lease = store->takeLease("ranking", step.holder, step.now, step.seconds);
    ASSERT_TRUE(lease.done()) << lease.error;
    EXPECT_EQ(cellOf(lease, "held"), step.held) << step.holder << " at " << step.now;
  }
  // Another job's lease is a lease of its own.
  EXPECT_EQ(cellOf(store->takeLease("other", "B", 1160, 90), "held"), "1");
}

// The parameter becomes the suffix of the test's name, and through that name it also ends up in
// the MariaDB database's name. SetUp compares it with "sqlite" and treats any other value as
// MariaDB.
INSTANTIATE_TEST_SUITE_P(Storage, StoreTest, ::testing::Values("sqlite", "mariadb"),
                         [](const auto& info) { return info.param; });

TEST(SqliteStore, ABusyDatabaseIsUnavailableAndNothingIsWritten) {
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-busy-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "lumora.sqlite3").string();
  {
    // The inner block closes the store before the folder is removed.
    SqliteStore store(path, 2, 50);
    servertest::Player p;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // A second connection takes the write lock and keeps it until COMMIT, so the store's writes
    // find the database busy.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Outcome blocked = store.run(parseStatement(p.createRecord()).statement);
    // Unavailable, not Failed: the statement itself was in order and left nothing behind, so it
    // can be sent again. The call for finishers and the ranking have to keep the same promise.
    EXPECT_EQ(blocked.status, Outcome::Status::Unavailable) << blocked.error;
    const Outcome finished = store.run(parseStatement(p.addToFinishers()).statement);
    EXPECT_EQ(finished.status, Outcome::Status::Unavailable) << finished.error;
    EXPECT_EQ(store.rankPlayers().status, Outcome::Status::Unavailable);
    // The lock has to go before the store is asked again, or the two checks below would meet the
    // same busy database.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Only the row of names: the blocked createRecord, which used the same device, left no record.
    EXPECT_EQ(store.run(parseStatement(p.getDB_id()).statement).rows.size(), 1u);  // nothing was written
    EXPECT_TRUE(store.run(parseStatement(p.createRecord()).statement).done());     // and it works again
  }
  std::filesystem::remove_all(dir);
}

TEST(SqliteStore, WritersCommittedTogetherEachGetTheirOwnOutcome) {
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-group-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "lumora.sqlite3").string();
  {
    SqliteStore store(path, 4, 2000);
    const auto run = [&](const std::string& text) { return store.run(parseStatement(text).statement); };
    // A score of 13 is refused by the database, whichever group of writers it is committed with.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // RAISE(ABORT) undoes the failing statement but keeps the transaction open, so the other
    // writers of the group can still be committed. The comparison is with text because the scores
    // are sent as text.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse13 BEFORE UPDATE ON players WHEN NEW.score = '13' "
                           "BEGIN SELECT RAISE(ABORT, 'unlucky'); END", nullptr, nullptr, nullptr), SQLITE_OK);
    constexpr int kThreads = 12, kScores = 20;
    std::vector<servertest::Player> players(kThreads);
    // The records are made before the threads start, so that the later ids belong to sessions and
    // every update has a row to find.
    for (int t = 0; t < kThreads; ++t) {
      players[t].values["deviceID"] = "device-" + std::to_string(t);
      run(players[t].createRecord());
      players[t].id = cellOf(run(players[t].getDB_id()), "id").value_or("?");
    }
    // Both lists get their full size before the threads start, and each thread appends only to its
    // own element, so no lock is needed. They are read after the join.
    std::vector<std::vector<Outcome>> updates(kThreads), sessions(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        servertest::Player p = players[t];
        for (int score = 1; score <= kScores; ++score) {
          p.values["score"] = std::to_string(score);
          updates[t].push_back(run(p.updateMainGameVariables()));
          // Follows every update, including the refused one, so an insert right behind a failure
          // is tried as well.
          sessions[t].push_back(run(p.reportSession()));
        }
      });
    for (auto& t : threads) t.join();
    std::set<std::string> insertIds;
    for (int t = 0; t < kThreads; ++t) {
      for (int score = 1; score <= kScores; ++score) {
        // Scores begin at 1 and the list at 0: the refused score 13 is at index 12.
        const Outcome& u = updates[t][score - 1];
        if (score == 13) {
          EXPECT_EQ(u.status, Outcome::Status::Failed) << u.error;
        } else {
          ASSERT_TRUE(u.done()) << u.error;
          EXPECT_EQ(cellOf(u, "affectedRows"), "1");
        }
        const Outcome& s = sessions[t][score - 1];
        ASSERT_TRUE(s.done()) << s.error;
        // A set drops duplicates, so two inserts that were told the same id would leave fewer than
        // 12 * 20 = 240 entries.
        insertIds.insert(cellOf(s, "insertId").value_or("?"));
      }
      // The refused 13 leaves 12 in place until 14 replaces it; the last update of each thread has
      // to win.
      EXPECT_EQ(cellOf(run(players[t].restoreDeviceRecord()), "score"), std::to_string(kScores));
    }
    // Every insert has its own id, and every one of them is there.
    EXPECT_EQ(insertIds.size(), static_cast<size_t>(kThreads * kScores));
    // 0 is what SQLite gives as the last insert id when a connection has inserted nothing, so it
    // would mean that the id was read from the wrong connection.
    EXPECT_EQ(insertIds.count("0"), 0u);
    sqlite3_stmt* count = nullptr;
    // Another connection sees only what was committed, so this proves that the sessions reported
    // as done are really in the database.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sessions", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), kThreads * kScores);
    // An unfinished statement would make sqlite3_close refuse to close the connection.
    sqlite3_finalize(count);
    sqlite3_close(db);
  }
  std::filesystem::remove_all(dir);
}

TEST(SqliteStore, TheWalStartsAgainAfterACheckpoint) {
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-wal-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "lumora.sqlite3").string();
  {
    SqliteStore store(path, 4, 2000);
    const auto run = [&](const std::string& text) { return store.run(parseStatement(text).statement); };
    servertest::Player p;
    run(p.createRecord());
    p.id = cellOf(run(p.getDB_id()), "id").value_or("?");
    // Each update is a commit of its own and appends at least one frame, so the WAL has plenty to
    // copy before the checkpoint.
    for (int score = 1; score <= 300; ++score) {
      p.values["score"] = std::to_string(score);
      ASSERT_TRUE(run(p.updateMainGameVariables()).done());
    }
    // The frames in the WAL, as another connection sees them (its own checkpoint copies nothing more first).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // SQLite opens its files lazily. This read makes the new connection open the database and its
    // WAL before it is asked about frames.
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM players", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto walFrames = [&] {
      int frames = -1, copied = -1;
      // PASSIVE waits for no reader or writer. SQLite writes the number of frames in the log into
      // the first variable; only that one is used.
      sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
      return frames;
    };
    // A checkpoint that copies nothing would leave every commit since the start in the WAL, for every read to
    // search; after one that copied it all, the next commit starts it again.
    ASSERT_TRUE(store.checkpoint());
    p.values["score"] = "301";
    ASSERT_TRUE(run(p.updateMainGameVariables()).done());
    // After the restart only the frames of the last update count, a handful of pages. Had the log
    // just gone on growing, there would be at least one frame for each of the 300 commits.
    EXPECT_LT(walFrames(), 10);
    EXPECT_EQ(cellOf(run(p.restoreDeviceRecord()), "score"), "301");
    sqlite3_close(other);
  }
  std::filesystem::remove_all(dir);
}

#if LUMORA_SERVER_MARIADB
TEST(MariadbStore, AStoppedServerIsUnavailableUntilItIsBack) {
  std::string why;
  servertest::MariadbInstance* mariadb = servertest::MariadbInstance::shared(why);
  if (!mariadb && servertest::MariadbInstance::installed()) FAIL() << why;
  if (!mariadb) GTEST_SKIP() << why;
  MariadbOptions options;
  options.host = "127.0.0.1";
  // Uses the port where the other tests use the socket, so the connection over TCP is tried as
  // well.
  options.port = mariadb->port();
  options.user = "root";
  options.database = "test_restart";
  // The same store lives through the stop and the start, so it has to notice the lost connections
  // and open new ones by itself.
  MariadbStore store(options, 2);
  servertest::Player p;
  ASSERT_TRUE(store.run(parseStatement(p.createRecord()).statement).done());
  mariadb->stop();
  const Outcome down = store.run(parseStatement(p.createRecord()).statement);
  // An EXPECT, so that a failure here does not end the test before the server, which the other
  // tests share, is started again.
  EXPECT_EQ(down.status, Outcome::Status::Unavailable) << down.error;
  ASSERT_TRUE(mariadb->start(why)) << why;
  // Begins as the failed outcome, so the loop makes at least one attempt. It gives the store about
  // ten seconds to connect again.
  Outcome back = down;
  for (int attempt = 0; attempt < 100 && !back.done(); ++attempt) {
    back = store.run(parseStatement(p.getDB_id()).statement);
    if (!back.done()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(back.done()) << back.error;
  EXPECT_EQ(back.rows.size(), 2u);  // the one record made before the stop; none half-made
}

TEST(MariadbStore, AHungServerIsNeverSaidToHaveChangedNothing) {
  std::string why;
  servertest::MariadbInstance* mariadb = servertest::MariadbInstance::shared(why);
  if (!mariadb && servertest::MariadbInstance::installed()) FAIL() << why;
  if (!mariadb) GTEST_SKIP() << why;
  MariadbOptions options;
  options.socket = mariadb->socket();
  options.user = "root";
  options.database = "test_hung";
  // Bounds the wait for a server that keeps its connections open but does not answer. Without a
  // bound the two calls during the pause would not return.
  options.timeoutSeconds = 2;
  MariadbStore store(options, 2);
  servertest::Player p;
  ASSERT_TRUE(store.run(parseStatement(p.createRecord()).statement).done());
  // The first record of this test's own database. The id is set by hand and also appears in the
  // log line checked at the end.
  p.id = "1";
  p.values["score"] = "55555";
  ServerLog log;
  log.setQuiet(true);
  Settings settings;
  settings.requestsPerMinute = 0;
  GameServer server(settings, store, log);
  // Builds the request as the game sends it. The checksum is taken over the statement before it is
  // encoded for the URL, with the default multiplier that the server's settings also use.
  const auto target = [](const std::string& statement) {
    return std::string(kDatabasePath) + "?q=" + wire::urlencode(statement) +
           "&checksum=" + std::to_string(wire::checksum(statement, Settings{}.requestMultiplier));
  };

  // The statements are prepared while the server is well, as on a server that has run for a while.
  ASSERT_EQ(server.database(target(p.getDB_id()), "127.0.0.1").status, 200);
  // Leaves 11 in the record, so that the 55555 found at the end can only come from the update sent
  // during the pause.
  p.values["score"] = "11";
  ASSERT_EQ(server.database(target(p.updateMainGameVariables()), "127.0.0.1").status, 200);
  p.values["score"] = "55555";

  // Nothing is checked until the server runs again: an ASSERT in between could leave the test with
  // the shared server still frozen.
  mariadb->pause();
  const Answer answered = server.database(target(p.updateMainGameVariables()), "127.0.0.1");
  const Answer read = server.database(target(p.getDB_id()), "127.0.0.1");
  mariadb->resume();

  // The update was sent before the server froze: its fate is unknown, and nobody is told that nothing changed.
  EXPECT_EQ(answered.status, 503);
  EXPECT_EQ(answered.contentType, "text/plain");
  EXPECT_NE(answered.body.find("may still be made"), std::string::npos) << answered.body;
  EXPECT_EQ(answered.body.find("nothing was changed"), std::string::npos) << answered.body;
  // A read changes nothing, whatever became of it.
  EXPECT_EQ(read.status, 503);
  EXPECT_NE(read.body.find("nothing was changed"), std::string::npos) << read.body;
  Outcome row;
  // Up to 300 reads 50 ms apart, about fifteen seconds. The first reads may fail or still show 11,
  // because the waiting update is carried out only after the server resumes.
  for (int attempt = 0; attempt < 300; ++attempt) {
    row = store.run(parseStatement(p.restoreDeviceRecord()).statement);
    if (row.done() && cellOf(row, "score") == "55555") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(cellOf(row, "score"), "55555") << "the update landed once the database came back";
  bool logged = false;
  // The log keeps its recent lines even when it is quiet. The line has to name the shape, the
  // player and the unknown outcome, so that the update can be traced later.
  for (const auto& line : log.recent()) logged |= line.find("updateMainGameVariables id=1 outcome unknown") != std::string::npos;
  EXPECT_TRUE(logged);
}
#endif
