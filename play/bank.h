#pragma once
// The question bank: categories.json and one question file per category, loaded whole at every start.

#include <optional>
#include <string>

#include "app/scheduler.h"
#include "app/vars.h"

namespace lumora {

// Decodes one question file; nothing when it is not a question file (the reason goes to error).
std::optional<QuestionSet> decodeQuestionSet(const std::string& text, std::string& error);
// Loads the bank into V; when next is given, schedules it after 1 ms.
void loadJSONquestionFiles(const Op& next = Op{});

}  // namespace lumora
