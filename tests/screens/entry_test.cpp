/*
 * Takes a new player through the first screens, from the age selection and the adult check to the
 * disclaimer and the intro, on a clock moved by hand. The saved record given at start-up picks the
 * first screen: an empty one leads to the age selection, one with an age range to the disclaimer.
 * Reached records calls to the named operations, so it is created before the press it watches. The
 * two font tests work back from the final size to the number of shrinking steps.
 */
#include "screens/entry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/game.h"
#include "screens/hub_support.h"

using namespace lumora;
using namespace lumora::testing;

namespace {

// A new player: start-up shows the age selection at 2002 ms; it is in by 2652 ms.
void ageSelectionUp(TestGame& t) {
  // An empty record makes a new player. If the check below fails, only this helper returns and the
  // calling test goes on.
  startWith(t, "{}");
  t.advance(3000);
  ASSERT_TRUE(displayed(V().G_ageSelection));
}

// Each character is the name of one key button; "<" takes the last digit back.
void typeKeys(TestGame& t, const std::string& keys) {
  for (char k : keys) ASSERT_TRUE(pressButton(t, std::string("key ") + k)) << k;
}

// The text ends in "_" while a digit can still be typed or a new entry begun, so an empty entry
// reads "_".
std::string entryShown() { return engine::lockAlive(V().adultCheckEntry_D)->text(); }

// How many 5 % steps took size down from start; -1 when it is not such a step.
int stepsOf(double start, double size, double factor) {
  // Solves size = start * factor^k for k. With factor 0.95, a size of 0.9025 * start gives 2,
  // while 0.97 * start gives about 0.59 and so -1. The tolerance takes up rounding in the repeated
  // multiplication.
  const double k = std::log(size / start) / std::log(factor);
  return std::fabs(k - std::round(k)) < 1e-6 ? static_cast<int>(std::round(k)) : -1;
}

}  // namespace

TEST(AgeSelection, OlderPlayersGoStraightToTheDisclaimer) {
  struct Case {
    const char* button;
    const char* range;
  } cases[] = {{"Age 13-16", "13to16"}, {"Age 17-18", "17to18"}, {"Age 19+", "19plus"}};
  for (const auto& c : cases) {
    TestGame t;
    ageSelectionUp(t);
    Reached r{"disclaimerScreen"};
    ASSERT_TRUE(pressButton(t, c.button));
    EXPECT_EQ(G().text("ageRangeGiven"), c.range);
    EXPECT_NE(t.savedGame().find(c.range), std::string::npos) << "saved at once";
    EXPECT_TRUE(textsContaining(game().stage.root(), "adult permission").empty()) << "no adult check";
    // 249 + 1 pins the delay: the disclaimer is called 250 ms after the press.
    t.advance(249);
    EXPECT_TRUE(r.calls->empty());
    t.advance(1);
    EXPECT_TRUE(r.has(std::string("disclaimerScreen ") + c.range));
  }
}

