/*
 * Runs one quiz question from its set-up to the booking of its answer. questionScreen finds the
 * question through the spun category and that category's counter, builds texts, panes and meter,
 * and hands L_next over to start countDownTick, which re-arms itself until an answer or the end of
 * the time. L_questionAnswered and timeOut both pass through countAnswer, readAnswerOffer and
 * afterAnswerBookkeeping in that order, because the later ones read what the earlier ones set. A
 * right answer also lets scoreCountDownStep turn the remaining countdown into points. Both
 * count-downs work on the same questionVars().countDown, so a new showing stops them first.
 */
#include "play/question.h"

#include <algorithm>
#include <cmath>

#include "app/preferences.h"
#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/followup.h"
#include "play/powerups.h"
#include "screens/fireworks.h"
#include "app/sound.h"
#include "tools/self_play.h"
#include "play/economy_vars.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

constexpr double kTick = 18;       // ms between countdown ticks
// At a speed of 1, a countdown of 1000 units takes 1539 ticks of 18 ms, a little under 28 seconds.
constexpr double kTickStep = 0.65;  // countdown units per tick
constexpr double kScoreStep = 14;   // ms between steps of the score count-down

const char* const kShowMe = "Show me, I don't know";

json updateCommand(const std::string& command) { return json::array({json{{"command", command}}}); }

// The delay lets a caller put commands in order: the end of the game sends one at 1000 and the
// next at 2000.
void sendToServer(const std::string& command, double delay = 1) {
  go2(GoTo{delay, namedOp("accessDB"), updateCommand(command)});
}

// Entry s (1-based) of a list in G, as a number.
int listEntry(const std::string& field, int s) {
  const json& list = G()[field];
  // A missing list, an index outside it or an entry that is no number gives 0, which
  // questionScreen treats as "no question", since questions count from 1.
  if (!list.is_array() || s < 1 || s > static_cast<int>(list.size()) || !list[static_cast<size_t>(s - 1)].is_number())
    return 0;
  return intOf(list[static_cast<size_t>(s - 1)]);
}

// Changes a copy and stores the whole list again through G().set. An index outside the list
// changes nothing.
void addToListEntry(const std::string& field, int s, int amount) {
  json list = G()[field];
  if (!list.is_array() || s < 1 || s > static_cast<int>(list.size())) return;
  list[static_cast<size_t>(s - 1)] = intOf(list[static_cast<size_t>(s - 1)]) + amount;
  G().set(field, list);
}

void addToCount(const std::string& field, int amount) { G().set(field, G().integer(field) + amount); }

// The set in the slot the wheel stopped on, or null for an empty or impossible slot. A negative
// spinResult becomes a huge size_t and fails the upper bound. The pointer leads into V's own list,
// so it must not be kept beyond a change of that list.
const QuestionSet* spunSet() {
  const Vars& v = V();
  const size_t slot = static_cast<size_t>(v.spinResult);
  if (slot < 1 || slot > v.questions.size() || !v.questions[slot - 1]) return nullptr;
  return &*v.questions[slot - 1];
}

// Entry n, counted from 1, or an empty string when n is outside the list. The result is a
// reference into the list, so the list has to outlive it.
const std::string& element(const std::vector<std::string>& list, int n) {
  static const std::string none;
  return n >= 1 && n <= static_cast<int>(list.size()) ? list[static_cast<size_t>(n - 1)] : none;
}

// Strictly taller than 16:9: 720 by 1280 is not tall, 390 by 844 (a ratio of 2.16) is.
bool tallScreen() { return V().H / V().W > 16.0 / 9.0; }
bool hasNotch() { return G().text("phoneHasNotch") == "YES"; }

void tweenTo(const NodePtr& target, double time, engine::Ease ease, engine::TweenTo to) {
  engine::TweenSpec t;
  t.target = target;
  t.time = time;
  t.ease = ease;
  t.to = to;
  game().loop.tween(t);
}

// Lowers alpha only: the node stays in its group with its visible flag unchanged. A node that is
// already gone is skipped.
void fadeOut(const Ref& ref, double time) {
  if (auto n = engine::lockAlive(ref)) {
    engine::TweenTo to;
    to.alpha = 0.0f;
    tweenTo(n, time, engine::Ease::Linear, to);
  }
}

// The countdown number, right-aligned at the end of the corner icons' row.
void showCountDownNumber(int d) {
  // The number is a child of the icons' group, not of the question's, so it outlives a question
  // and is found again through countDown_D. It is made on first use; without the icons nothing is
  // shown.
  Vars& v = V();
  auto number = engine::lockAlive(v.countDown_D);
  if (!number) {
    auto icons = engine::lockAlive(v.G_icons);
    if (!icons) return;
    number = engine::newText(icons.get(), "", 0, static_cast<float>(economyVars().topLineFontY), 0, v.font(2),
                             static_cast<float>(economyVars().topLineFontSize));
    v.countDown_D = number;
  }
  // With colour-blind help the warnings also show in the number: "5!" once yellow, "2!!" once red.
  const int warning = colourBlindHelp() ? questionVars().meterChange : 0;
  number->setText(std::to_string(d) + std::string(static_cast<size_t>(warning), '!'));
  // The width changes with the digits and the marks, so x is worked out again after each new text
  // to hold the right edge at 99% of the screen.
  number->x = static_cast<float>(0.99 * v.W) - number->contentWidth();
}

