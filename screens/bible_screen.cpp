/*
 * Shows the passages that belong to the current question as a scrolling page. The passage number
 * in Vars picks a book and reference, the lookup turns them into lines, and these are laid out
 * under the question and a title. What scrolls sits in an inner group, while the bands and the
 * share button sit in the outer one and stay put. Stepping to another passage changes the number,
 * removes the screen and schedules a complete rebuild, so no state of the old page has to be
 * updated.
 */
#include "screens/bible_screen.h"

#include <algorithm>

#include "app/game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/followup.h"
#include "play/progress.h"
#include "screens/bible.h"
#include "app/effects.h"
#include "app/sound.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double v) { return static_cast<float>(v); }

// Marks that no earlier finger position is known. T_scroll compares with it for equality, so it
// has to be a value that no real touch position takes.
constexpr double kNoPosition = -77777;

// Takes the passage at the current index into V.answerBook, V.answerBookNumber and V.answerVerse.
void takePassage() {
  Vars& v = V();
  // The passage number counts from 1, and anything lower is read as 1: both 0 and 1 give index 0,
  // and 3 gives index 2. An index past the end of either list leaves that field empty.
  const size_t i = static_cast<size_t>(std::max(1, v.currentAnswerVerseNumber) - 1);
  questionVars().answerBook = i < questionVars().bookRefs.size() ? questionVars().bookRefs[i] : "";
  questionVars().answerVerse = i < questionVars().verseRefs.size() ? questionVars().verseRefs[i] : "";
  const auto it = std::find(v.bookNames.begin(), v.bookNames.end(), questionVars().answerBook);
  if (it == v.bookNames.end()) {
    // Without a book number readBibleScreen skips the lookup and shows the title with no verses,
    // instead of the verses of an earlier book.
    questionVars().answerBookNumber.reset();
    zprint('d', "BOOK NAME WRONG - V.answerBook='" + questionVars().answerBook + "'");
  } else {
    // Book numbers count from 1, so a name found at index 42 is book 43.
    questionVars().answerBookNumber = static_cast<int>(it - v.bookNames.begin()) + 1;
  }
}

// The reader's text keeps a margin on both sides, as the question above it does.
constexpr double kMargin = 0.025;

// The table of contents in the monospaced face, shrunk until its widest line fits between the margins.
void layOutContents(Node& content, const std::vector<std::string>& lines, double top) {
  const Vars& v = V();
  double size = v.mainFontSize;
  // Lines are created for real at each trial size because their width is known only then. A try
  // that is too wide is removed and repeated at 95 %, for example 20, 19, 18.05. The limit of
  // sixty tries ends the loop at about 5 % of the first size.
  for (int attempt = 0; attempt < 60; ++attempt) {
    std::vector<NodePtr> made;
    double y = top;
    bool fits = true;
    for (const auto& line : lines) {
      auto t = engine::newText(&content, line, f(kMargin * v.W), f(y), 0, v.font(6), f(size));
      made.push_back(t);
      y += t->contentHeight();
      if (t->contentWidth() > (1 - 2 * kMargin) * v.W) fits = false;
    }
    if (fits) return;
    for (auto& t : made) t->removeSelf();
    size *= 0.95;
  }
}

void L_nextReference() {
  Vars& v = V();
  playSound(v.s_newselection, 0.5);
  engine::removeAndForget(v.G_readBible);
  ++v.currentAnswerVerseNumber;
  // Wraps to the first passage: with three references, 3 goes to 4 and then back to 1.
  if (v.currentAnswerVerseNumber > static_cast<int>(questionVars().verseRefs.size())) v.currentAnswerVerseNumber = 1;
  go2(GoTo{50, op("readBibleScreen", readBibleScreen)});
}

// A 65 % black disc with a picture on it and the turning ring, as the reader's buttons look.
NodePtr discButton(Node& parent, double x, double y, double side, const std::string& picture, Ref& disc, Ref& image) {
  // The circle is placed by its centre and the picture by its corner, hence the half side added
  // here. The returned disc is the node that takes the touch; both nodes are also handed back
  // through the references.
  auto c = engine::newCircle(&parent, f(x + side / 2), f(y + side / 2), f(side / 2));
  c->fill = engine::Paint::solid({0, 0, 0, 1});
  c->alpha = 0.65f;
  image = engine::newImage(&parent, game().resourcePath("images/" + picture), f(x), f(y), f(side), f(side));
  disc = c;
  showRotatingCircles(&parent, c.get());
  return c;
}

}  // namespace

std::string bibleShareText(const std::string& title, const std::vector<std::string>& lines) {
  std::string text = title + " - ";
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  // The limit counts bytes, the three dots included: 425 stay whole, while 426 become 422 + 3 =
  // 425.
  if (text.size() > 425) text = text.substr(0, 422) + "...";
  return text;
}

