// The screens whose layout depends on the screen's shape, at the three sizes the game is checked at (a phone,
// a tablet, a tall phone with a notch), drawn with the real fonts: no text leaves the screen or runs into
// another, and what must fit on a line or between two things does.

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/bank.h"
#include "play/powerups.h"
#include "play/question.h"
#include "platform/platform.h"
#include "screens/bible_screen.h"
#include "screens/title.h"
#include "support/layout_check.h"
#include "support/test_game.h"
#include "play/economy_vars.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::textLayoutFaults;
using lumora::testing::TestGame;

namespace {

// Builds a fresh game for each screen size, opens one screen in it, moves the test clock until the
// screen has settled and then measures the laid-out nodes. The fixture starts the game on real
// assets and clears the title unless a test asks to keep it. Each test then sets by hand the state
// that earlier screens would have left, calls the screen's function and compares stage bounds with
// the screen's edges or with a neighbour. A sweep for text faults over the whole stage closes
// every pass.
struct Size {
  int w, h;
  float safeTop;
  const char* name;
};
const Size kSizes[] = {{540, 960, 0, "540x960"}, {1536, 2048, 0, "1536x2048"}, {540, 1170, 44, "540x1170 safe top 44"}};

// A registered player's game on the shipped art and fonts, started and on the title screen, which the screens
// under test take away.
struct Screen {
  // The assets and the saved record are put in place before start(), so that the game comes up
  // with them. The 8000 ms then bring it to the title, which is removed unless keepTitle is set,
  // since its texts would otherwise be measured along with the screen under test.
  explicit Screen(const Size& size, bool keepTitle = false) : t(options(size), false) {
    lumora::testing::linkShippedAssets(t.resources().path());
    t.writeGameJson(R"({"registration": 1, "auth_type": "email", "agreeToTerms": "yes", "shownTutorial": 1,
                        "lives": 10, "goldCoins": 50, "numberOfQuestionsAnswered": 4})");
    t.start();
    t.advance(8000);
    if (!keepTitle) engine::removeAndForget(V().G_title);
  }
  // Static because the constructor calls it while t is still being initialised.
  static Options options(const Size& size) {
    Options o;
    o.width = size.w;
    o.height = size.h;
    o.safeTop = size.safeTop;
    return o;
  }
  // Checks the root and the overlay separately, as alerts are drawn in the overlay. ADD_FAILURE
  // does not stop the test, so one run lists every fault at this size.
  void expectNoFaults(const std::string& where) {
    for (const std::string& fault : textLayoutFaults(game().stage.root(), V().W, V().H)) ADD_FAILURE() << where << ": " << fault;
    for (const std::string& fault : textLayoutFaults(game().stage.overlay(), V().W, V().H))
      ADD_FAILURE() << where << ": " << fault;
  }
  TestGame t;
};

}  // namespace

TEST(LayoutBounds, TheTitlesSubtitleStaysOnTheScreenAllAlongItsSway) {
  for (const Size& size : kSizes) {
    Screen s(size, true);
    titleScreen("test");
    s.t.advance(V().transitionTime);  // the first title has gone
    // The steps add to the transition already waited: the first ends 1000 ms after titleScreen(),
    // the second at 3000 ms. If transitionTime were 400, the first step would be 600.
    for (double step : {1000.0 - V().transitionTime, 2000.0}) {  // to 0.1 W right of its place, then 0.12 W left of it
      s.t.advance(step);
      auto subtitle = engine::lockAlive(V().gameSubtitle_D);
      ASSERT_TRUE(subtitle);
      const engine::Rect b = subtitle->stageBounds();
      EXPECT_GE(b.x1, 0) << size.name;
      EXPECT_LE(b.x2, V().W) << size.name;
    }
    s.expectNoFaults(std::string("title ") + size.name);
  }
}