// 1000 units fill the screen's width: 500 units on a screen 400 wide give 200. A longer countdown
// reaches past the right edge, so at 1200 units the meter looks full until 200 have run off. The
// floor of 0 covers the negative values that end a countdown.
void setMeterWidth() {
  Vars& v = V();
  if (auto meter = engine::lockAlive(v.countDownMeter_D))
    meter->width = static_cast<float>(std::max(0.0, v.W / 1000 * questionVars().countDown));
}

void wrongAnswerMusic() {
  const Vars& v = V();
  playMusic(v.answeredWrongMusic, 0, 0, 2000);
  playMusic(v.progressScreenMusic, -1, 3000, 2000, true);
}

// The continue button of this showing of the question, never of a later one.
void continueOnQuestionScreen() {
  // The reference is taken now and compared when the op runs: buildTexts makes a new group for
  // each showing, so a different group by then means that this question has been replaced.
  Ref showing = V().G_question;
  go2(GoTo{1, op("displayAndManageContinueButton", [showing] {
             auto q = engine::lockAlive(showing);
             if (q && q == engine::lockAlive(V().G_question)) displayAndManageContinueButton("V.G_question", *q);
           })});
}

// The category's counter is also the number of the next question: after question 7 it goes to 8,
// and the next showing reads entry 8. It must move before afterAnswerBookkeeping, which compares
// it with the size of the set.
void countAnswer() {
  addToCount("numberOfQuestionsAnswered", 1);
  addToListEntry("questionCounterPerCategory", V().spinResult, 1);
}

// After an answer or a time-out: the way to read the answer in the Bible, once per question.
void readAnswerOffer(std::optional<int> answer) {
  // Three outcomes: a question already read gets no offer, no chosen answer fades everything out,
  // and a chosen answer slides up to the first place with the button below it. The caller must
  // have set thisAnswerRight and coloured or hidden the panes before.
  Vars& v = V();
  if (v.lastQuestionTriedToReanswer == questionVars().question) {
    // Read already: no offer, and the texts of the hidden panes go with them.
    for (size_t i = 0; i < 5; ++i)
      if (auto pane = engine::lockAlive(questionVars().answerPane_D[i]); pane && !pane->visible)
        if (auto text = engine::lockAlive(questionVars().answers_D[i])) text->visible = false;
    return;
  }
  auto question = engine::lockAlive(v.G_question);
  if (!question) return;
  // timeOut passes no answer and the fifth choice passes 0. Neither has a pane to keep, and 0
  // would give an index below the array.
  if (!answer || *answer == 0) {
    for (size_t i = 0; i < 5; ++i) {
      fadeOut(questionVars().answerPane_D[i], 500);
      fadeOut(questionVars().answers_D[i], 500);
    }
    return;
  }
  const size_t chosen = static_cast<size_t>(*answer - 1);
  auto pane = engine::lockAlive(questionVars().answerPane_D[chosen]);
  auto text = engine::lockAlive(questionVars().answers_D[chosen]);
  auto pane1 = engine::lockAlive(questionVars().answerPane_D[0]);
  auto text1 = engine::lockAlive(questionVars().answers_D[0]);
  if (!pane || !text || !pane1 || !text1) return;
  // The first place is noted before anything moves, as the target for the chosen pane and its
  // text.
  const float paneTop = pane1->y, textTop = text1->y;
  for (size_t i = 0; i < 5; ++i) {
    if (i == chosen) continue;
    fadeOut(questionVars().answerPane_D[i], 500);
    fadeOut(questionVars().answers_D[i], 500);
  }
  engine::TweenTo slidePane, slideText;
  slidePane.y = paneTop;
  slideText.y = textTop;
  tweenTo(pane, 500, engine::Ease::OutCubic, slidePane);
  tweenTo(text, 500, engine::Ease::OutCubic, slideText);

  // Decides both the words on the button and whether it blinks, so a value left from an earlier
  // question would show the wrong offer.
  const bool wrong = v.thisAnswerRight.value_or("") == "no";
  std::string label = "Read Answer in Bible";
  if (wrong) label += " & Try Again";
  displayTryAgainButton(*question, label, v.H, engine::Align::Center, v.mainFontSize);
  auto button = engine::lockAlive(v.hilightTryAgain_D);
  auto buttonText = engine::lockAlive(v.tryAgain_D);
  if (!button || !buttonText) return;
  // The button goes 5% of the height below the pane's new place. With paneTop 300, a pane 60 high
  // and H = 800 the target is 400; a button standing at 800 gets dy = -400. Its text moves by the
  // same dy and so stays in place on the button.
  const float dy = paneTop + pane->height + static_cast<float>(0.05 * v.H) - button->y;
  engine::TweenTo b, bt;
  b.y = button->y + dy;
  bt.y = buttonText->y + dy;
  tweenTo(button, 500, engine::Ease::OutCubic, b);
  tweenTo(buttonText, 500, engine::Ease::OutCubic, bt);
  if (!wrong || reduceFlashing()) return;  // no blinking for a player who asked for calm
  engine::Ref ref = button;
  // All 20 changes are booked at once, from 300 ms to 6000 ms. The last one has an even number, so
  // the blinking ends on color1a.
  for (int i = 1; i <= 20; ++i)
    game().loop.after(300.0 * i, [ref, i] {
      if (auto p = engine::lockAlive(ref)) p->fill = engine::Paint::solid(i % 2 == 1 ? V().color2a : V().color1a);
    }, ref);
}