TEST(AdultCheck, TheEntryAcceptsOnlyTheDifference) {
  for (const char* button : {"Age 3-6", "Age 7-12"}) {
    TestGame t;
    ageSelectionUp(t);
    Reached r{"disclaimerScreen"};
    ASSERT_TRUE(pressButton(t, button));
    // For the two youngest ranges the choice is stored only once the sum is solved.
    EXPECT_FALSE(G().has("ageRangeGiven")) << "held back";
    EXPECT_EQ(findButton("Age 19+"), nullptr) << "the choices make way for the check";
    ASSERT_EQ(textsContaining(game().stage.root(), " - ").size(), 1u);
    const std::string answer = V().adultCheckAnswer;
    // The range checked below, 12 to 43, always has two digits, which the wrong entry built
    // further down relies on.
    ASSERT_EQ(answer.size(), 2u);
    const int a = std::stoi(answer);
    EXPECT_GE(a, 12);
    EXPECT_LE(a, 43);
    EXPECT_EQ(entryShown(), "_");

    // Changes the first digit and keeps the second, so the entry has the right length but never
    // the right value: 27 becomes 37.
    const std::string wrong = std::string(1, answer[0] == '9' ? '1' : static_cast<char>(answer[0] + 1)) + answer[1];
    typeKeys(t, wrong);
    EXPECT_EQ(entryShown(), wrong + "_") << "a wrong entry stays shown";
    // Two digits fill the entry, so the third does not append; it replaces the wrong number.
    typeKeys(t, answer.substr(0, 1));
    EXPECT_EQ(entryShown(), answer.substr(0, 1) + "_") << "the next digit starts a new entry";
    typeKeys(t, "<");
    EXPECT_EQ(entryShown(), "_");
    // Longer than the 250 ms a right answer takes to lead on, so a late call would show up here.
    t.advance(300);
    EXPECT_TRUE(r.calls->empty()) << "a wrong answer is never reported";
    EXPECT_FALSE(G().has("ageRangeGiven"));

    // The "<" above emptied the entry, so these two digits form a complete answer.
    typeKeys(t, answer);
    const std::string range = std::string(button) == "Age 3-6" ? "3to6" : "7to12";
    EXPECT_EQ(G().text("ageRangeGiven"), range);
    // Unlike the older ranges, this one is in the game's variables but not yet in the saved
    // record.
    EXPECT_EQ(t.savedGame().find("ageRangeGiven"), std::string::npos)
        << "written with the next save only";
    t.advance(250);
    EXPECT_TRUE(r.has("disclaimerScreen " + range));
  }
}

TEST(AdultCheck, TheSumIsLogged) {
  TestGame t;
  ageSelectionUp(t);
  ASSERT_TRUE(pressButton(t, "Age 3-6"));
  const auto texts = textsContaining(game().stage.root(), " - ");
  ASSERT_EQ(texts.size(), 1u);
  int a = 0, b = 0;
  // Reads both numbers back from the text on screen, so the log line and the stored answer are
  // checked against what the player sees.
  ASSERT_EQ(std::sscanf(texts[0]->text().c_str(), "What is %d - %d", &a, &b), 2);
  EXPECT_TRUE(t.logged("adult check: " + std::to_string(a) + " - " + std::to_string(b)));
  EXPECT_EQ(V().adultCheckAnswer, std::to_string(a - b));
  EXPECT_GE(b, 7);
  EXPECT_LE(b, 9);
}

TEST(Disclaimer, TheTermsShrinkUntilTheyFit) {
  // The large screen holds the terms at the starting size, the small one needs at least one step.
  const SizeCase cases[] = {{2000, 1000, false}, {200, 400, true}};
  for (const auto& c : cases) {
    TestGame t(ofSize(c.w, c.h));
    startWith(t, R"({"ageRangeGiven":"19plus"})");
    t.advance(3000);
    ASSERT_TRUE(displayed(V().G_disclaimer));
    const double start = 1.35 * V().mainFontSize;
    const int steps = stepsOf(start, V().disclaimerFontSize, 0.95);
    // Also fails on -1, a size that whole steps of 5 % cannot reach.
    EXPECT_GE(steps, 0) << "steps of 5 %";
    EXPECT_EQ(steps > 0, c.shrinks) << c.w << "x" << c.h;
    const auto links = textsContaining(game().stage.root(), "and Privacy Policy");
    ASSERT_EQ(links.size(), 2u) << "the text and the link, once each";
    EXPECT_LT(links[1]->stageBounds().y2, 0.885f * static_cast<float>(V().H));
  }
}

TEST(Disclaimer, AcceptLeadsToTheIntro) {
  TestGame t;
  startWith(t, R"({"ageRangeGiven":"17to18"})");
  t.advance(3000);
  Reached r{"gameIntro", "reportPage", "gotoURL"};
  // Opening the terms leaves the disclaimer up, so Accept can still be pressed afterwards.
  ASSERT_TRUE(pressButton(t, "Terms link"));
  t.advance(1);
  EXPECT_TRUE(r.has("gotoURL"));
  EXPECT_EQ(V().gotoURL, game().settings.aboutPage);
  ASSERT_TRUE(pressButton(t, "Accept"));
  EXPECT_EQ(G().text("agreeToTerms"), "yes");
  EXPECT_NE(t.savedGame().find("\"agreeToTerms\":\"yes\""), std::string::npos);
  EXPECT_TRUE(r.has("reportPage 4"));
  EXPECT_FALSE(displayed(V().G_disclaimer));
  // The report goes out during the press itself; the intro follows 1 ms later.
  t.advance(1);
  EXPECT_TRUE(r.has("gameIntro"));
}

