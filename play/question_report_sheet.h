#pragma once
// The link under an answered question, "Report a problem with this question", and the sheet it opens: the
// reasons, an optional text and Send.

#include "engine/node.h"

namespace lumora {

// Puts the small report link on the question screen's follow-up (group: the question screen).
void showReportLink(engine::Node& group);
// Opens the sheet for the question on the screen.
void reportSheet();
// Takes the sheet down without sending.
void closeReportSheet();

// Registers this module's operations by name.
void registerReportSheetOps();

}  // namespace lumora