void readBibleScreen() {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  engine::removeAndForget(v.G_readBible);
  auto screen = engine::newGroup(&game().stage.root());
  screen->y = f(v.FH);
  v.G_readBible = screen;
  auto content = engine::newGroup(screen.get());
  v.G_readBibleContent = content;

  playMusic(v.readBibleMusic, -1, 3000, 2000, true);

  auto question = engine::newText(content.get(), questionVars().question, f(kMargin * W), 0.1f * H,
                                  f((1 - 2 * kMargin) * W), v.font(2),
                                  f(0.85 * v.mainFontSize));

  // Has to run before the title and the lookup, which both read the book and verse it sets.
  takePassage();
  const bool contents = questionVars().answerBook == "Contents";
  const std::string titleText =
      contents ? "Table of Contents" : questionVars().answerBook + " " + questionVars().answerVerse;
  auto title = centredText(content.get(), titleText, v.MW, question->y + question->contentHeight() + 0.03 * v.H, 2,
                           0.7 * v.mainFontSize, {1, 1, 0, 1});

  const std::vector<std::string> lines =
      questionVars().answerBookNumber
          ? loadAndGetBibleVerses(*questionVars().answerBookNumber, questionVars().answerVerse)
          : std::vector<std::string>{};
  const double top = title->y + title->contentHeight() + 0.01 * v.H;
  // The contents are recognised by their heading line. They need the monospaced layout, because
  // wrapped or proportional text would break their columns.
  if (!lines.empty() && lines.front().find(" OT NT") != std::string::npos) {
    layOutContents(*content, lines, top);
  } else {
    double y = top;
    for (const auto& line : lines) {
      auto t = engine::newText(content.get(), line, f(kMargin * W), f(y), f((1 - 2 * kMargin) * W), v.font(4),
                               f(0.9 * v.mainFontSize));
      y += t->contentHeight();
    }
  }
  progressVars().bibleShareText = bibleShareText(titleText, lines);

  if (questionVars().verseRefs.size() > 1) {
    const double d = 0.9 * v.mainFontSize;
    const double y = title->y + title->contentHeight() / 2 - d / 2;
    // Its turning ring is wider than the disc: the ring, not the disc, ends at the margin.
    const double x = v.W - kMargin * v.W - 1.075 * d;
    auto disc = discButton(*content, x, y, d, "continue.png", progressVars().nextRef_C, progressVars().nextRef_B);
    fw_buttonTouch(
        *disc,
        [](TouchEvent& e) {
          if (e.phase == Phase::Ended) L_nextReference();
        },
        "L_nextReference");
  }

  content->onTouch = T_scroll;

  // Opaque bands under the corner icons and behind the buttons at the bottom: the verses scroll beneath them,
  // never through the icons' numbers or under a button.
  const double iconsBottom = v.bottomOfIcons > 0 ? v.bottomOfIcons + 0.005 * v.H : 0;
  if (iconsBottom > 0) {
    auto band = engine::newRect(screen.get(), 0, 0, W, f(iconsBottom));
    band->fill = engine::Paint::solid({0, 0, 0, 1});
  }
  // Must agree with the y of the share button below, which is worked out the same way. With W 320,
  // H 480 and no notch this is 480 - 48 - 4.8 = 427.2, and the band runs from 420 to the lower
  // edge.
  double buttonsTop = v.H - 0.15 * v.W - 0.01 * v.H;
  if (v.notchAddY > 0) buttonsTop -= 0.01 * v.H;
  auto bottomBand = engine::newRect(screen.get(), 0, f(buttonsTop - 0.015 * v.H), W, f(v.H - buttonsTop + 0.015 * v.H));
  bottomBand->fill = engine::Paint::solid({0, 0, 0, 1});

  const std::string facebookId = G().text("facebook_ID");
  if (!contents && G().integer("registration") == 1 && facebookId.size() > 2) {
    const double side = 0.15 * v.W;
    double y = v.H - side - 0.01 * v.H;
    if (v.notchAddY > 0) y -= 0.01 * v.H;
    Ref disc, image;
    auto c = discButton(*screen, v.W - side - 0.01 * v.W, y, side, "fbshareicon.png", disc, image);
    Ref self = c;
    fw_buttonTouch(
        *c,
        [self](TouchEvent& e) {
          if (e.phase != Phase::Ended) return;
          callOp("fbShare", {json{{"phase", "ended"}}});
          // Enabled again so that the passage can be shared more than once from the same screen.
          if (auto b = engine::lockAlive(self)) b->isEnabled = true;
        },
        "L_fbShareVerse");
  }

  groupsIn(1, {{1, "G_readBible", v.G_readBible}});
  groupsOut(2, {{1, "G_question", v.G_question}, {1, "G_progress", v.G_progress}});
  if (auto icons = engine::lockAlive(v.G_icons)) icons->toFront();  // above the band made for them
  v.lastQuestionTriedToReanswer = questionVars().question;

  // The screen may be gone by the time this runs, so the group is looked up again then.
  go2(GoTo{1, op("displayAndManageContinueButton", [] {
             if (auto g = engine::lockAlive(V().G_readBible)) displayAndManageContinueButton("V.G_readBible", *g);
           })});
}

bool T_scroll(TouchEvent& event) {
  Vars& v = V();
  auto content = engine::lockAlive(v.G_readBibleContent);
  if (!content) return false;
  switch (event.phase) {
    case Phase::Began:
      // Forgetting the old position makes the first move only record where the finger is;
      // otherwise the text would jump by the distance from the previous drag.
      v.lastYPos = kNoPosition;
      progressVars().lastButtonY = event.y;
      game().stage.setFocus(content.get(), event.id);
      break;
    case Phase::Ended:
    case Phase::Cancelled:
      v.lastYPos = kNoPosition;
      game().stage.setFocus(nullptr, event.id);
      break;
    case Phase::Moved:
      if (v.lastYPos != kNoPosition) {
        // With H 480 and content 800 high, y has to stay above 336 - 800 = -464 and at most 0.
        // Content 300 high would need a y above 36 and not above 0, so a short passage does not
        // move.
        const double y = content->y + (event.y - v.lastYPos);
        // A move that would overshoot is dropped, not clamped.
        if (y <= 0 && y > 0.7 * v.H - content->contentHeight()) content->y = f(y);
      }
      v.lastYPos = event.y;
      break;
  }
  return true;
}

void registerBibleScreenOps() { registerOp(op("readBibleScreen", readBibleScreen)); }

}  // namespace lumora
