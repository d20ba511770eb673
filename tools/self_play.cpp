/*
 * Plays the game without a person, runs the question tools at start-up and brings a game close to
 * its end. The selfPlay functions schedule a press on the game loop; when it is due, it waits for
 * screen transitions to end and then hands a touch to the button's own handler. All of this is
 * steered by one process-wide set of switches, in which testAllQuestionsByPlayingThem is both the
 * on switch and the memory of whether the next answer is to be right. Delayed steps check that
 * switch again when they run, so clearing it also stops what is already scheduled.
 */
#include "tools/self_play.h"

#include <algorithm>
#include <functional>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/tool_hooks.h"
#include "online/wire.h"
#include "play/bank.h"
#include "tools/questions.h"
#include "tools/selftest.h"
#include "play/question_vars.h"

namespace lumora {

void setUpGameToTestFinish(int questionsLeft) {
  G().set("certsEarned", "NNNNNN");
  G().erase("reportDateCertEarnedToThisField");
  // This is a copy, so the changes below count only once it is set back into G.
  json counters = G()["questionCounterPerCategory"];
  if (!counters.is_array()) counters = json::array({0, 1, 1, 1, 1, 1});
  while (counters.size() < 6) counters.push_back(1);
  const auto& bank = V().questions;
  int answered = 0;
  // Slots count from 1 while the arrays start at 0, hence slot - 1. Slot 1 is passed over and
  // keeps its counter.
  for (size_t slot = 2; slot <= 6; ++slot) {
    const int c = slot <= bank.size() && bank[slot - 1] ? static_cast<int>(bank[slot - 1]->size()) : 0;
    // A category smaller than what is to be left starts from its first question.
    const int asked = std::max(0, c - questionsLeft);
    // The counter is one past the questions counted as answered: with 100 questions and 1 to be
    // left, asked is 99 and the counter 100. A slot without loaded questions gets counter 1 and
    // adds nothing to the answered total.
    counters[slot - 1] = asked + 1;
    answered += asked;
  }
  G().set("questionCounterPerCategory", counters);
  G().set("numberOfQuestionsAnswered", answered);
  G().set("newCertToCelebrateA", json::array());
  G().set("newCertToCelebrateB", json::array());
  G().erase("sentDBfinishedData");
  G().erase("doTheseParamsAfterFinishedData");
  saveGame();
  zprint('a', "setUpGameToTestFinish: " + std::to_string(questionsLeft) + " questions left per category, " +
                  std::to_string(answered) + " answered");
}

void registerSelfPlayOps() {
  registerOp(opWithArgs("setUpGameToTestFinish", [](const Args& a) {
    // Without a numeric first argument, one question is left per category.
    setUpGameToTestFinish(!a.empty() && a[0].is_number() ? a[0].get<int>() : 1);
  }));
  // The hooks are set in every build; with the developer switches compiled out, both simply answer
  // false.
  toolHooks().selfPlaying = [] { return selfPlaying(); };
  toolHooks().suppressDatabaseCommand = [](const json& params) { return databaseCommandSuppressed(params); };
}

#if LUMORA_DEVELOPER_SWITCHES

namespace {

constexpr int kSelfPlayFinger = 77;  // a touch id of its own, so that a person's finger is never taken over
constexpr double kRetryMs = 100;     // how often a press waits for a screen transition to end

bool transitionRunning() { return V().transitionInStatus || V().transitionOutStatus; }

// A whole touch on the button's centre, handed to the button itself (whatever lies over it).
void pressNow(engine::Node& button) {
  if (!button.onTouch || !button.isEnabled || button.removed()) return;
  // The handler may remove the button from its screen; this reference keeps the node alive until
  // the function returns.
  const engine::NodePtr keep = button.shared_from_this();
  const engine::Rect b = button.stageBounds();
  engine::TouchEvent e;
  e.id = kSelfPlayFinger;
  e.x = e.xStart = (b.x1 + b.x2) / 2;
  e.y = e.yStart = (b.y1 + b.y2) / 2;
  e.target = &button;
  // The handler is called through a copy, because it may replace or clear button.onTouch while it
  // is still running.
  const engine::TouchHandler handler = button.onTouch;
  handler(e);
  // If the first touch already removed the button or its handler, there is nothing left to receive
  // the end of the touch.
  if (button.removed() || !button.onTouch) return;
  e.phase = engine::Phase::Ended;
  button.onTouch(e);
}

// Runs press on the button once no transition runs, as long as the game plays itself and the button exists.
void whenReady(const engine::Ref& ref, const std::function<void(engine::Node&)>& press) {
  // Checked on every retry, not just at the first call, since the switch may be cleared or the
  // button may go while a transition runs.
  if (!selfPlaying()) return;
  auto button = engine::lockAlive(ref);
  if (!button || button->removed()) return;
  if (transitionRunning()) {
    game().loop.after(kRetryMs, [ref, press] { whenReady(ref, press); }, ref);
    return;
  }
  press(*button);
}

void later(engine::Node& button, double ms, std::function<void(engine::Node&)> press) {
  if (!selfPlaying()) return;
  // The timer keeps a Ref and not the plain reference, which could dangle by the time the delay is
  // over; whenReady looks the button up again.
  const engine::Ref ref = button.shared_from_this();
  game().loop.after(ms, [ref, press] { whenReady(ref, press); }, ref);
}

// Continuing past a try-again offer asks first; the game that plays itself is sure.
void confirmContinue() {
  if (!selfPlaying()) return;
  platform::Alerts& alerts = *game().platform->alerts;
  const auto shown = alerts.onDisplay();
  // Only the last alert on display is considered, and its title must match exactly; any other
  // alert is left alone.
  if (!shown.empty() && shown.back().title == "Continue?") alerts.press(1);
}

void answerNow() {
  if (!selfPlaying()) return;
  Vars& v = V();
  if (transitionRunning()) {
    game().loop.after(kRetryMs, answerNow, v.G_question);
    return;
  }
  const int right = questionVars().correctAnswer;
  // Without a valid right answer nothing is pressed, and the turn stays as it was.
  if (right < 1 || right > 4) return;
  // A reference into the switches, so that assigning to it below sets the turn for the next
  // question.
  int& turn = developerSwitches().testAllQuestionsByPlayingThem;
  const bool answerRight = turn == 1;
  // The wrong choice is the next position, wrapping round: 1 gives 2, and 4 gives 4 % 4 + 1 = 1.
  // It can therefore never be the right one.
  const int position = answerRight ? right : right % 4 + 1;
  // Switched before the press, so that code run by the touch handler already finds the next turn.
  // It only changes between 1 and 2, never to 0, which would end the self-play.
  turn = answerRight ? 2 : 1;
  zprint('a', "the game plays itself: answer " + std::to_string(position) + (answerRight ? " (right)" : " (wrong)"));
  if (auto pane = engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(position - 1)])) pressNow(*pane);
}

}  // namespace

