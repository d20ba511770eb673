/*
 * Starts the game on a documents folder of its own and checks what loading, saving and copying
 * leave on disk. A record that a test wants loaded has to be written before the start, because the
 * start reads it, or sets it aside if damaged, and then saves. The checks mostly parse the saved
 * file again instead of asking the live record, so they cover the whole way from memory to disk.
 * The interruption test also loads a second time within the same run.
 */
#include "app/saved_game.h"

#include <gtest/gtest.h>

#include "game/startup.h"
#include "support/test_game.h"

using namespace lumora;
using lumora::testing::TestGame;

TEST(SavedGame, AFirstStartWritesEveryDefault) {
  TestGame t;
  t.start();
  const json saved = json::parse(t.savedGame());
  for (const GamerField& f : gamerFields()) {
    if (!f.hasDefault) continue;
    ASSERT_TRUE(saved.contains(f.name)) << f.name;
    if (std::string(f.name) == "businessModel") continue;  // set to 1 at every start
    // rfind with position 0 finds the text only at the very beginning, so this is a prefix test:
    // "deviceID" is passed over by it.
    if (std::string(f.name).rfind("device", 0) == 0 || std::string(f.name) == "platform" ||
        std::string(f.name) == "environment" || std::string(f.name) == "store" ||
        std::string(f.name).rfind("systemLocale", 0) == 0 || std::string(f.name) == "androidApiLeveloriOSmodel")
      continue;  // filled from the device
    EXPECT_EQ(saved[f.name], f.defaultValue) << f.name;
  }
  EXPECT_EQ(saved["businessModel"], 1);
  EXPECT_EQ(saved["platform"], "linux");
  EXPECT_TRUE(saved.contains("dtStarted")) << "set once start-up has gone on";
  EXPECT_TRUE(t.logged("loadFile Unsuccessful - no game.json file found"));
}

TEST(SavedGame, UnknownMembersAndTextNumbersSurviveALoadAndASave) {
  TestGame t;
  t.writeGameJson(R"({"accuracy":"0","amountSpent":"0","futureField":{"a":[1,2]},"level":4,"translation":"NASB"})");
  t.start();
  const json saved = json::parse(t.savedGame());
  EXPECT_EQ(saved["accuracy"], "0");
  EXPECT_EQ(saved["amountSpent"], "0");
  EXPECT_EQ(saved["futureField"], json::parse(R"({"a":[1,2]})"));
  EXPECT_EQ(saved["level"], 4);
  EXPECT_EQ(saved["translation"], "WEB");  // the translation we ship in its place
  // The file above lacks this field, so the default list has to be filled in beside the members
  // that were kept.
  EXPECT_EQ(saved["questionCounterPerCategory"], json::parse("[0,1,1,1,1,1]"));
  // The number is read out of the text "0" on demand. The stored value stays text, as the first
  // check shows.
  EXPECT_EQ(G().num("accuracy"), 0);
}

// The text breaks off after a colon and cannot be parsed. Its readable part is not rescued either:
// the score of 12 gives way to 0.
TEST(SavedGame, ADamagedFileIsMovedAsideAndAFreshRecordStarts) {
  TestGame t;
  t.writeGameJson("{\"score\": 12, \"lives\":");  // cut off mid-write by some other tool
  t.start();
  EXPECT_EQ(t.documents().read("game.json.bad-1798761600"), "{\"score\": 12, \"lives\":");
  const json saved = json::parse(t.savedGame());
  EXPECT_EQ(saved["score"], 0);
  EXPECT_TRUE(t.logged("moved aside as game.json.bad-1798761600"));
}

// Saves 111 completely, then lets the save of 222 break off after each of five steps in turn. Up
// to step 4 the file must still hold 111, and from step 5 on 222.
TEST(SavedGame, ASaveInterruptedAtAnyPointLeavesTheOldOrTheNewRecord) {
  for (int step = 1; step <= 5; ++step) {
    TestGame t;
    t.start();
    G().set("score", 111);
    flushSavedGame();
    t.advance(1000);
    saveGame();
    game().platform->files->simulateCrashAfterStep(step);
    G().set("score", 222);
    t.advance(1000);
    saveGame();
    // With exceptions turned off, a half-written file gives a discarded value, which the is_object
    // check reports along with its step.
    const json onDisk = json::parse(t.savedGame(), nullptr, false);
    ASSERT_TRUE(onDisk.is_object()) << "step " << step;
    const int score = onDisk["score"];
    EXPECT_TRUE(score == 111 || score == 222) << "step " << step;
    EXPECT_EQ(score, step >= 5 ? 222 : 111) << "step " << step;
    // A later start reads it and ignores the left-over temporary file.
    game().platform->files->simulateCrashAfterStep(0);
    // The live score is 222 at this point, so reading 111 after steps 1 to 4 proves that it came
    // from the file.
    loadGame();
    EXPECT_EQ(G().integer("score"), score);
  }
}

TEST(SavedGame, CopyFileResults) {
  TestGame t;
  t.start();
  // Removes the mark first, so that finding it later can only mean that a copy has set it. A
  // target that was kept must not set it.
  G().erase("copiedShareImage");
  EXPECT_EQ(copyFile("nothing.txt", std::nullopt, "x", platform::Dir::Documents, true), CopyResult::NoSource);
  t.resources().write("pic.jpg", "JPEGDATA");
  t.documents().write("pic.jpg", "OLD");
  EXPECT_EQ(copyFile("pic.jpg", std::nullopt, "pic.jpg", platform::Dir::Documents, false), CopyResult::TargetKept);
  EXPECT_FALSE(G().has("copiedShareImage"));
  EXPECT_EQ(copyFile("pic.jpg", std::nullopt, "pic.jpg", platform::Dir::Documents, true), CopyResult::Copied);
  EXPECT_EQ(t.documents().read("pic.jpg"), "JPEGDATA");
  EXPECT_EQ(G().integer("copiedShareImage"), 1);
  EXPECT_EQ(isFileLocal("pic.jpg", platform::Dir::Documents), 1);
  EXPECT_TRUE(t.logged("DoesFileExist:YES:"));
  EXPECT_EQ(isFileLocal("none.jpg", platform::Dir::Documents), 0);
}
