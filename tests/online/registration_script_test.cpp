// A new player's whole way to a connected account by e-mail, run headless on the game binary.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;

// The script writes dumps at three points: after registering, on reaching the wheel and after the
// reward. Comparing the last two shows that the reward is 5 lives and 10 gold coins, whatever the
// player had before.
TEST(ConnectScripts, ANewPlayerConnectsByEmailAndGetsTheRewardOnTheWheel) {
  TempDir dir;
  const ScriptResult r = runScript(dir, "connect_by_email.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  // Dumps keep the game's variables under "G", while the saved docs/game.json has them at the top
  // level, as the last check reads them.
  auto g = [&](const char* dump) { return nlohmann::json::parse(dir.read(dump))["G"]; };
  const auto registered = g("registered.json");
  EXPECT_EQ(registered["registration"], 1);
  EXPECT_EQ(registered["auth_type"], "email");
  EXPECT_EQ(registered["firstName"], "John");
  EXPECT_EQ(registered["lastName"], "Smith");
  EXPECT_EQ(registered["nickName"], "Johnny");
  EXPECT_EQ(registered["email"], "john@example.com");
  EXPECT_EQ(registered["emailConfirmation"], "john@example.com");
  const auto wheel = g("wheel.json"), rewarded = g("rewarded.json");
  EXPECT_EQ(rewarded["lives"].get<int>(), wheel["lives"].get<int>() + 5);
  EXPECT_EQ(rewarded["goldCoins"].get<int>(), wheel["goldCoins"].get<int>() + 10);
  EXPECT_EQ(nlohmann::json::parse(dir.read("docs/game.json"))["lives"], rewarded["lives"]) << "saved";
}
