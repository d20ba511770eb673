#pragma once
// The question bank: categories.json and one question file per category, loaded whole at every start.

#include <optional>
#include <string>

#include "app/scheduler.h"
#include "app/vars.h"
#include "play/question_file.h"

namespace lumora {

// Loads the bank into V; when next is given, schedules it after 1 ms.
void loadJSONquestionFiles(const Op& next = Op{});

}  // namespace lumora