// What is left of the countdown for the points of a right answer. A relaxed or untimed player earns what the
// same answer would have earned at normal speed, so the ranking stays fair: the extra time saves the life, it
// never adds points. Relaxed: the units run off at half speed count double. Untimed: the least a right answer
// in time earns, one step of three points.
double fairCountdown(double left) {
  const std::string mode = timerMode();
  if (mode == "off") return 1;
  // Example: 300 units have run off a countdown of 1000, so 700 are left. At normal speed 600
  // would have gone in that time, and 700 - 300 gives the same 400. From 600 used units on, the
  // difference would fall below zero; the floor of 1 still pays one step.
  if (mode == "relaxed") return std::max(1.0, left - questionVars().countDownUsed);
  return left;
}

// Colour-blind help: a tick on a right answer, a cross on a wrong one, beside the green and the red. The mark
// follows its pane when the pane slides up to the first place.
void markAnswer(int answer, bool paneSlides) {
  // Places 1 to 4 only: the fifth choice arrives as 0 and gets no mark.
  if (!colourBlindHelp() || answer < 1 || answer > 4) return;
  Vars& v = V();
  auto question = engine::lockAlive(v.G_question);
  auto pane = engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(answer - 1)]);
  auto first = engine::lockAlive(questionVars().answerPane_D[0]);
  if (!question || !pane || !first) return;
  const float W = static_cast<float>(v.W);
  const float size = std::min(0.6f * pane->height, 0.08f * W);
  // Centred on the pane's height, with its right edge 3% of the width inside the pane's. The lines
  // are drawn at these places while the mark's group itself stays at 0.
  const float x = pane->x + pane->width - 0.03f * W - size, y = pane->y + (pane->height - size) / 2;
  auto mark = engine::newGroup(question.get());
  mark->label = answer == questionVars().correctAnswer ? "right mark" : "wrong mark";
  const float line = std::max(2.0f, 0.012f * W);
  const engine::Color white{1, 1, 1, 1};
  if (answer == questionVars().correctAnswer) {
    engine::newLine(mark.get(), {{x, y + 0.55f * size}, {x + 0.38f * size, y + 0.9f * size}, {x + size, y + 0.1f * size}},
                    line, white);
  } else {
    engine::newLine(mark.get(), {{x + 0.1f * size, y + 0.1f * size}, {x + 0.9f * size, y + 0.9f * size}}, line, white);
    engine::newLine(mark.get(), {{x + 0.9f * size, y + 0.1f * size}, {x + 0.1f * size, y + 0.9f * size}}, line, white);
  }
  if (paneSlides && first != pane) {
    engine::TweenTo to;
    // Because the group starts at 0, its target is the distance and not the pane's new place: a
    // pane going from 480 to 300 takes the mark to -180.
    to.y = first->y - pane->y;
    tweenTo(mark, 500, engine::Ease::OutCubic, to);
  }
}

// After every accepted answer and after a time-out: accuracy, certificates and the end of the game.
void afterAnswerBookkeeping() {
  // Reads counters that its callers have already raised. Called before countAnswer, it would work
  // out the accuracy without this answer and miss a certificate by one question.
  Vars& v = V();
  const int answered = G().integer("numberOfQuestionsAnswered");
  const int right = G().integer("numberOfQuestionsAnsweredRight");
  // A percentage cut, not rounded, to one decimal: 7 right of 9 gives floor(777.7) / 10 = 77.7.
  // With nothing answered it is 0 instead of a division by zero.
  const double accuracy = answered > 0 ? std::floor(static_cast<double>(right) / answered * 1000) / 10 : 0;
  G().set("accuracy", accuracy);
  saveGame();

  // Certificates are numbered one below their slot: slot 2 gives certificate 1, whose letter
  // stands at index 0 of certsEarned. Slot 1 gives 0, which the test on k keeps out.
  const int k = v.spinResult - 1;
  const QuestionSet* set = spunSet();
  std::string certs = G().text("certsEarned", "NNNNNN");
  if (set && k >= 1 && k <= static_cast<int>(certs.size()) &&
      listEntry("questionCounterPerCategory", v.spinResult) > static_cast<int>(set->size()) &&
      certs[static_cast<size_t>(k - 1)] == 'N') {
    // Reached when the counter has passed the end of the set: in a set of 50, answering question
    // 50 moves it to 51. The letter 'N' in the test makes this happen once per certificate.
    certs[static_cast<size_t>(k - 1)] = 'Y';
    G().set("reportDateCertEarnedToThisField", "dateCert" + std::to_string(k) + "Earned");
    for (const char* list : {"newCertToCelebrateA", "newCertToCelebrateB"}) {
      json l = G()[list];
      if (!l.is_array()) l = json::array();
      l.push_back(k);
      G().set(list, l);
    }
    // The sixth certificate follows by itself from the first five and joins the second list only.
    // The loop above has just made sure that this list is an array, so push_back works.
    if (certs == "YYYYYN") {
      certs = "YYYYYY";
      json l = G()["newCertToCelebrateB"];
      l.push_back(6);
      G().set("newCertToCelebrateB", l);
    }
    G().set("certsEarned", certs);
    zprint('a', "certificate earned: " + std::to_string(k) + ", certsEarned=" + certs);
    // The save further up ran before the certificate was booked, so the game is saved again before
    // the server is told.
    saveGame();
    sendToServer("updateMainGameVariables");
  }

  // Equality lets this run on the answer that reaches the total and not on later ones. A total of
  // 0 switches it off.
  if (v.totalNumberOfQuestions > 0 && answered == v.totalNumberOfQuestions) {
    zprint('Q', "the last question of the game has been answered");
    // Accuracy and score change together, so the stored score belongs to the most accurate finish
    // and need not be the highest. An equal accuracy keeps the earlier pair.
    if (accuracy > G().num("bestFinishedAccuracy")) {
      G().set("bestFinishedAccuracy", accuracy);
      G().set("bestFinishedScore", G().integer("score"));
    }
    playMusic(v.startGameMusic, -1, 0, 0);
    saveGame();
    // The delays send the finisher's entry before the request for the best accuracy.
    sendToServer("addToFinishers", 1000);
    sendToServer("getBestFinishedAccuracy", 2000);
  }
}

