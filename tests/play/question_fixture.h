#pragma once
// A started game with its question bank loaded, asking questions of the test categories. Screens of other
// parts of the game are recorded instead of shown, and so are the database commands.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/bank.h"
#include "play/question.h"
#include "support/test_game.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

namespace lumora::testing {

class QuestionGame {
 public:
  explicit QuestionGame(Options options = {}) : t(options) {
    t.start();
    for (const char* name : {"titleScreen", "connectScreen", "readBibleScreen", "accessDB", "progressAndRankingScreen"})
      record(name, false);
    record("getMoreLivesAndGold", true);
    t.advance(5000);  // past the splash and its transitions
    loadJSONquestionFiles();
    G().set("lives", 10);
    G().set("goldCoins", 50);
    G().set("score", 0);
    G().set("powerUpsTutorialClicked", json::array({1, 1, 1, 1}));
  }

  // Shows the current question of slot and lets it slide in; the first tick follows 1000 ms later.
  void ask(int slot = 2) {
    V().spinResult = slot;
    economyVars().currentCategoryFill = {0.5f, 0.25f, 0.75f, 1};
    economyVars().spinResultText = V().spinner[static_cast<size_t>(slot - 1)] + " #" +
                                   G()["questionCounterPerCategory"][static_cast<size_t>(slot - 1)].dump();
    questionScreen();
    t.advance(V().transitionTime);
  }
  // Advances to the moment of countdown tick k (1 is the first).
  void toTick(int k) { t.advance(1000 + 18.0 * (k - 1)); }

  void tapCentre(const engine::Ref& ref) {
    auto n = engine::lockAlive(ref);
    ASSERT_TRUE(n);
    const engine::Rect b = n->stageBounds();
    t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  }
  void tapPane(int position) { tapCentre(questionVars().answerPane_D[static_cast<size_t>(position - 1)]); }
  void tapIcon(int number) { tapCentre(questionVars().iconObjs[static_cast<size_t>(number - 1)]); }
  int wrongPosition() const { return questionVars().correctAnswer == 1 ? 2 : 1; }

  // Calls of the recorded operations: name and, where given, the first argument ("accessDB addToFinishers").
  std::vector<std::string> calls;
  bool called(const std::string& what) const {
    for (const auto& c : calls)
      if (c == what) return true;
    return false;
  }
  size_t count(const std::string& what) const {
    size_t n = 0;
    for (const auto& c : calls) n += c == what;
    return n;
  }

  TestGame t;

 private:
  void record(const std::string& name, bool passOn) {
    Op original = namedOp(name);
    registerOp(opWithArgs(name, [this, name, original, passOn](const Args& a) {
      std::string what = name;
      if (!a.empty()) {
        const json& first = a[0];
        if (first.is_object() && first.contains("command")) what += " " + first["command"].get<std::string>();
        else if (first.is_string()) what += " " + first.get<std::string>();
      }
      calls.push_back(what);
      if (passOn && original.fn) original.fn(a);
    }));
  }
};

}  // namespace lumora::testing