TEST(LayoutBounds, AShortQuestionShowsTheFifthChoiceOnOneLineClearOfThePowerUps) {
  for (const Size& size : kSizes) {
    Screen s(size);
    loadJSONquestionFiles();
    callOp("displayIcons");
    // No wheel is spun here, so its result, the category counters and the heading text are filled
    // in by hand before questionScreen() runs.
    V().spinResult = 6;
    G().set("questionCounterPerCategory", json::array({0, 1, 1, 1, 1, 1}));
    economyVars().spinResultText = "The Gospels #1";
    questionScreen();
    s.t.advance(V().transitionTime + 1400);  // in, and the power-ups' rings turning
    auto showMe = engine::lockAlive(questionVars().answers_D[4]);
    ASSERT_TRUE(showMe);
    EXPECT_EQ(showMe->layout().lines.size(), 1u) << size.name;
    auto pane = engine::lockAlive(questionVars().answerPane_D[4]);
    // y grows downwards, so the pane's lower edge must be strictly less than the top of the
    // power-up row; merely touching it fails.
    EXPECT_LT(pane->stageBounds().y2, powerUpRowTop()) << size.name << ": the last pane runs into the rings";
    s.expectNoFaults(std::string("question ") + size.name);
  }
}

TEST(LayoutBounds, TheReaderKeepsItsVersesAndItsRingInsideTheScreen) {
  for (const Size& size : kSizes) {
    for (const char* second : {"Micah", "Contents"}) {
      Screen s(size);
      callOp("displayIcons");
      questionVars().question = "In which town was Jesus born?";
      questionVars().bookRefs = {"Matthew", second};
      // Books and verses are paired by position: Matthew goes with 1:23-2:6, and the second book
      // with 5:2 for Micah or 1:1 for Contents.
      questionVars().verseRefs = {"1:23-2:6", std::string(second) == "Contents" ? "1:1" : "5:2"};
      V().currentAnswerVerseNumber = std::string(second) == "Contents" ? 2 : 1;
      V().thisAnswerRight = "no";
      readBibleScreen();
      s.t.advance(V().transitionTime + 100);
      const std::string where = std::string("reader ") + second + " " + size.name;
      engine::visit(*engine::lockAlive(V().G_readBibleContent), [&](engine::Node& n) {
        if (n.kind() != engine::Kind::Text || n.text().empty()) return;
        const engine::Rect b = n.stageBounds();
        // Verses must keep a margin of 2% of the width on both sides, stricter than the general
        // sweep for text leaving the screen: with W at 540, text has to lie between 10.8 and
        // 529.2.
        EXPECT_GE(b.x1, 0.02 * V().W) << where << ": '" << n.text() << "' touches the left edge";
        EXPECT_LE(b.x2, 0.98 * V().W) << where << ": '" << n.text() << "' touches the right edge";
      });
      // The next-reference button's turning ring is whole.
      engine::visit(*engine::lockAlive(V().G_readBibleContent), [&](engine::Node& n) {
        if (n.kind() == engine::Kind::Image && n.imagePath.find("whitecircles") != std::string::npos)
          EXPECT_LE(n.stageBounds().x2, V().W) << where;
      });
      s.expectNoFaults(where);
    }
  }
}

TEST(LayoutBounds, AnAlertsTwoButtonsStandSideBySideOnlyWhenTheirLabelsFit) {
  for (const Size& size : kSizes) {
    Screen s(size);
    for (const auto& buttons : {std::vector<std::string>{"Start Over", "Restore My Game"},
                                std::vector<std::string>{"Yes, I'm sure", "No"}}) {
      // The callback is empty because no button is tapped; only the layout of the open alert
      // matters.
      game().platform->alerts->show({"Restore", "Restore your game from the server?", buttons},
                                    [](const platform::AlertResult&) {});
      engine::Node& overlay = game().stage.overlay();
      for (const std::string& label : buttons) {
        engine::Node* button = nullptr;
        engine::Node* text = nullptr;
        // One walk finds both nodes: the button by its label field, the caption by its displayed
        // text. Removed nodes are skipped so that leftovers of an alert already dismissed cannot
        // match.
        engine::visit(overlay, [&](engine::Node& n) {
          if (n.removed()) return;
          if (n.label == label) button = &n;
          if (n.kind() == engine::Kind::Text && n.text() == label) text = &n;
        });
        ASSERT_TRUE(button && text) << label;
        EXPECT_EQ(text->layout().lines.size(), 1u) << size.name << ": '" << label << "' wraps";
        const engine::Rect t = text->stageBounds(), b = button->stageBounds();
        EXPECT_TRUE(t.x1 >= b.x1 && t.x2 <= b.x2 && t.y1 >= b.y1 && t.y2 <= b.y2)
            << size.name << ": '" << label << "' hangs out of its button";
      }
      s.expectNoFaults(std::string("alert ") + size.name);
      // Both label pairs share one game, so this alert has to go before the next is shown and
      // measured.
      game().platform->alerts->dismissAll();
    }
  }
}