// Each step takes 60 units off and calls addOneToScore three times, then books the next step. From
// 1000 units that makes 17 steps, the last from 40 to -20, and 51 calls. A countdown of 1 still
// gives one full step.
void scoreCountDownStep() {
  Vars& v = V();
  if (auto number = engine::lockAlive(v.countDown_D); number && !number->text().empty()) {
    // This scale differs from the one in countDownTick: 400 units show 5, and the cap holds 1000
    // at 10 instead of 11. An empty number stays empty.
    number->setText(std::to_string(std::min(10, static_cast<int>(std::floor(questionVars().countDown / 100)) + 1)));
    number->x = static_cast<float>(0.99 * v.W) - number->contentWidth();
  }
  if (questionVars().countDown > 0) {
    questionVars().countDown -= 60;
    setMeterWidth();
    for (int i = 0; i < 3; ++i) callOp("addOneToScore");
    questionVars().scoreCountDownTimer = game().loop.after(kScoreStep, scoreCountDownStep);
    return;
  }
  // After a right answer the continue button comes only here, once the points are in and saved;
  // after a wrong answer or a time-out it is asked for at once.
  questionVars().countDown = -1000;
  saveGame();
  sendToServer("updateMainGameVariables");
  continueOnQuestionScreen();
}

// The meter and its borders end any blink of the Time power-up visible: the points drain in plain sight.
void meterVisible() {
  for (const Ref* r : {&V().countDownMeter_D, &V().G_countDownMeterBorders})
    if (auto n = engine::lockAlive(*r)) n->alpha = 1;
}

// The order matters: thisAnswerRight is set before readAnswerOffer, and countAnswer runs before
// afterAnswerBookkeeping. The flag goes down as well as the value, so a tick that still arrives
// returns at once.
void timeOut() {
  Vars& v = V();
  zprint('a', "out of time");
  meterVisible();
  questionVars().countDown = -1000;
  questionVars().countDownActive = false;
  fadeOutPowerUpRow();
  v.thisAnswerRight = "no";
  callOp("addToLives", {-1});
  playSound(v.s_woosh);
  countAnswer();
  wrongAnswerMusic();
  readAnswerOffer(std::nullopt);
  afterAnswerBookkeeping();
  continueOnQuestionScreen();
}

// One step of the countdown, which books the next one itself. Each path out of it must either book
// another tick or mean the chain to end; a second chain beside it would run the time off twice as
// fast.
void countDownTick() {
  Vars& v = V();
  if (!questionVars().countDownActive) return;
  if (!onScreen(v.G_question)) {
    // The player has left the question: its countdown ends here, and nothing is booked for it.
    zprint('a', "the question was left: its countdown stops");
    questionVars().countDownActive = false;
    questionVars().countDown = -1000;
    return;
  }
  // A message or the waiting sign holds the time: the tick looks again every 200 ms and takes
  // nothing off.
  if (v.displayMessageIsUp || displayed(v.G_pleaseWait)) {
    questionVars().countDownTimer = game().loop.after(200, countDownTick);
    return;
  }
  const double speed = countdownSpeed();
  if (speed <= 0) {
    // Practice without a timer: the meter stays full and the question waits for the player.
    showPowerUpCircles();
    return;
  }
  // countDownUsed grows by the same amount, because fairCountdown needs the units that ran off and
  // not only those left.
  questionVars().countDown -= kTickStep * speed;
  questionVars().countDownUsed += kTickStep * speed;
  // The number falls by one every 65 units: 1000 shows 16, 389 shows 6, 194 shows 3. At a speed of
  // 1 each number stands for 100 ticks, about 1.8 seconds.
  const int d = static_cast<int>(std::floor(questionVars().countDown / 65)) + 1;
  if (auto meter = engine::lockAlive(v.countDownMeter_D)) {
    // Yellow starts just below 390 units and red just below 195. meterChange lets each colour be
    // set once, and red only after yellow; showCountDownNumber reads it for the exclamation marks.
    if (d == 6 && questionVars().meterChange == 0) {
      meter->fill = engine::Paint::solid({1, 1, 0, 1});
      questionVars().meterChange = 1;
    } else if (d == 3 && questionVars().meterChange == 1) {
      meter->fill = engine::Paint::solid({1, 0, 0, 1});
      questionVars().meterChange = 2;
    }
  }
  showCountDownNumber(d);
  if (questionVars().countDown > 0) {
    // From a start at 1000 and a speed of 1, the circles appear at the 16th tick, when 989.6 units
    // are left.
    if (questionVars().countDown < 990) showPowerUpCircles();
    setMeterWidth();
    questionVars().countDownTimer = game().loop.after(kTick, countDownTick);
    return;
  }
  timeOut();
}

