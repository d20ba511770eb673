/*
 * Lets a player report the question on the screen. Showing the link works out the question's id
 * and category and keeps them in reportVars; pressing it clears the last choice and builds the
 * sheet over the whole stage. Each chosen reason rebuilds the sheet, so the choice and the text
 * field live in reportVars and outlast the nodes. Sending checks both, hands the report over,
 * hides the link and closes the sheet. The id is set only by showing the link, so that has to come
 * before the sheet opens.
 */
#include "play/question_report_sheet.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/scheduler.h"
#include "app/sound.h"
#include "app/widgets.h"
#include "online/question_reports.h"
#include "play/question_vars.h"
#include "play/report_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double d) { return static_cast<float>(d); }

constexpr engine::Color kSheet{0, 0, 0.126f, 1}, kYellow{1, 1, 0, 1}, kWhite{1, 1, 1, 1};

// The question on the screen as the editor finds it: the category's file and the question's number in it.
bool identifyQuestion() {
  const Vars& v = V();
  // Slots count from 1, and the lists are shifted differently: slot 3 uses questions[2] and
  // categoryFilenames[2] but categories[1]. Slot 1 is refused, as slot - 2 would have no category.
  const int slot = v.spinResult;
  if (slot < 2 || static_cast<size_t>(slot) > v.questions.size() || !v.questions[static_cast<size_t>(slot - 1)])
    return false;
  const QuestionSet& set = *v.questions[static_cast<size_t>(slot - 1)];
  // The question is found by its exact text, so of two identical texts the first gives the number.
  const auto it = std::find(set.questions.begin(), set.questions.end(), questionVars().question);
  if (it == set.questions.end()) return false;
  std::string file = static_cast<size_t>(slot - 1) < v.categoryFilenames.size()
                         ? v.categoryFilenames[static_cast<size_t>(slot - 1)]
                         : std::string("category") + std::to_string(slot - 1);
  // The id is the file name without ".json" and the number from 1: without a listed file name,
  // slot 3 and index 41 give "category2#42".
  if (file.size() > 5 && file.substr(file.size() - 5) == ".json") file.resize(file.size() - 5);
  reportVars().reportQuestionId = file + "#" + std::to_string(it - set.questions.begin() + 1);
  reportVars().reportCategory =
      static_cast<size_t>(slot - 2) < v.categories.size() ? v.categories[static_cast<size_t>(slot - 2)] : "";
  return true;
}

// The field is held by reportVars and not by the sheet's group, so removing the group would leave
// it. Focus is dropped while the field is still there to ask.
void removeField() {
  if (auto& field = reportVars().reportField) {
    if (field->focused()) game().platform->textFields->dropFocus();
    field.reset();
  }
}

// A pane with centred text that takes a press; returns the pane.
NodePtr sheetButton(Node& parent, const std::string& text, float x, float y, float w, float size, bool selected,
                    const std::string& label, std::function<void()> act) {
  const Vars& v = V();
  // Made without a parent because its height decides the pane's: text 40 high with H = 1000 has a
  // pad of 12 and a pane of 64. It is inserted after the pane so that it lies in front.
  auto t = engine::newText(nullptr, text, x, 0, w, v.font(4), size, engine::Align::Center);
  const float pad = 0.012f * f(v.H);
  const float h = t->contentHeight() + 2 * pad;
  auto pane = engine::newRoundedRect(&parent, x, y, w, h, 0.2f * std::min(h, w));
  pane->fill = engine::Paint::solid(selected ? kYellow : v.color2a);
  pane->strokeColor = kWhite;
  pane->strokeWidth = std::floor(0.003f * f(v.H)) + 1;
  t->y = y + pad;
  t->fill = engine::Paint::solid(selected ? kSheet : kWhite);
  parent.insert(t);
  fw_buttonTouch(
      *pane,
      [act](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        playSound(V().s_newselection, 0.5);
        act();
      },
      label);
  return pane;
}

// Declared early because send and buildSheet refer to each other.
void buildSheet();

