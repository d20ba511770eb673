#pragma once
// Fields of V that belong to the sheet for reporting a question.

#include <memory>
#include <string>

#include "engine/node.h"
#include "platform/platform.h"

namespace lumora {

struct ReportVars {
  int reportReason = 0;  // 1..5 once the player chose one on the sheet
  std::string reportQuestionId, reportCategory;  // the question the sheet is about
  std::shared_ptr<platform::TextField> reportField;
  engine::Ref reportLink_D;
};

// This run's fields of this kind: a part of V, rebuilt with it.
ReportVars& reportVars();

}  // namespace lumora
