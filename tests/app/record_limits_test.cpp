// A saved record that is damaged, hostile or out of range never stops the game, and saves are few and told.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/game.h"
#include "app/saved_game.h"
#include "support/records.h"
#include "support/script_run.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::atTheGospelsFirstQuestion;
using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;
using lumora::testing::TestGame;

namespace {

// Titles in the order the platform lists them, of the alerts on display at this moment. An alert
// that has been answered or still waits in a queue does not count.
std::vector<std::string> alertTitles() {
  std::vector<std::string> out;
  for (const auto& a : game().platform->alerts->onDisplay()) out.push_back(a.title);
  return out;
}

// Compares whole titles, so a longer title that merely contains the words is no match.
bool hasAlert(const std::string& title) {
  const auto titles = alertTitles();
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

}  // namespace

// Each case spoils one field of an otherwise playable record and lets a script play from it in its
// own folder. The exit code shows that the game got through, the log shows what was repaired, and
// the dump shows the values it ended with.
TEST(HostileRecord, ValuesOfTheWrongKindOrOutOfRangeStillPlayAQuestion) {
  struct Case {
    const char* field;
    json value;
    bool reset;  // the field starts again from its default
  } cases[] = {
      {"gameMusicCounter", -5, false},
      {"gameMusicCounter", 1e300, false},
      {"gameMusicCounter", "-3", false},
      {"gameMusicCounter", json::array({1}), true},
      {"questionCounterPerCategory", "0,1,1,1,1,1", true},
      {"questionCounterPerCategory", json::array({0, 1}), true},
      {"questionCounterPerCategory", json::array({0, 1e300, -7, "x", 1, 1}), true},
      {"powerUpsTutorialClicked", json::object(), true},
      {"lives", "many", true},
      {"score", -12, false},
      {"newCertToCelebrateA", json::array({json::object()}), true},
      {"doTheseParamsAfterFinishedData", json::array(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    TempDir dir;
    json record = atTheGospelsFirstQuestion();
    record[c.field] = c.value;
    dir.write("docs/game.json", record.dump());
    const ScriptResult r = runScript(dir, "record_hostile_values.txt");
    ASSERT_EQ(r.code, 0) << r.err << "\n" << dir.read("log.txt").substr(0, 4000);
    const std::string log = dir.read("log.txt");
    // Compares two truths, so it checks both ways: a reset must be logged as "holds", and a value
    // that was only converted or clamped must not be. The text "-3" for gameMusicCounter, for
    // example, must leave no such line.
    EXPECT_EQ(log.find(std::string("game.json: ") + c.field + " holds") != std::string::npos, c.reset);
    // The numbers in the table are all out of range (-5, 1e300, -12), so each must at least be
    // mentioned in the log although the field is not reset.
    if (c.value.is_number()) {
      EXPECT_NE(log.find(std::string("game.json: ") + c.field), std::string::npos);
    }
    const json g = json::parse(dir.read("dump.json"))["G"];
    EXPECT_TRUE(g["questionCounterPerCategory"].is_array());
    // A tune that is not a number becomes 0 here and fails the lower bound below, so a wrong kind
    // in the dump is caught as well as a wrong value. The range 1 to 7 must hold in every case,
    // also where another field was spoiled.
    const int tune = g["gameMusicCounter"].is_number() ? g["gameMusicCounter"].get<int>() : 0;
    EXPECT_GE(tune, 1);
    EXPECT_LE(tune, 7);
    EXPECT_GE(g["score"].get<double>(), 0);
  }
}

// A value outside its field's range moves to the nearest bound: level 0 becomes 1, -3 answered
// questions become 0, and 1e300 becomes 1e9. A text such as "-7" is clamped like a number, while 5
// and 1234 lie within range and stay.
TEST(HostileRecord, CountsOutOfRangeAreBroughtIntoItAtLoad) {
  struct Case {
    const char* field;
    json saved;
    double loaded;
  } cases[] = {
      {"numberOfQuestionsAnswered", 1e300, 1e9}, {"numberOfQuestionsAnswered", -3, 0}, {"level", 0, 1},
      {"lives", -1e300, 0},   {"goldCoins", "-7", 0}, {"gameMusicCounter", 5, 5},  {"score", 1234, 1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.saved.dump());
    TestGame t;
    t.writeGameJson(json{{c.field, c.saved}}.dump());
    t.start();
    EXPECT_EQ(G().num(c.field), c.loaded);
    // The highest expected value, 1e9, fits a 32-bit int, so the cast is defined and both ways of
    // reading the field have to agree.
    EXPECT_EQ(G().integer(c.field), static_cast<int>(c.loaded));
  }
}

// The texts are well-formed JSON, so it is their depth, size, member count or outermost kind that
// gets them refused, not a syntax error.
TEST(HostileRecord, AFileBeyondWhatARecordHoldsIsMovedAsideAndTheAlertSaysWhere) {
  std::string members = "{";
  // Each member brings its own comma, and the closing "level" has none, which keeps the text
  // valid. That makes 100,001 members.
  for (int i = 0; i < 100000; ++i) members += "\"k" + std::to_string(i) + "\":0,";
  members += "\"level\":2}";
  const struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"100,000 levels deep", std::string(100000, '[') + std::string(100000, ']')},
      {"40 levels deep in a member", "{\"x\":" + std::string(40, '[') + std::string(40, ']') + "}"},
      {"100,000 members", members},
      {"a 2 MB text", "{\"x\":\"" + std::string(2 << 20, 'a') + "\"}"},
      {"a list", "[1,2,3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame t;
    t.writeGameJson(c.text);
    t.start();
    // The refused text must survive byte for byte under the new name, the 2 MB one included, so
    // nothing of the player's file is lost.
    EXPECT_EQ(t.documents().read("game.json.bad-1798761600"), c.text);
    EXPECT_TRUE(t.logged("moved aside as game.json.bad-1798761600"));
    // Has to be an assertion that ends the test, because back() below is undefined on an empty
    // list.
    ASSERT_TRUE(hasAlert("Saved Game Damaged"));
    const auto shown = game().platform->alerts->onDisplay();
    // The message must hold the full path and not just the file name, as it is how the player
    // finds the old record.
    EXPECT_NE(shown.back().message.find(t.documents().path() + "/game.json.bad-1798761600"), std::string::npos)
        << shown.back().message;
    const json saved = json::parse(t.savedGame());
    // The member-count case saved level 2, so a 1 here also proves that nothing was taken over
    // from the refused text.
    EXPECT_EQ(saved["level"], 1) << "a fresh record";
  }
}

// The counterpart of the refused texts: 4,001 members are accepted. The last unknown one, k3999,
// must come through the load and the save with its number.
TEST(HostileRecord, ARecordWithinTheLimitsKeepsItsUnknownMembers) {
  std::string text = "{";
  for (int i = 0; i < 4000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"level\":3}";
  TestGame t;
  t.writeGameJson(text);
  t.start();
  const json saved = json::parse(t.savedGame());
  EXPECT_EQ(saved["level"], 3);
  EXPECT_EQ(saved["k3999"], 3999);
  EXPECT_FALSE(hasAlert("Saved Game Damaged"));
}

TEST(Saving, ABurstOfChangesIsOneWriteWithinASecondAndNothingUnchangedIsWritten) {
  TestGame t;
  t.start();
  // Puts the write made at start-up more than a second into the past, so that the next save is not
  // held back.
  t.advance(5000);
  const std::string path = t.documents().path() + "/game.json";
  auto stamp = [&] { return std::filesystem::last_write_time(path); };
  G().set("score", 1);
  saveGame();  // the last write is old: at once
  EXPECT_EQ(json::parse(t.documents().read("game.json"))["score"], 1);
  // The 39 rounds of 10 ms take 390 ms, so the whole burst falls within the second that follows
  // the immediate write.
  for (int i = 2; i <= 40; ++i) {
    G().set("score", i);
    saveGame();
    t.advance(10);
  }
  EXPECT_EQ(json::parse(t.documents().read("game.json"))["score"], 1) << "the burst waits for its second";
  // Brings the clock to exactly one second after the immediate write. No saveGame call follows, so
  // the waiting change must be written by the passing of time alone.
  t.advance(1000 - 390);
  EXPECT_EQ(json::parse(t.documents().read("game.json"))["score"], 40) << "written within a second";
  const auto before = stamp();
  // With five seconds gone the one-second limit cannot be what holds the next write back. Only the
  // unchanged record can.
  t.advance(5000);
  saveGame();
  EXPECT_EQ(stamp(), before) << "nothing changed, nothing written";
  EXPECT_EQ(t.documents().read("game.json").find('\n'), std::string::npos) << "written compactly";
}

TEST(Saving, ATextThatIsNotUtf8IsSavedWithoutStoppingTheGame) {
  TestGame t;
  t.start();
  t.advance(2000);
  // The bytes FF and FE occur nowhere in valid UTF-8. The space after them also ends the hex
  // escape, which would otherwise swallow a following hex digit.
  G().set("nickName", std::string("Bad\xff\xfe name"));
  EXPECT_NO_THROW(saveGame());
  const json saved = json::parse(t.savedGame());
  // Each bad byte becomes its own replacement character, EF BF BD in UTF-8, so two bad bytes give
  // two of them and the text around them is kept.
  EXPECT_EQ(saved["nickName"], "Bad\xEF\xBF\xBD\xEF\xBF\xBD name");
}

TEST(Saving, APlayerIsToldOnceThatProgressCannotBeSavedAndAgainIfItGoesOn) {
  TestGame t;
  t.start();
  t.advance(2000);
  // A folder where the temporary file goes: every write fails, as on a full or broken storage.
  std::filesystem::create_directory(t.documents().path() + "/game.json.tmp");
  // From the second round on the score differs from the one on disk, so there is something to
  // write and the write fails. An unchanged record would be skipped and prove nothing.
  for (int i = 0; i < 30; ++i) {
    G().set("score", i);
    saveGame();
    t.advance(1000);
  }
  size_t told = 0;
  for (const auto& a : game().platform->alerts->onDisplay()) {
    if (a.title != "Progress Not Saved") continue;
    ++told;
    EXPECT_NE(a.message.find("Is a directory"), std::string::npos) << "the system's reason: " << a.message;
  }
  EXPECT_EQ(told, 1u);
  EXPECT_TRUE(t.logged("game.json could not be written: Is a directory"));
  // Answers the alert, so that the count below starts from none on display.
  ASSERT_TRUE(game().platform->alerts->press(1));
  // The folder still blocks the temporary file after these five minutes, so the next failed save
  // is due to be told again.
  t.advance(5 * 60 * 1000);
  G().set("score", 99);
  saveGame();
  t.advance(1000);
  told = 0;
  for (const auto& a : game().platform->alerts->onDisplay()) told += a.title == "Progress Not Saved";
  EXPECT_EQ(told, 1u) << "told again while it goes on";
}

// Compares two dumps of one run: lives are still 10 in the one taken while suspended and 9 in the
// one at the end. Time spent in the background must not cost a life, yet the countdown has to go
// on after the resume.
TEST(Suspend, TheCountdownStandsStillInTheBackground) {
  TempDir dir;
  dir.write("docs/game.json", atTheGospelsFirstQuestion().dump());
  const ScriptResult r = runScript(dir, "suspend_stops_countdown.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  const json during = json::parse(dir.read("suspended.json"))["G"];
  EXPECT_EQ(during["lives"], 10);
  EXPECT_EQ(during["numberOfQuestionsAnswered"], 4);
  const json after = json::parse(dir.read("dump.json"))["G"];
  EXPECT_EQ(after["lives"], 9) << "the countdown runs on after the resume";
}