DeveloperSwitches& developerSwitches() {
  static DeveloperSwitches switches;
  return switches;
}

bool setDeveloperSwitch(const std::string& setting, std::string& error) {
  const size_t eq = setting.find('=');
  // Without "=", eq is npos and substr returns the whole setting. "NAME" and "NAME=" thus mean the
  // same, an empty value, which switches on.
  const std::string name = setting.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : setting.substr(eq + 1);
  DeveloperSwitches& s = developerSwitches();
  // A value that is not understood leaves the field unchanged and returns false.
  auto flag = [&](bool& field) {
    if (value.empty() || value == "1" || value == "on") field = true;
    else if (value == "0" || value == "off") field = false;
    else return false;
    return true;
  };
  bool ok = false;
  if (name == "saveQuestions") {
    ok = flag(s.saveQuestions);
  } else if (name == "testAllQuestionsAutomatically") {
    ok = flag(s.testAllQuestionsAutomatically);
  } else if (name == "increaseGoldAndLives") {
    ok = flag(s.increaseGoldAndLives);
  } else if (name == "testAllQuestionsByPlayingThem") {
    // This switch takes numbers only, not "on" or "off", because the value also picks the first
    // turn. The check leaves stoi nothing but a single digit to convert.
    ok = value.empty() || value == "1" || value == "2" || value == "0";
    if (ok) s.testAllQuestionsByPlayingThem = value.empty() ? 1 : std::stoi(value);
  } else {
    error = "unknown developer switch " + name +
            " (saveQuestions, testAllQuestionsAutomatically, testAllQuestionsByPlayingThem, increaseGoldAndLives)";
    return false;
  }
  if (!ok) error = "bad value for the developer switch " + name + ": " + value;
  return ok;
}