// A score count-down left from the question before would go on taking units from the new
// question's countdown and adding points for them.
void stopCountDowns() {
  game().loop.cancelTimer(questionVars().countDownTimer);
  game().loop.cancelTimer(questionVars().scoreCountDownTimer);
  questionVars().countDownTimer = questionVars().scoreCountDownTimer = 0;
}

// Steps 2 and 3 of the set-up: the question and its Bible references.
void readQuestion(const QuestionSet& set, int n) {
  // Books and verses are two lists separated by semicolons and matched by position.
  // currentAnswerVerseNumber, counted from 1, picks the pair and goes back to 1 when this question
  // has fewer verses.
  Vars& v = V();
  questionVars().question = element(set.questions, n);
  questionVars().bookRefs = createRefsList(element(set.answerbooks, n));
  questionVars().verseRefs = createRefsList(element(set.answerverses, n));
  if (v.currentAnswerVerseNumber > static_cast<int>(questionVars().verseRefs.size()) || v.currentAnswerVerseNumber < 1)
    v.currentAnswerVerseNumber = 1;
  questionVars().answerBook = element(questionVars().bookRefs, v.currentAnswerVerseNumber);
  questionVars().answerVerse = element(questionVars().verseRefs, v.currentAnswerVerseNumber);
  // Cleared first, so that an unknown book leaves no number from the question before. The number
  // counts from 1. Faulty entries are only logged, and the question is shown all the same.
  questionVars().answerBookNumber.reset();
  for (size_t i = 0; i < v.bookNames.size(); ++i)
    if (v.bookNames[i] == questionVars().answerBook) questionVars().answerBookNumber = static_cast<int>(i + 1);
  if (!questionVars().answerBookNumber)
    zprint('d', "BOOK NAME WRONG - V.answerBook='" + questionVars().answerBook + "'");
  if (questionVars().answerVerse.empty()) zprint('d', "VERSE MISSING - question " + std::to_string(n));
  if (questionVars().bookRefs.size() != questionVars().verseRefs.size())
    zprint('d', "BOOKS AND VERSES DIFFER - " + std::to_string(questionVars().bookRefs.size()) + " books, " +
                    std::to_string(questionVars().verseRefs.size()) + " verses");
}

// The texts in the order in which they stand on the screen, with the fifth choice last, and the
// space between two answers. The nodes belong to the group in V.G_question, which the next
// buildTexts replaces.
struct Texts {
  NodePtr question;
  std::array<NodePtr, 5> answers;
  double gap = 0;
};

// Step 4 of the set-up: the group and its six texts at font size f.
Texts buildTexts(const QuestionSet& set, int n, double f) {
  Vars& v = V();
  // questionScreen calls this again for each smaller size, so the previous attempt is removed
  // first. The new group waits at y = H, just below the screen.
  engine::removeAndForget(v.G_question);
  auto group = engine::newGroup(&game().stage.root());
  group->y = static_cast<float>(v.H);
  v.G_question = group;

  const std::array<std::string, 4> bank{element(set.answers1, n), element(set.answers2, n), element(set.answers3, n),
                                        element(set.answers4, n)};
  const int c = std::atoi(element(set.correctanswer, n).c_str());
  // Counted in bytes, without the fifth choice; questionScreen makes the countdown longer by it.
  questionVars().lengthOfQuestionAndAnswerTexts = questionVars().question.size();
  for (const auto& a : bank) questionVars().lengthOfQuestionAndAnswerTexts += a.size();
  // A new order is drawn only for a different question. The rebuilds at smaller sizes, and the
  // same question shown again, keep the answers where they were. A draw of 3 gives row 4 * 2 + 1 =
  // 9.
  if (questionVars().question != v.lastQuestion) {
    questionVars().lastRandom24 = 4 * (game().random(4) - 1) + 1;
    v.lastQuestion = questionVars().question;
  }
  const std::vector<int> order = answerVariation(questionVars().lastRandom24);
  // The place on the screen, not the number in the bank. Row 9 is the order 2 3 1 4, so if answer
  // 3 of the bank is right, correctAnswer becomes 2. Touches report places as well, so the two can
  // be compared.
  questionVars().correctAnswer = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == c) questionVars().correctAnswer = static_cast<int>(i + 1);

  const float W = static_cast<float>(v.W), x = 0.075f * W, wrap = 0.85f * W;
  const float size = static_cast<float>(f);
  Texts t;
  t.question = engine::newText(group.get(), questionVars().question, x, 0, wrap, v.font(2), size, engine::Align::Left);
  for (size_t i = 0; i < 4; ++i)
    t.answers[i] = engine::newText(group.get(), bank[static_cast<size_t>(order[i] - 1)], x, 0, wrap, v.font(2), size,
                                   engine::Align::Center);
  // Not larger than the main font even while the question starts at 1.45 times that size. The loop
  // below takes off 5% at a time, at most 30 times, until the text fits on one line.
  t.answers[4] = engine::newText(group.get(), kShowMe, x, 0, wrap, v.font(2),
                                 std::min(size, static_cast<float>(v.mainFontSize)), engine::Align::Center);
  // The fifth choice is one line on every screen.
  for (int i = 0; i < 30 && t.answers[4]->layout().lines.size() > 1; ++i)
    t.answers[4]->setFont(t.answers[4]->fontFile(), t.answers[4]->fontSize() * 0.95f);
  double heights = t.question->contentHeight();
  for (const auto& a : t.answers) heights += a->contentHeight();
  // A first estimate: with H = 800 and texts 420 high in all, (624 - 420) / 6 = 34. Texts that are
  // too high make it negative, which questionScreen answers with a smaller font.
  t.gap = (0.78 * v.H - heights) / 6;
  return t;
}

