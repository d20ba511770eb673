// Scripted runs of the game binary through the Facebook and Apple sign-in sheets of the desktop, and the start-up
// with each answer of Game Center.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;

namespace {

const char* kUnconnected = R"({"agreeToTerms":"yes","auth_type":""})";

nlohmann::json readJson(const TempDir& dir, const std::string& name) { return nlohmann::json::parse(dir.read(name)); }

// The record must be on disk before the game starts, because runScript plays in the same directory
// and the dumps and the log are read back from there afterwards.
ScriptResult run(const TempDir& dir, const std::string& script, const std::string& record,
                 const std::string& extra = "") {
  dir.write("docs/game.json", record);
  return runScript(dir, script, {.extra = extra});
}

// True when part stands in text exactly once.
bool once(const std::string& text, const std::string& part) {
  // The first and the last match are the same position only when there is a single one. An absent
  // part gives npos from both searches, so it has to be ruled out separately.
  const size_t at = text.find(part);
  return at != std::string::npos && at == text.rfind(part);
}

}  // namespace

TEST(SocialScripts, FacebookConnectsThePlayerWithWhatTheSheetWasGiven) {
  TempDir dir;
  const ScriptResult r = run(dir, "social_facebook_connect.txt", kUnconnected);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto g = readJson(dir, "connected.json")["G"];
  EXPECT_EQ(g["firstName"], "Mary");
  EXPECT_EQ(g["lastName"], "Smith");
  EXPECT_EQ(g["nickName"], "Mary S");
  EXPECT_EQ(g["email"], "mary@example.org");
  EXPECT_EQ(g["auth_type"], "FB");
  EXPECT_EQ(g["registration"], 1);
  EXPECT_EQ(g["fbLoginAttempts"], 1);
  // Only the length is checked, so the test does not depend on which ID the run is given.
  EXPECT_GE(g["facebook_ID"].get<std::string>().size(), 8u);
}

TEST(SocialScripts, FacebookWithoutTheAddressOrCancelledConnectsNobody) {
  for (const char* script : {"social_facebook_no_email.txt", "social_facebook_cancel.txt"}) {
    // Each script gets a fresh directory. With a shared one, the saved record of the first run
    // would be there for the second to change.
    TempDir dir;
    const ScriptResult r = run(dir, script, kUnconnected);
    ASSERT_EQ(r.code, 0) << script << ": " << r.err;
    // This is the saved record itself and not a dump, so the fields are at the top level and not
    // under "G".
    const auto g = readJson(dir, "docs/game.json");
    EXPECT_EQ(g["registration"], 0) << script;
    EXPECT_EQ(g["email"], "none") << script;
    EXPECT_EQ(g["auth_type"], "") << script;
    // The attempt counts although nobody was connected.
    EXPECT_EQ(g["fbLoginAttempts"], 1) << script;
  }
}

TEST(SocialScripts, AppleSignInAsksForWhatIsMissingThenConnects) {
  TempDir dir;
  const ScriptResult r = run(dir, "social_apple.txt", kUnconnected, "--platform ios");
  ASSERT_EQ(r.code, 0) << r.err;
  // The three dumps are taken as the sign-in stops for a missing name, family name and address in
  // turn. The message is the same in each; the button of the last one reads "Okay" and not "OK".
  const struct {
    const char* dump;
    const char* button;
  } alerts[] = {{"no_names.json", "OK"}, {"no_family_name.json", "OK"}, {"no_email.json", "Okay"}};
  for (const auto& a : alerts) {
    const auto queue = readJson(dir, a.dump)["alertQueue"];
    // This must be an ASSERT, because the lines below index the first alert.
    ASSERT_EQ(queue.size(), 1u) << a.dump;
    EXPECT_EQ(queue[0]["message"], "You must Share your Email to receive the many benefits.");
    EXPECT_EQ(queue[0]["buttons"], nlohmann::json::array({a.button})) << a.dump;
    EXPECT_EQ(readJson(dir, a.dump)["G"]["registration"], 0) << a.dump;
  }
  const auto g = readJson(dir, "connected.json")["G"];
  EXPECT_EQ(g["firstName"], "Ann");
  EXPECT_EQ(g["lastName"], "Boaz");
  EXPECT_EQ(g["email"], "ann@example.org");
  EXPECT_EQ(g["nickName"], "Ann B");
  EXPECT_EQ(g["auth_type"], "ASI");
  EXPECT_EQ(g["registration"], 1);
}

TEST(SocialScripts, TheStartUpGoesOnOnceWhateverGameCenterAnswers) {
  // The dumps at 9 s and 15 s lie on either side of the 10000 ms wait for an answer. With "silent"
  // the title is therefore still missing in the first dump and must be there in the second, while
  // both real answers show it in the first already.
  const struct {
    const char* mode;
    const char* id;
    bool onAt9s;  // the title screen is up 9 s in
  } cases[] = {{"signed-in", "G:", true}, {"not-signed-in", "none", true}, {"silent", "", false}};
  for (const auto& c : cases) {
    TempDir dir;
    const ScriptResult r = run(dir, "social_gamecenter.txt", R"({"agreeToTerms":"yes","auth_type":"email","registration":1})",
                               std::string("--platform ios --game-center ") + c.mode);
    ASSERT_EQ(r.code, 0) << c.mode << ": " << r.err;
    const std::string log = dir.read("log.txt");
    EXPECT_TRUE(once(log, "splash hold")) << c.mode;
    EXPECT_EQ(once(log, "no answer after 10000 ms"), std::string(c.mode) == "silent") << c.mode;
    const auto at9 = readJson(dir, "at9s.json"), at15 = readJson(dir, "at15s.json");
    const bool titleAt9 = std::find(at9["displayed"].begin(), at9["displayed"].end(), "G_title") != at9["displayed"].end();
    EXPECT_EQ(titleAt9, c.onAt9s) << c.mode;
    EXPECT_NE(std::find(at15["displayed"].begin(), at15["displayed"].end(), "G_title"), at15["displayed"].end()) << c.mode;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "G:" accepts any ID that begins with it.
    EXPECT_EQ(at15["G"]["iOSplayerID"].get<std::string>().rfind(c.id, 0), 0u) << c.mode;
  }
}
