#pragma once
// One question file of the bank, decoded and bounded; no game state is needed for it.

#include <optional>
#include <string>
#include <vector>

#include "app/question_set.h"
#include "app/record.h"

namespace lumora {

// Appends the texts of the list member key (other values as their JSON); false when it is missing or no list.
bool takeTexts(const json& j, const char* key, std::vector<std::string>& out);
// Decodes one question file; nothing when it is not a question file (the reason goes to error).
std::optional<QuestionSet> decodeQuestionSet(const std::string& text, std::string& error);
// Cuts every text longer than a question file may give (on a character boundary); one note for each.
std::vector<std::string> boundTexts(QuestionSet& questions);

}  // namespace lumora