// A missing reason or a refused text rebuilds the sheet and keeps what was entered; only a report
// that passes both checks closes it.
void send() {
  ReportVars& r = reportVars();
  const auto& reasons = questionReportReasons();
  // Reasons count from 1, and 0 means none chosen yet, hence the - 1 at the lookup below.
  if (r.reportReason < 1 || r.reportReason > static_cast<int>(reasons.size())) {
    showAlert("Report", "Please choose what is wrong with the question.", {"OK"});
    buildSheet();  // the Send button works again
    return;
  }
  const std::string text = r.reportField ? r.reportField->text() : std::string();
  if (const std::string problem = reportTextProblem(text); !problem.empty()) {
    showAlert("Report", problem, {"OK"});
    buildSheet();
    return;
  }
  reportQuestion({{"questionId", r.reportQuestionId},
                  {"category", r.reportCategory},
                  {"translation", G().text("translation", "WEB")},
                  {"reason", reasons[static_cast<size_t>(r.reportReason - 1)]},
                  {"text", text}});
  if (auto link = engine::lockAlive(r.reportLink_D)) link->visible = false;  // one report per showing
  // Closing enables the link's touch area again, so it is the hidden group that keeps the link
  // away after a report.
  closeReportSheet();
  showAlert("Thank You", "Our editors will look at this question.", {"OK"});
}

// The sheet, built anew after each choice so that the chosen reason shows; the text field keeps its text.
void buildSheet() {
  Vars& v = V();
  std::string kept;
  // The text must be read before removeField, which lets go of the field.
  if (reportVars().reportField) kept = reportVars().reportField->text();
  removeField();
  engine::removeAndForget(v.G_reportSheet);
  auto group = engine::newGroup(&game().stage.root());
  v.G_reportSheet = group;
  const float W = f(v.W), H = f(v.H);
  auto dim = engine::newRect(group.get(), 0, 0, W, f(v.FH));
  dim->fill = engine::Paint::solid({0, 0, 0, 0.75f});
  dim->onTouch = [](TouchEvent&) { return true; };  // the screen below waits

  const float x = 0.05f * W, w = 0.9f * W, inner = 0.84f * W, ix = 0.08f * W;
  const float top = f((G().text("phoneHasNotch") == "YES" ? 0.06 : 0.03) * v.H);
  // The background comes first so that the rest lies over it. Its height is 0 until the content
  // has been laid out and y is known.
  auto sheet = engine::newRoundedRect(group.get(), x, top, w, 0, 0.03f * W);
  sheet->fill = engine::Paint::solid(kSheet);
  sheet->strokeColor = kWhite;
  sheet->strokeWidth = std::floor(0.004f * H) + 1;

  float y = top + 0.02f * H;
  auto title = engine::newText(group.get(), "Report a problem with this question", ix, y, inner, v.font(4),
                               f(0.62 * v.mainFontSize), engine::Align::Center);
  title->fill = engine::Paint::solid(kYellow);
  y += title->contentHeight() + 0.02f * H;
  const auto& reasons = questionReportReasons();
  for (size_t i = 0; i < reasons.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    // n is captured by value, as the press replaces the whole sheet, this button included. The
    // rebuilt button turns yellow by comparing n with the stored reason.
    auto b = sheetButton(*group, reasons[i], ix, y, inner, f(0.5 * v.mainFontSize), reportVars().reportReason == n,
                         "Reason: " + reasons[i], [n] {
                           reportVars().reportReason = n;
                           buildSheet();
                         });
    y += b->height + 0.012f * H;
  }
  auto hint = engine::newText(group.get(),
                              "Anything to add? (optional, up to " + std::to_string(kMaxReportTextChars) +
                                  " characters)",
                              ix, y, inner, v.font(4), f(0.42 * v.mainFontSize));
  hint->fill = engine::Paint::solid(kWhite);
  y += hint->contentHeight() + 0.008f * H;
  const float fieldH = 0.055f * H;
  auto fieldBox = engine::newRect(group.get(), ix, y, inner, fieldH);
  fieldBox->fill = engine::Paint::solid(kWhite);
  engine::Ref boxRef = fieldBox;
  fw_buttonTouch(
      *fieldBox,
      [boxRef](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        if (auto& field = reportVars().reportField) field->focus(true);
        // Focusing does not rebuild the sheet, so the box is enabled again here to take the next
        // press.
        if (auto b = engine::lockAlive(boxRef)) b->isEnabled = true;
      },
      "Report text");
  platform::TextFieldSpec spec;
  spec.x = ix;
  spec.y = y;
  spec.width = inner;
  spec.height = fieldH;
  spec.fontFile = v.font(2);
  spec.fontSize = 0.6f * fieldH;
  spec.placeholder = "What should it say?";
  reportVars().reportField = game().platform->textFields->create(spec);
  if (!kept.empty()) reportVars().reportField->setText(kept);
  y += fieldH + 0.02f * H;

  // Two halves and the gap fill the inner width: (0.84 W - 0.04 W) / 2 = 0.40 W each, ending at
  // 0.92 W like the reasons above.
  const float half = (inner - 0.04f * W) / 2;
  auto cancel = sheetButton(*group, "Cancel", ix, y, half, f(0.6 * v.mainFontSize), false, "Cancel report", [] {
    closeReportSheet();
  });
  sheetButton(*group, "Send", ix + half + 0.04f * W, y, half, f(0.6 * v.mainFontSize), false, "Send report", send);
  y += cancel->height + 0.02f * H;
  // y is now 0.02 H below the buttons, which becomes the sheet's bottom margin.
  sheet->height = y - top;
}

}  // namespace

