#pragma once
// The self-test of the question bank: every passage of every question looked up in every translation we ship.

#include <string>
#include <vector>

namespace lumora {

// The translations whose verse files ship with the game, the default first.
const std::vector<std::string>& shippedTranslations();

// One passage a question names: a book name and a reference, either empty when its list is shorter.
struct NamedPassage {
  std::string book, reference;
};
// Pairs a question's books and passages by position (lists joined by ";", a trailing ";" allowed).
std::vector<NamedPassage> namedPassages(const std::string& answerbooks, const std::string& answerverses);

// Looks up every passage of every question of the loaded bank in each shipped translation, logging
// "DATA PROBLEM" for a question whose text, book or passage is missing and letting the reader log every verse it
// cannot find. Returns the number of such lines written; G.translation is left as it was.
int testAllQuestionAnswers();

}  // namespace lumora
