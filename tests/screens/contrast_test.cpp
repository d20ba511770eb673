// The contrast of every text the screens draw on a pane of their own, measured on the colours actually used:
// each text is paired with the topmost opaque shape under its centre, and the pair must reach 4.5 : 1, or 3 : 1
// for large text by default; with high contrast every text must reach 4.5 : 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "app/game.h"
#include "app/preferences.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/question_fixture.h"
#include "play/question_vars.h"
#include "screens/settings.h"
#include "screens/title.h"

using namespace lumora;
using lumora::testing::QuestionGame;

namespace {

struct Pairing {
  std::string text;
  double ratio = 0;
  bool large = false;
};

bool isShape(const engine::Node& n) {
  return n.kind() == engine::Kind::Rect || n.kind() == engine::Kind::RoundedRect || n.kind() == engine::Kind::Circle;
}

// Every visible text that sits on an opaque shape, with the contrast against that shape. Texts over pictures, or
// over nothing but the background, have no pane to measure and are left out.
std::vector<Pairing> pairings() {
  std::vector<engine::Node*> order;
  for (engine::Node* root : {&game().stage.root(), &game().stage.overlay()})
    engine::visit(*root, [&](engine::Node& n) {
      if (!n.removed() && n.worldVisible() && n.worldAlpha() > 0.05f) order.push_back(&n);
    });
  const float W = static_cast<float>(V().W);
  std::vector<Pairing> out;
  for (size_t i = 0; i < order.size(); ++i) {
    engine::Node& t = *order[i];
    if (t.kind() != engine::Kind::Text || t.text().empty() || t.worldAlpha() < 0.9f) continue;
    const engine::Rect b = t.stageBounds();
    if (b.width() <= 0 || b.height() <= 0) continue;
    const float cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
    for (size_t j = i; j-- > 0;) {
      engine::Node& s = *order[j];
      if (!s.stageBounds().contains(cx, cy)) continue;
      if (s.kind() == engine::Kind::Image) break;  // a picture behind: nothing to measure
      if (!isShape(s) || s.fill.none || s.fill.top.a * s.worldAlpha() < 0.9f) continue;
      // WCAG large text: 18 pt, 24 CSS px on a phone 360 CSS px wide.
      out.push_back({t.text(), contrastRatio(t.fill.top, s.fill.top), t.drawnFontSize() >= W * 24 / 360});
      break;
    }
  }
  return out;
}

// With LUMORA_CONTRAST_LIST set, every pairing measured, lowest first, for the record.
void list(std::vector<Pairing> all, const char* name) {
  if (!std::getenv("LUMORA_CONTRAST_LIST")) return;
  std::sort(all.begin(), all.end(), [](const Pairing& a, const Pairing& b) { return a.ratio < b.ratio; });
  std::set<std::string> shown;
  for (const Pairing& p : all)
    if (shown.insert(p.text).second)
      std::printf("%s %6.2f %s \"%s\"\n", name, p.ratio, p.large ? "large " : "normal", p.text.substr(0, 40).c_str());
}

// The texts below their limit, one line each.
std::string faults(const std::vector<Pairing>& all, bool high) {
  std::ostringstream out;
  for (const Pairing& p : all) {
    const double limit = high || !p.large ? 4.5 : 3.0;
    if (p.ratio + 1e-9 < limit) out << "\"" << p.text << "\" " << p.ratio << " : 1 (needs " << limit << ")\n";
  }
  return out.str();
}

void measure(std::vector<Pairing>& all) {
  auto p = pairings();
  all.insert(all.end(), p.begin(), p.end());
}

// The screens with panes under their texts: the title, the settings, a question, its answers right and wrong with
// the read-answer button, the store menu for gold and the pause veil.
std::vector<Pairing> everyScreen(bool high) {
  std::vector<Pairing> all;
  QuestionGame q;
  G().set("highContrast", high ? 1 : 0);
  applyPreferences();
  titleScreen("test");
  q.t.advance(1500);
  measure(all);
  settingsScreen();
  q.t.advance(1500);
  measure(all);
  engine::removeAndForget(V().G_settings);
  q.ask();
  measure(all);
  q.tapPane(questionVars().correctAnswer);
  q.t.advance(600);
  measure(all);
  q.ask(3);
  q.tapPane(q.wrongPosition());
  q.t.advance(600);
  measure(all);
  callOp("getMoreLivesAndGold", {"Gold", 1});
  q.t.advance(800);
  measure(all);
  engine::removeAndForget(V().G_message);
  pauseGame("Restoring Game...");
  measure(all);
  // An alert box over the game, with its buttons and a text field of a sign-in sheet.
  game().platform->alerts->show({"A Question", "Is this box readable?", {"Okay", "Not Now"}, {{"Name", ""}}},
                                nullptr);
  q.t.advance(10);
  measure(all);
  return all;
}

}  // namespace

TEST(Contrast, ColoursOfTheGameMeetTheirLimits) {
  // The colours themselves: white and yellow on the pane fills of both settings, and the store menu's yellow.
  const engine::Color white{1, 1, 1, 1}, yellow{1, 1, 0, 1};
  EXPECT_NEAR(contrastRatio(white, {0.44f, 0.66f, 1, 1}), 2.4, 0.05) << "the old light blue, the fault mended";
  for (bool high : {false, true}) {
    EXPECT_GE(contrastRatio(white, lightPaneFill(high)), 4.5) << high;
    EXPECT_GE(contrastRatio(yellow, lightPaneFill(high)), 4.5) << high;
  }
  EXPECT_GE(contrastRatio(white, lightPaneFill(true)), 10.0);
  EXPECT_DOUBLE_EQ(contrastRatio(white, {0, 0, 0, 1}), 21.0);
}

TEST(Contrast, EveryTextOnAPaneByDefault) {
  const auto all = everyScreen(false);
  std::set<std::string> seen;
  for (const auto& p : all) seen.insert(p.text);
  for (const char* text :
       {"Done", "Settings", "Show me, I don't know", "Read Answer in Bible", "Text size", "Okay", "Is this box"})
    EXPECT_TRUE(seen.count(text) || std::any_of(seen.begin(), seen.end(), [&](const std::string& s) {
                  return s.find(text) != std::string::npos;
                }))
        << "measured: " << text;
  EXPECT_GT(all.size(), 30u);
  list(all, "default");
  EXPECT_EQ(faults(all, false), "");
}

TEST(Contrast, EveryTextOnAPaneWithHighContrast) {
  const auto all = everyScreen(true);
  EXPECT_GT(all.size(), 30u);
  list(all, "high");
  EXPECT_EQ(faults(all, true), "");
}