// An earlier link is removed first, so at most one is kept. If the question cannot be identified
// no link appears, and the player cannot open a report without an id.
void showReportLink(Node& group) {
  Vars& v = V();
  engine::removeAndForget(reportVars().reportLink_D);
  if (!identifyQuestion()) return;
  const float W = f(v.W), H = f(v.H);
  const float b = 0.15f * W;
  const float buttonsTop = H - b - 0.01f * H;
  auto link = engine::newGroup(&group);
  auto text = engine::newText(link.get(), "Report a problem with this question", 0, 0, 0, v.font(4),
                              f(0.42 * v.mainFontSize));
  text->fill = engine::Paint::solid({0.85f, 0.9f, 1, 1});
  // Placed after measuring: centred, with its lower edge 0.025 H above the button row. For W = 400
  // and H = 800 the row starts at 732 and the text ends at 712.
  text->x = (W - text->contentWidth()) / 2;
  text->y = buttonsTop - text->contentHeight() - 0.025f * H;
  engine::newLine(link.get(), {{text->x, text->y + text->contentHeight()}, {text->x + text->contentWidth(), text->y + text->contentHeight()}},
                  1, {0.85f, 0.9f, 1, 1});
  // The touch area is taller than the text: a finger finds it.
  const float pad = std::max(0.0f, (0.055f * H - text->contentHeight()) / 2);
  // At H = 800 the area is at least 44 high: a text 14 high gets a pad of 15 on both sides.
  auto area = engine::newRect(link.get(), text->x - 0.02f * W, text->y - pad, text->contentWidth() + 0.04f * W,
                              text->contentHeight() + 2 * pad);
  // Nothing is painted here, so hitTestable is set for the area to receive touches all the same.
  area->fill = engine::Paint::nothing();
  area->hitTestable = true;
  fw_buttonTouch(
      *area,
      [](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        playSound(V().s_newselection, 0.5);
        go2(GoTo{1, op("reportSheet", reportSheet)});
      },
      "Report a problem");
  reportVars().reportLink_D = link;
}

void reportSheet() {
  zprint('a', "reportSheet for " + reportVars().reportQuestionId);
  // Reason and text are cleared before the build, because buildSheet carries both over.
  reportVars().reportReason = 0;
  if (reportVars().reportField) reportVars().reportField->setText("");
  buildSheet();
}

void closeReportSheet() {
  removeField();
  engine::removeAndForget(V().G_reportSheet);
  // The link can be used again while the question is up.
  engine::visit(game().stage.root(), [](Node& n) {
    // Finds the touch area by its label, which must stay the same as the one showReportLink passes
    // to fw_buttonTouch.
    if (n.label == "Report a problem" && !n.removed()) n.isEnabled = true;
  });
}

void registerReportSheetOps() {
  // Does nothing when no question screen is up, since the link needs it as its parent.
  registerOp(opWithArgs("showReportLink", [](const Args&) {
    if (auto q = engine::lockAlive(V().G_question)) showReportLink(*q);
  }));
  registerOp(op("reportSheet", reportSheet));
  registerOp(op("closeReportSheet", closeReportSheet));
}

}  // namespace lumora
