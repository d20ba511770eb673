#pragma once
// Saved records that several scripted runs start from.

#include <nlohmann/json.hpp>

namespace lumora::testing {

// A registered player with only The Gospels left, at its first question ("In which town was Jesus born?",
// answered by "Bethlehem"), with the given fields on top.
inline nlohmann::json atTheGospelsFirstQuestion(const nlohmann::json& extra = nlohmann::json::object()) {
  nlohmann::json g = {{"registration", 1},
                      {"auth_type", "email"},
                      {"agreeToTerms", "yes"},
                      {"shownTutorial", 1},
                      {"lives", 10},
                      {"goldCoins", 50},
                      {"lastLevelRequestedShare", 999},
                      {"lastTimeRequestedShare", 1798761600},
                      {"numberOfQuestionsAnswered", 4},
                      {"numberOfQuestionsAnsweredRight", 2},
                      {"howManyQuestionsWereAnsweredLastTimeFreeGoldWasSpin", 4},
                      {"questionCounterPerCategory", {0, 471, 464, 479, 447, 1}}};
  g.update(extra);
  return g;
}

}  // namespace lumora::testing