// Starts the ticks one second later. Cancelling first keeps a single chain of ticks even if this
// is called twice.
void L_next() {
  game().loop.cancelTimer(questionVars().countDownTimer);
  questionVars().countDownTimer = game().loop.after(1000, countDownTick);
}

}  // namespace

// Row 1 is 1 2 3 4, row 9 is 2 3 1 4 and row 24 is 4 3 2 1, in rising order. Rows outside 1 to 24
// are taken as the nearest end.
std::vector<int> answerVariation(int row) {
  std::vector<int> order{1, 2, 3, 4};
  for (int r = 1; r < std::clamp(row, 1, 24); ++r) std::next_permutation(order.begin(), order.end());
  return order;
}

// Cuts the text at the first carriage return and splits it at semicolons; a closing semicolon adds
// no entry. "a;b" and "a;b;" both give two entries, "a;;b" gives three with an empty one in the
// middle, and an empty text gives one empty entry, not an empty list. Spaces are kept.
std::vector<std::string> createRefsList(const std::string& text) {
  std::string s = text.substr(0, text.find('\r'));
  if (s.empty() || s.back() != ';') s += ';';
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t semi = s.find(';'); semi != std::string::npos; semi = s.find(';', start)) {
    out.push_back(s.substr(start, semi - start));
    start = semi + 1;
  }
  return out;
}

void cancelMeterTransitions() {
  for (engine::TweenId* t :
       {&progressVars().meterTransition1, &progressVars().meterTransition2, &progressVars().meterTransition3})
    if (*t) game().loop.cancelTween(*t);
}