TEST(Intro, LightningThunderThenTheVerse) {
  TestGame t;
  startWith(t, R"({"ageRangeGiven":"19plus"})");
  t.advance(3000);
  Reached r{"reportPage"};
  // Drops the sounds of start-up, so the counts below belong to the intro alone.
  t.mixer().calls.clear();
  const double t0 = game().loop.now();
  gameIntro();
  EXPECT_TRUE(r.has("reportPage 2"));
  EXPECT_TRUE(V().transitionInStatus);
  auto intro = engine::lockAlive(V().G_intro);
  ASSERT_TRUE(intro);
  EXPECT_FLOAT_EQ(intro->alpha, 0);
  // Searches the tree anew at each call, because the picture is there for only 100 ms.
  auto lightningShown = [] {
    bool found = false;
    engine::visit(game().stage.root(), [&](engine::Node& n) {
      if (!n.removed() && n.imagePath.find("lightning.png") != std::string::npos) found = true;
    });
    return found;
  };
  auto thunders = [&t] {
    size_t n = 0;
    for (const auto& c : t.mixer().callsOf("play")) n += c.sound == "thunder2.mp3" ? 1 : 0;
    return n;
  };
  // Counted from gameIntro: lightning at 1000 ms, gone with the thunder at 1100, fade from 2100,
  // buttons and music at 3000. The steps 999 + 1 + 100 + 1000 + 899 + 1 add up to that 3000.
  t.advance(999);
  EXPECT_FALSE(lightningShown());
  t.advance(1);
  EXPECT_TRUE(lightningShown());
  EXPECT_EQ(thunders(), 0u);
  t.advance(100);
  EXPECT_FALSE(lightningShown());
  EXPECT_EQ(thunders(), 1u);
  t.advance(1000);  // 2100 ms: the fade begins
  EXPECT_FLOAT_EQ(intro->alpha, 0);
  t.advance(899);
  EXPECT_TRUE(V().transitionInStatus) << "no button reacts while the intro builds up";
  EXPECT_FALSE(displayed(V().G_continue));
  t.advance(1);  // 3000 ms
  EXPECT_DOUBLE_EQ(game().loop.now() - t0, 3000);
  EXPECT_FALSE(V().transitionInStatus);
  EXPECT_TRUE(displayed(V().G_continue));
  const auto music = t.mixer().callsOf("music");
  ASSERT_FALSE(music.empty());
  EXPECT_EQ(music.back().sound, "neverforget.mp3");
  EXPECT_EQ(music.back().fadeMs, 3000);
  // At 3100 ms, 1000 ms after the fade began, the intro is fully opaque.
  t.advance(100);
  EXPECT_FLOAT_EQ(intro->alpha, 1);
  EXPECT_FALSE(displayed(V().close_D)) << "the intro has no close button";
}

TEST(Intro, TheVerseShrinksOnASmallScreen) {
  const SizeCase cases[] = {{2000, 1000, false}, {540, 960, true}};
  for (const auto& c : cases) {
    TestGame t(ofSize(c.w, c.h));
    t.start();
    // No time passes after this call: the font size is settled before gameIntro returns.
    gameIntro();
    const double start = 1.25 * V().mainFontSize;
    const int steps = stepsOf(start, V().introVerseFontSize, 0.95);
    EXPECT_GE(steps, 0);
    EXPECT_EQ(steps > 0, c.shrinks) << c.w << "x" << c.h;
    const auto refs = textsContaining(game().stage.root(), "Hebrews 4:12 (WEB)");
    ASSERT_EQ(refs.size(), 1u);
    const engine::Rect b = refs[0]->stageBounds();
    // The reference must end above 85 % of the height and, below, within the screen's width.
    EXPECT_LT(b.y2, 0.85f * static_cast<float>(V().H));
    EXPECT_LE(b.x2, static_cast<float>(V().W));
  }
}
