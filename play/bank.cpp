/*
 * Rebuilds the question bank in V from the category list and the question files it names. Both
 * category lists are matched by position, and questions keeps an empty slot 0, so category k sits
 * at index k. A file that cannot be read or decoded still fills its slot with an empty set, which
 * keeps later categories at their numbers. next is scheduled only once the whole bank is in place.
 */
#include "play/bank.h"

#include "app/game.h"
#include "play/question_file.h"
#include "app/saved_game.h"

namespace lumora {

void loadJSONquestionFiles(const Op& next) {
  Vars& v = V();
  zprint('c', v.textDivider + "loadJSONquestionFiles");
  v.categories.clear();
  v.categoryfilenames.clear();
  if (auto text = loadFile({"categories.json", platform::Dir::Resources, "questions/"})) {
    // With exceptions off, damaged text gives a discarded value, which fails the is_object test
    // and leaves the lists empty.
    const json j = json::parse(*text, nullptr, false);
    if (j.is_object()) {
      takeTexts(j, "texts", v.categories);
      takeTexts(j, "filenames", v.categoryfilenames);
    }
  }
  if (v.categories.empty()) zprint('c', "questions/categories.json is missing or damaged");
  v.categoryfilenames.resize(v.categories.size());
  // Keeps entry 0 and drops categories from an earlier load, so loading twice does not list them
  // twice.
  v.spinner.resize(1);
  for (size_t i = 0; i < v.categories.size(); ++i) {
    v.spinner.push_back(v.categories[i]);
    zprint('c', "category " + std::to_string(i + 1) + ":" + v.categories[i] + ", file:" + v.categoryfilenames[i]);
  }
  v.totalNumberOfQuestions = 0;
  v.categoryFilenames = {"0"};
  v.questions.clear();
  v.questions.emplace_back(std::nullopt);  // the free-gold wedge
  for (size_t i = 0; i < v.categories.size(); ++i) {
    const std::string& file = v.categoryfilenames[i];
    v.categoryFilenames.push_back(file);
    std::optional<QuestionSet> set;
    std::string error = "the file cannot be opened";
    if (auto text = loadFile({file, platform::Dir::Resources, "questions/"})) set = decodeQuestionSet(*text, error);
    if (!set) {
      // A shipped build always carries valid files; a broken one plays on with that category empty.
      zprint('c', "question file " + file + " cannot be used: " + error);
      set = QuestionSet{};
    }
    for (const std::string& note : boundTexts(*set)) zprint('c', "question file " + file + ": " + note);
    v.totalNumberOfQuestions += static_cast<int>(set->size());
    zprint('c', "Number of questions:" + std::to_string(set->size()) + ", Total:" +
                    std::to_string(v.totalNumberOfQuestions));
    if (!set->questions.empty()) zprint('c', set->questions.front());
    if (!set->answers1.empty()) zprint('c', "Verified Questions from " + file);
    v.questions.push_back(std::move(set));
  }
  if (next.fn) go2(GoTo{1, next});
}

}  // namespace lumora