// The early return for a missing question comes after the old countdown has been stopped but
// before anything is built, so the earlier group stays as it is.
void questionScreen() {
  Vars& v = V();
  zprint('a', "questionScreen");
  // 1. A fresh showing: one countdown at a time.
  v.chosenPowerUp = 0;
  v.isAnswerRightThisTime.reset();
  questionVars().boltPressed = questionVars().bombPressed = false;
  questionVars().meterChange = 0;
  questionVars().countDownUsed = 0;
  questionVars().countDownActive = false;
  stopCountDowns();

  // 2, 3. The question of the spun category and its references.
  const QuestionSet* set = spunSet();
  const int n = listEntry("questionCounterPerCategory", v.spinResult);
  // A counter one past the end of the set means that all of its questions have been answered.
  if (!set || n < 1 || n > static_cast<int>(set->size())) {
    zprint('a', "questionScreen: no question " + std::to_string(n) + " in slot " + std::to_string(v.spinResult));
    return;
  }
  readQuestion(*set, n);

  // 4, 5. The texts, smaller while they do not fit.
  const double minGap = (hasNotch() || tallScreen()) ? 0.06 * v.H : 0.03 * v.H;
  const double smallest = 0.3 * v.mainFontSize;  // below this a text can never be read: it stands as it is
  double f = 1.45 * v.mainFontSize;
  double top = economyVars().topLineFontSize + 0.06 * v.H;
  // Larger text makes the corner row taller and moves the meter under it down: the question follows.
  top += (engine::textScale() - 1) * 1.5 * economyVars().topLineFontSize;
  // A notch takes precedence over a tall screen; the two extra distances are not added up.
  if (hasNotch()) top += v.notchAddY;
  else if (tallScreen()) top += 0.03 * v.H;
  // The gaps never bring the last pane down onto the power-ups' rings.
  const auto fitGap = [&](Texts& texts) {
    double heights = 0;
    for (const auto& a : texts.answers) heights += a->contentHeight();
    const double paneBottomLimit = powerUpRowTop() - 0.01 * v.H;
    // What is left for the four gaps between the five answers. With H = 800, the limit at 692, top
    // 120, a question 60 high and answers 300 high: 692 - 8 - (120 + 60 + 24 + 300) = 180, so at
    // most 45 per gap. The 8 is the strip by which the last pane reaches below its text.
    const double room = paneBottomLimit - 0.01 * v.H - (top + texts.question->contentHeight() + 0.03 * v.H + heights);
    texts.gap = std::min(texts.gap, room / 4);
  };
  Texts t = buildTexts(*set, n, f);
  fitGap(t);
  while (!(t.gap > minGap && t.question->contentHeight() > 0) && f > smallest) {
    // Five percent smaller, cut to hundredths: 27.55 becomes 26.17. Each pass measures anew, since
    // a smaller font also changes the line breaks.
    f = std::floor(f * 0.95 * 100) / 100;
    t = buildTexts(*set, n, f);
    fitGap(t);
  }
  selfPlayCheckQuestionText(*t.question);
  // Locked only after the loop, because every rebuild has put another group into V.G_question.
  auto group = engine::lockAlive(v.G_question);

  // 6. Long texts get proportionally longer.
  questionVars().countDown = 1000;
  // 180 bytes give 1000 * 180 / 150 = 1200 units; up to 150 the countdown stays at 1000.
  // L_questionAnswered caps the rest at 1000 again, so a long text gives more time but not more
  // points.
  if (questionVars().lengthOfQuestionAndAnswerTexts > 149)
    questionVars().countDown =
        std::floor(1000.0 * static_cast<double>(questionVars().lengthOfQuestionAndAnswerTexts) / 150);

  // 7. Places.
  t.question->y = static_cast<float>(top);
  double y = top + t.question->contentHeight() + 0.03 * v.H;
  for (const auto& a : t.answers) {
    a->y = static_cast<float>(y);
    y += a->contentHeight() + t.gap;
  }

  // 8. The panes, each a button with its text in front.
  const float W = static_cast<float>(v.W), H = static_cast<float>(v.H);
  for (size_t i = 0; i < 5; ++i) {
    const NodePtr& text = t.answers[i];
    auto pane = engine::newRoundedRect(group.get(), 0.05f * W, text->y - 0.01f * H, 0.9f * W,
                                       text->contentHeight() + 0.02f * H, 0.02f * H);
    pane->fill = engine::Paint::solid(i < 4 ? v.color0a : v.color1a);
    pane->strokeColor = {1, 1, 1, 1};
    pane->strokeWidth = std::floor(0.005f * H) + 1;
    text->toFront();
    questionVars().answerPane_D[i] = pane;
    questionVars().answers_D[i] = text;
    // The fifth choice reports 0, the others their place from 1 to 4. The handler takes the value
    // by copy, as it runs long after this loop.
    const int position = i < 4 ? static_cast<int>(i + 1) : 0;
    fw_buttonTouch(
        *pane,
        [position](TouchEvent& e) {
          playSound(V().s_newselection, 0.5);
          L_questionAnswered(e, position);
        },
        "L_answered");
  }

  // 9. The meter under the score, with its borders.
  float meterTop = 0;
  if (auto score = engine::lockAlive(economyVars().scoreTextObj_D)) {
    const engine::Rect b = score->stageBounds();
    meterTop = b.y1 + 1.1f * b.height() + 0.004f * H;
  } else {
    // Without the corner icons the row's metrics still place the meter where the score would stand.
    auto probe = engine::newText(nullptr, "0", 0, 0, 0, v.font(2), static_cast<float>(economyVars().topLineFontSize));
    // The probe has no parent and is there only to be measured.
    meterTop = static_cast<float>(economyVars().topLineFontY) + 1.1f * probe->contentHeight() + 0.004f * H;
  }
  const float meterH = 0.04f * H;
  auto meter =
      engine::newRect(group.get(), 0, meterTop, static_cast<float>(v.W / 1000 * questionVars().countDown), meterH);
  meter->fill = engine::Paint::solid(economyVars().currentCategoryFill);
  v.countDownMeter_D = meter;
  // Set before the first tick is booked: countDownTick returns without booking another while this
  // is false.
  questionVars().countDownActive = true;
  engine::removeAndForget(v.G_countDownMeterBorders);
  auto borders = engine::newGroup(group.get());
  v.G_countDownMeterBorders = borders;
  engine::newRect(borders.get(), 0, meterTop - 0.004f * H, W, 0.004f * H);
  engine::newRect(borders.get(), 0, meterTop + meterH, W, 0.004f * H);

  // 10. The power-ups.
  displayPowerUps(*group);

  // 11. The category and the question's number over the meter.
  auto label = engine::newText(group.get(), economyVars().spinResultText, 0, 0, 0, v.font(3),
                               static_cast<float>(0.7 * v.mainFontSize));
  label->x = (W - label->contentWidth()) / 2;
  label->y = meterTop + (meterH - label->contentHeight()) / 2;

  // 12. In with the question, out with the screens it replaces.
  groupsOut(2, {GroupMove{1, "V.G_spin", v.G_spin, nullptr}, GroupMove{0, "V.G_readBible", v.G_readBible, nullptr}});
  // L_next goes along with the question's move and books the first tick; without it the meter
  // would stand still.
  groupsIn(2, {GroupMove{0, "V.G_icons", v.G_icons, nullptr}, GroupMove{1, "V.G_question", v.G_question, L_next}});

  // 13. A calmer background.
  if (auto circles = engine::lockAlive(v.G_movingCircles)) circles->alpha = 0.7f;
  selfPlayAnswer();
}

// Finds the pane by correctAnswer. The texts of the other answers stay visible here;
// readAnswerOffer fades or hides them afterwards.
void showRightAnswerOnQuestionScreen(int answer) {
  for (size_t i = 0; i < 5; ++i) {
    auto pane = engine::lockAlive(questionVars().answerPane_D[i]);
    if (!pane) continue;
    if (static_cast<int>(i + 1) == questionVars().correctAnswer)
      pane->fill = engine::Paint::solid({0, 0.5f, 0, 1});
    else
      pane->visible = false;
  }
  if (auto showMe = engine::lockAlive(questionVars().answers_D[4])) showMe->visible = false;
  (void)answer;
}

