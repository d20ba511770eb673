#pragma once
// A test game with V and G built, and small question banks and verse files written into its resources.

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/saved_game.h"
#include "play/bank.h"
#include "support/test_game.h"

namespace lumora::testing {

// Runs the game binary with the given arguments (quoted as the shell needs); its exit code.
inline int runLumora(const std::string& args) {
  const int status = std::system((std::string("'") + LUMORA_BINARY + "' " + args).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One question of a fixture bank.
struct FixtureQuestion {
  std::string question, books = "John", verses = "3:16", right = "1";
  std::vector<std::string> answers{"a", "b", "c", "d"};
  int level = 1;
};

class BankGame {
 public:
  BankGame() {
    game().v = newVars();
    initializeRegularGlobalVariablesOnce();
    setUnsetGamerVariables();
  }
  TestGame& test() { return t_; }
  const TempDir& resources() const { return t_.resources(); }
  bool logged(const std::string& text) const { return t_.logged(text); }

  // Writes a verse file of a book in a translation, e.g. verses("WEB", "43-John", "{3:16}For God so loved.\n").
  void verses(const std::string& translation, const std::string& file, const std::string& text) const {
    t_.resources().write("bibles/ENG_" + translation + "/" + file + ".ENG_" + translation + ".txt", text);
  }

  // Writes the bank, one category per list, and loads it into V.
  void loadBank(const std::vector<std::pair<std::string, std::vector<FixtureQuestion>>>& categories) const {
    json index = {{"texts", json::array()}, {"filenames", json::array()}};
    for (const auto& [name, questions] : categories) {
      const std::string file = std::to_string(index["texts"].size() + 1) + ".json";
      index["texts"].push_back(name);
      index["filenames"].push_back(file);
      json set = json::object();
      for (const FixtureQuestion& q : questions) {
        set["questions"].push_back(q.question);
        for (size_t k = 0; k < 4; ++k) set["answers" + std::to_string(k + 1)].push_back(q.answers.at(k));
        set["correctanswer"].push_back(q.right);
        set["levels"].push_back(q.level);
        set["answerbooks"].push_back(q.books);
        set["answerverses"].push_back(q.verses);
      }
      t_.resources().write("questions/" + file, set.dump());
    }
    t_.resources().write("questions/categories.json", index.dump());
    loadJSONquestionFiles();
  }

 private:
  TestGame t_{Options{}, false};
};

}  // namespace lumora::testing
