// Whole rounds by the game binary with each setting on, and with all of them together: the title, the settings
// screen, a right answer given at once, the progress screen and the wheel again. With LUMORA_SHOTS naming a
// folder, every run is repeated at 540x960, 1536x2048 and 540x1170 with a 44-unit safe top, and its pictures
// are kept there as settings_<case>.<picture>_<size>.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/records.h"
#include "support/script_run.h"
#include "support/test_game.h"

using lumora::testing::runScript;
using lumora::testing::ScriptResult;
using lumora::testing::TempDir;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {


struct Case {
  const char* name;
  json settings;
  int score;  // after the right answer, given before the countdown's first tick
};

const Case kCases[] = {
    {"default", json::object(), 51},
    {"larger_text", {{"textSize", "larger"}}, 51},
    {"high_contrast", {{"highContrast", 1}}, 51},
    {"colour_blind", {{"colourBlindHelp", 1}}, 51},
    {"relaxed_timer", {{"timerMode", "relaxed"}}, 51},
    {"no_timer", {{"timerMode", "off"}}, 3},
    {"reduce_flashing", {{"reduceFlashing", 1}}, 51},
    {"quiet", {{"musicVolume", 0.3}, {"effectsVolume", 0.5}, {"vibrationOn", 0}, {"notificationsOn", 0}}, 51},
    {"all_together",
     {{"textSize", "larger"}, {"highContrast", 1}, {"colourBlindHelp", 1}, {"timerMode", "relaxed"},
      {"reduceFlashing", 1}, {"musicVolume", 0.3}, {"effectsVolume", 0.5}, {"vibrationOn", 0},
      {"notificationsOn", 0}},
     51},
};

const char* const kSizes[] = {"--size 540x960", "--size 1536x2048", "--size 540x1170 --safe-top 44"};

}  // namespace

TEST(SettingsRuns, AWholeRoundWithEachSettingAndAllTogether) {
  const char* shots = std::getenv("LUMORA_SHOTS");
  for (const Case& c : kCases) {
    for (int i = 0; i < (shots ? 3 : 1); ++i) {
      TempDir dir;
      json record = lumora::testing::atTheGospelsFirstQuestion(c.settings);
      record["level"] = 2;  // the right answer makes no new level: the progress screen leads to the wheel
      dir.write("docs/game.json", record.dump());
      const ScriptResult r = runScript(dir, "settings_round.txt", {.extra = kSizes[i]});
      ASSERT_EQ(r.code, 0) << c.name << " " << kSizes[i] << ": " << r.err;
      const json g = json::parse(dir.read("dump.json"))["G"];
      EXPECT_EQ(g["score"], c.score) << c.name << " " << kSizes[i];
      for (const auto& [field, value] : c.settings.items()) EXPECT_EQ(g[field], value) << c.name << " keeps " << field;
      const std::string log = dir.read("log.txt");
      if (c.settings.value("notificationsOn", 1) == 0)
        EXPECT_EQ(log.find("reminders scheduled"), std::string::npos) << c.name;
      if (!shots) continue;
      std::string size;
      for (char ch : std::string(kSizes[i]).substr(7))
        if (ch != '-') size += ch == ' ' ? '_' : ch;
      fs::create_directories(shots);
      for (const auto& f : fs::directory_iterator(dir.path()))
        if (f.path().extension() == ".png")
          fs::copy_file(f.path(),
                        fs::path(shots) / ("settings_" + std::string(c.name) + "." + f.path().stem().string() + "_" +
                                           size + ".png"),
                        fs::copy_options::overwrite_existing);
    }
  }
}