// For 0, the fifth choice, no pane matches and all five are hidden.
void showWrongAnswerOnQuestionScreen(int answer) {
  for (size_t i = 0; i < 5; ++i) {
    auto pane = engine::lockAlive(questionVars().answerPane_D[i]);
    if (!pane) continue;
    if (static_cast<int>(i + 1) == answer && answer >= 1 && answer <= 4)
      pane->fill = engine::Paint::solid(highContrast() ? engine::Color{0.75f, 0, 0, 1} : engine::Color{1, 0, 0, 1});
    else
      pane->visible = false;
  }
  if (auto showMe = engine::lockAlive(questionVars().answers_D[4])) showMe->visible = false;
}

void L_questionAnswered(const TouchEvent& event, int answer) {
  Vars& v = V();
  if (event.phase != Phase::Ended) return;
  auto meter = engine::lockAlive(v.countDownMeter_D);
  // Once scoreCountDownStep has drained the meter its width is 0, and a touch no longer counts as
  // an answer.
  if (!meter || meter->width == 0) return;
  zprint('a', "answered " + std::to_string(answer) + ", right is " + std::to_string(questionVars().correctAnswer));

  // 1. The countdown stops and the answer is counted.
  questionVars().countDownActive = false;
  game().loop.cancelTimer(questionVars().countDownTimer);
  meterVisible();
  countAnswer();
  fadeOutPowerUpRow();

  if (answer != questionVars().correctAnswer) {
    // 2. Wrong, or reading the answer first.
    showWrongAnswerOnQuestionScreen(answer);
    v.thisAnswerRight = "no";
    v.isAnswerRightThisTime = "no";
    if (answer >= 1 && answer <= 4) {
      callOp("addToLives", {-1});
      questionVars().questionCompletion = 0;
      playSound(v.s_woosh);
      wrongAnswerMusic();
      continueOnQuestionScreen();
    } else {
      v.chosenPowerUp = 1;
      playSound(v.s_newselection, 0.5);
      // The transitions are cancelled before the Bible screen opens. This choice costs no life but
      // counts as an answered question that was not right.
      go2({GoTo{1, op("cancelMeterTransitions", cancelMeterTransitions)}, GoTo{1, namedOp("readBibleScreen")}});
    }
  } else {
    // 3. Right: fireworks, and the rest of the countdown becomes points.
    questionVars().countDown = fairCountdown(questionVars().countDown);
    showRightAnswerOnQuestionScreen(answer);
    v.thisAnswerRight = "yes";
    v.isAnswerRightThisTime = "no";
    questionVars().questionCompletion += 1;
    do10Fireworks();
    if (questionVars().countDown == 1000)
      playSound(v.s_crowdscream);
    else
      playSound(game().random(2) == 1 ? v.s_crowd1 : v.s_crowd2);
    playSound(v.s_orchestraHit);
    playMusic(v.answeredRightMusic, 0, 0, 2000);
    game().loop.after(7000, [] {
      if (displayed(V().G_question) && !displayed(V().G_readBible))
        playMusic(V().progressScreenMusic, -1, 3000, 2000, true);
    });
    meter->fill = engine::Paint::solid(economyVars().currentCategoryFill);
    questionVars().countDown = std::min(questionVars().countDown, 1000.0);
    // The timer's id is kept so that questionScreen can stop the draining when the next question
    // comes early.
    questionVars().scoreCountDownTimer = game().loop.after(kScoreStep, scoreCountDownStep);
    addToCount("numberOfQuestionsAnsweredRight", 1);
  }

  // 4 to 6.
  const bool offered = v.lastQuestionTriedToReanswer != questionVars().question;
  readAnswerOffer(answer);
  markAnswer(answer, offered);
  afterAnswerBookkeeping();
  // A wrong choice sets questionCompletion to 0, a right one adds 1 and the fifth choice leaves
  // it, so a right answer counts here when the value stood at 2 before.
  if (questionVars().questionCompletion == 3) addToCount("questionsRightWithHelp", 1);
}

void registerQuestionOps() {
  registerOp(op("questionScreen", questionScreen));
  registerOp(op("cancelMeterTransitions", cancelMeterTransitions));
  // Builds an ended touch, since L_questionAnswered ignores the other phases. The answer is the
  // last argument; without a number it is 0, the same as the fifth choice.
  registerOp(opWithArgs("L_questionAnswered", [](const Args& a) {
    TouchEvent e;
    e.phase = Phase::Ended;
    L_questionAnswered(e, !a.empty() && a.back().is_number() ? a.back().get<int>() : 0);
  }));
  registerOp(opWithArgs("showRightAnswerOnQuestionScreen", [](const Args& a) {
    showRightAnswerOnQuestionScreen(!a.empty() && a[0].is_number() ? a[0].get<int>() : 0);
  }));
  registerOp(opWithArgs("showWrongAnswerOnQuestionScreen", [](const Args& a) {
    showWrongAnswerOnQuestionScreen(!a.empty() && a[0].is_number() ? a[0].get<int>() : 0);
  }));
  registerPowerUpOps();
  registerFireworkOps();
}

}  // namespace lumora