bool selfPlaying() { return developerSwitches().testAllQuestionsByPlayingThem != 0; }

// The converter wins when both tool switches are set. True means that a tool ran, not that it
// succeeded, as neither result is looked at.
bool runDeveloperToolAtStartUp() {
  const DeveloperSwitches& s = developerSwitches();
  if (s.saveQuestions) {
    convertExcelExportedTabDelimitedTriviaQuestionsToSeveralCategoryJSONfiles(V().gameQuestionsTextFilename);
    return true;
  }
  if (s.testAllQuestionsAutomatically) {
    // The questions must be loaded first, since the self-test reads them from V.
    loadJSONquestionFiles();
    testAllQuestionAnswers();
    return true;
  }
  return false;
}

void selfPlayStartUp() {
  if (!selfPlaying()) return;
  zprint('a', "the game plays itself");
  if (!developerSwitches().increaseGoldAndLives) return;
  // These amounts replace those of the current game and are saved with it.
  G().set("goldCoins", 50000);
  G().set("lives", 2000);
  saveGame();
}

bool databaseCommandSuppressed(const json& params) {
  const DeveloperSwitches& s = developerSwitches();
  // Self-play alone does not suppress commands; only the two switches that run a tool instead of
  // the game do.
  if (!s.saveQuestions && !s.testAllQuestionsAutomatically) return false;
  const std::string name = params.is_object() ? params.value("command", std::string()) : std::string();
  zprint('Q', "a developer switch suppresses the database command " + name);
  return true;
}

void selfPlayPress(engine::Node& button, double ms) { later(button, ms, pressNow); }

void selfPlayContinue(const std::string& label, engine::Node& button) {
  if (!selfPlaying() || label == "V.G_intro") return;
  Vars& v = V();
  // If the reader button no longer exists, control falls through to the ordinary continue press
  // below.
  if (label == "V.G_question" && v.thisAnswerRight.value_or("") == "no" && developerSwitches().increaseGoldAndLives)
    if (auto reader = engine::lockAlive(v.hilightTryAgain_D)) {
      selfPlayPress(*reader);
      return;
    }
  later(button, label == "V.G_progress" ? 3000 : 1000, [](engine::Node& b) {
    pressNow(b);
    // The question whether to continue can appear only after the press, so it is looked for one
    // second later.
    game().loop.after(1000, confirmContinue);
  });
}

void selfPlayCheckQuestionText(const engine::Node& text) {
  if (!selfPlaying() || (text.contentHeight() > 0 && wire::validUtf8(text.text()))) return;
  DeveloperSwitches& s = developerSwitches();
  // Clearing the switch lets presses and answers already scheduled end without effect, so the game
  // stays at this question.
  s.testAllQuestionsByPlayingThem = 0;
  s.increaseGoldAndLives = false;
  const std::string rule(60, '=');
  logLine(rule);
  logLine("THIS IS WHERE WE ARE STUCK!");
  logLine(rule);
  logLine("=== TEXT=|||" + text.text() + "|||");
  showBytesInString(text.text());
}

void selfPlayAnswer() {
  if (!selfPlaying()) return;
  game().loop.after(1000, answerNow, V().G_question);
}

#endif

}  // namespace lumora
