/*
 * Plays questions on the question screen in simulated time and checks what a tap or a time-out
 * leaves behind: score, lives, counters, certificates, music and the state of the panes. A test
 * that needs its own question texts writes a category file and reloads it before asking. Results
 * are read from the shared records behind G(), V() and questionVars(), so a test changes them
 * after its QuestionGame exists and before the tap. Time moves when a test advances it, which lets
 * expected values be counted tick by tick.
 */
#include "play/question.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/game.h"
#include "app/widgets.h"
#include "play/question_fixture.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::QuestionGame;

namespace {

// A category file of the given questions, each with the four answers "w1", "r", "w2", "w3" (the second is right).
std::string categoryFile(const std::vector<std::string>& questions) {
  // The lists run in parallel: index i in each belongs to question i. The right answer is a
  // one-based number kept as a string, while the level is a plain number.
  json set = {{"questions", questions}, {"answers1", json::array()}, {"answers2", json::array()}, {"answers3", json::array()},
              {"answers4", json::array()}, {"correctanswer", json::array()}, {"levels", json::array()},
              {"answerbooks", json::array()}, {"answerverses", json::array()}};
  for (size_t i = 0; i < questions.size(); ++i) {
    set["answers1"].push_back("w1");
    set["answers2"].push_back("r");
    set["answers3"].push_back("w2");
    set["answers4"].push_back("w3");
    set["correctanswer"].push_back("2");
    set["levels"].push_back(1);
    // The book list ends in a semicolon and the verse list does not, yet both must split into two
    // pieces, so one question covers both endings.
    set["answerbooks"].push_back("John;Acts;");
    set["answerverses"].push_back("3:16;1:8-2:4");
  }
  return set.dump();
}

// Replaces the New Testament file and loads the questions again. It writes into the resources of
// the given game, so it comes after the QuestionGame is built and before ask.
void useQuestions(QuestionGame& q, const std::vector<std::string>& questions) {
  q.t.resources().write("questions/newtestament.json", categoryFile(questions));
  loadJSONquestionFiles();
}

// Reads the text standing at a one-based position on the screen, after the answers were put in
// order. Position 5 is the fixed "Show me" choice.
std::string answeredText(int position) {
  return engine::lockAlive(questionVars().answers_D[static_cast<size_t>(position - 1)])->text();
}

}  // namespace

TEST(References, SplitAtSemicolonsAsTheyStand) {
  // The cases fix the edges of the split: a closing semicolon adds no empty piece, a space after a
  // semicolon stays in the piece, a carriage return ends the whole list, and an empty text gives
  // one empty piece, not an empty list.
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {{"John", {"John"}},
               {"John;Acts;", {"John", "Acts"}},
               {"3:16; 1:8-2:4", {"3:16", " 1:8-2:4"}},
               {"Genesis\r\nnoise;", {"Genesis"}},
               {"", {""}}};
  for (const auto& c : cases) EXPECT_EQ(createRefsList(c.text), c.pieces) << c.text;
}

// The four rows agree with the 24 orders of 1 to 4 listed in dictionary order and counted from
// one. For example, 1423 comes fifth, after 1234, 1243, 1324 and 1342.
TEST(AnswerOrder, TheFourRowsThatAreDrawn) {
  EXPECT_EQ(answerVariation(1), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(answerVariation(5), (std::vector<int>{1, 4, 2, 3}));
  EXPECT_EQ(answerVariation(9), (std::vector<int>{2, 3, 1, 4}));
  EXPECT_EQ(answerVariation(13), (std::vector<int>{3, 1, 2, 4}));
}

TEST(QuestionScreen, ShowsTheQuestionItsReferencesAndAnOrderOfTheFour) {
  QuestionGame q;
  useQuestions(q, {"Who was first?"});
  q.ask();
  Vars& v = V();
  EXPECT_EQ(questionVars().question, "Who was first?");
  EXPECT_EQ(questionVars().bookRefs, (std::vector<std::string>{"John", "Acts"}));
  EXPECT_EQ(questionVars().verseRefs, (std::vector<std::string>{"3:16", "1:8-2:4"}));
  // The first piece of each list becomes the reference used for the answer. John is the 43rd book
  // of the Bible, hence the number below.
  EXPECT_EQ(questionVars().answerBook, "John");
  EXPECT_EQ(questionVars().answerVerse, "3:16");
  EXPECT_EQ(questionVars().answerBookNumber, 43);
  EXPECT_TRUE(questionVars().lastRandom24 == 1 || questionVars().lastRandom24 == 5 ||
              questionVars().lastRandom24 == 9 || questionVars().lastRandom24 == 13);
  // The right text must be found through correctAnswer, because the file's position 2 no longer
  // holds once a row has been applied. The fifth choice stays outside the shuffle.
  EXPECT_EQ(answeredText(questionVars().correctAnswer), "r");
  EXPECT_EQ(answeredText(5), "Show me, I don't know");
  EXPECT_EQ(engine::lockAlive(v.G_question)->y, 0) << "slid in";
  // Panes stand in order down the screen, the fifth the last one, all above the power-ups.
  for (size_t i = 1; i < 5; ++i)
    EXPECT_GT(engine::lockAlive(questionVars().answerPane_D[i])->y,
              engine::lockAlive(questionVars().answerPane_D[i - 1])->y);
  EXPECT_FALSE(lumora::testing::textsContaining(game().stage.root(), "New Testament #1").empty());
  EXPECT_NEAR(engine::lockAlive(v.countDownMeter_D)->width, v.W, 0.01);

  // The same question asked again keeps its order; the next one draws anew, from the four rows only.
  const int row = questionVars().lastRandom24;
  // Showing the screen again without clearing anything stands for a return to the same question.
  // Five repeats would reveal a fresh draw by a changed row.
  for (int i = 0; i < 5; ++i) {
    questionScreen();
    EXPECT_EQ(questionVars().lastRandom24, row);
  }
  std::set<int> rows;
  // With even draws, the chance that 40 of them miss one of the four rows is about 4 in 100,000,
  // since 0.75 to the power 40 is roughly 0.00001.
  for (int i = 0; i < 40; ++i) {
    // Both texts must be emptied, or the screen takes the question for the one it has just shown
    // and keeps its row.
    questionVars().question = v.lastQuestion = "";
    questionScreen();
    rows.insert(questionVars().lastRandom24);
  }
  EXPECT_EQ(rows, (std::set<int>{1, 5, 9, 13}));
}

TEST(QuestionScreen, LongTextsGetMoreTimeAndSmallerLetters) {
  struct Case {
    size_t questionBytes;
    double start;
    int number;
  } cases[] = {{150 - 7, 1000, 16}, {300 - 7, 2000, 31}};  // seven bytes of answers
  // 143 bytes of question and 7 of answers make 150 and start at 1000; 293 and 7 make 300 and
  // start at 2000. The fifth choice's text is not counted in the length.
  for (const auto& c : cases) {
    QuestionGame q;
    useQuestions(q, {std::string(c.questionBytes, 'x')});
    q.ask();
    EXPECT_EQ(questionVars().lengthOfQuestionAndAnswerTexts, c.questionBytes + 7);
    EXPECT_EQ(questionVars().countDown, c.start);
    q.toTick(1);
    // One number on display covers 65 units of countDown. After the first tick 999.35 / 65 is
    // 15.4, so 16 is shown; a start just under 2000 gives 30.8 and so 31.
    EXPECT_EQ(static_cast<int>(std::floor(questionVars().countDown / 65)) + 1, c.number);
  }
  // A question far too long for the screen shrinks its font in 5 % steps until the gap is wide enough.
  QuestionGame q;
  std::string words;
  // 120 times five bytes is 600 bytes, enough to wrap over many lines.
  for (int i = 0; i < 120; ++i) words += "word ";
  useQuestions(q, {words});
  q.ask();
  auto text = lumora::testing::textsContaining(game().stage.root(), "word word");
  ASSERT_EQ(text.size(), 1u);
  const double f = text[0]->fontSize();
  // Staying below 1.45 times the main size shows that at least one shrinking step took place.
  EXPECT_LT(f, 1.45 * V().mainFontSize);
  // Six texts count: the question and the five answers. The gap is what they leave of 78 % of the
  // screen height, divided by six. For it to exceed 3 %, the texts together must stay below 60 %
  // of the height, as 0.78 - 6 * 0.03 is 0.60.
  double heights = text[0]->contentHeight();
  for (const auto& a : questionVars().answers_D) heights += engine::lockAlive(a)->contentHeight();
  EXPECT_GT((0.78 * V().H - heights) / 6, 0.03 * V().H);
}

// The first tick comes at 1000 ms and the others 18 ms apart, each taking 0.65, so after tick n
// countDown is 1000 - 0.65 n. The advances below stop one tick short of each change and then take
// that tick, which pins the change to the exact tick.
TEST(Countdown, TicksEvery18msWarnsAt6And3AndRunsOut) {
  QuestionGame q;
  q.ask();
  Vars& v = V();
  v.G_icons = engine::newGroup(&game().stage.root());  // the corner row holds the number
  const int answeredBefore = G().integer("numberOfQuestionsAnswered");
  q.t.advance(999);
  EXPECT_EQ(questionVars().countDown, 1000) << "no tick during the first second";
  q.t.advance(1);
  EXPECT_NEAR(questionVars().countDown, 999.35, 1e-9);
  EXPECT_EQ(engine::lockAlive(v.countDown_D)->text(), "16");
  auto meter = engine::lockAlive(v.countDownMeter_D);
  // Reads the fill anew at each call, since the countdown repaints the same meter.
  auto colour = [&] { return meter->fill.top; };
  // Number 6 first shows at tick 939 (countDown below 390), number 3 at tick 1239.
  q.t.advance(18.0 * 937);
  EXPECT_EQ(colour().b, 0.75f);
  q.t.advance(18);
  EXPECT_EQ(engine::lockAlive(v.countDown_D)->text(), "6");
  EXPECT_EQ(colour().r, 1);
  EXPECT_EQ(colour().g, 1);
  EXPECT_EQ(colour().b, 0);
  // This reaches tick 1238 with 195.3 left, still yellow. Tick 1239 leaves 194.65, shows 3 and
  // takes the green out, which makes the meter red.
  q.t.advance(18.0 * 299);
  EXPECT_EQ(colour().g, 1);
  q.t.advance(18);
  EXPECT_EQ(engine::lockAlive(v.countDown_D)->text(), "3");
  EXPECT_EQ(colour().g, 0);
  // Out of time at tick 1539: a life, counted as answered and not right, no read-answer button.
  q.t.advance(18.0 * 299);
  EXPECT_GT(questionVars().countDown, 0);
  EXPECT_EQ(G().integer("lives"), 10);
  q.t.advance(18);
  // -1000 marks a countdown that is over, and a right answer ends on the same value once its
  // points are paid.
  EXPECT_EQ(questionVars().countDown, -1000);
  EXPECT_EQ(G().integer("lives"), 9);
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), answeredBefore + 1);
  EXPECT_EQ(G()["questionCounterPerCategory"][1], 2);
  EXPECT_EQ(v.thisAnswerRight, "no");
  // The field tests false after a time-out, whereas a right answer leaves the text "no" in it.
  EXPECT_FALSE(v.isAnswerRightThisTime) << "the time ran out";
  EXPECT_FALSE(engine::alive(v.tryAgain_D));
  EXPECT_EQ(G().num("accuracy"), 0);
  // The continue buttons are looked for one millisecond later, so that work queued by the time-out
  // has run.
  q.t.advance(1);
  EXPECT_TRUE(engine::alive(v.continue_C));
  EXPECT_TRUE(engine::alive(v.continue2_C)) << "the paid try-again on the question screen";
  // The count may fall as finished timers drop out, but a countdown still running would keep
  // adding its next tick. Hence the comparison is "at most" rather than "equal".
  const size_t timers = game().loop.timerCount();
  q.t.advance(1000);
  EXPECT_LE(game().loop.timerCount(), timers) << "no tick after the time-out";
}

TEST(Countdown, PausesWhileTheMessageBoxIsUp) {
  QuestionGame q;
  q.ask();
  q.toTick(1);
  V().displayMessageIsUp = true;
  const double before = questionVars().countDown;
  // 900 ms would hold 50 ticks and take 32.5 off the countdown if the message box did not stop it.
  q.t.advance(18 * 50);
  EXPECT_EQ(questionVars().countDown, before);
  V().displayMessageIsUp = false;
  // 200 ms leaves room for several ticks, and only a fall is checked, so the test does not depend
  // on the moment the countdown resumes.
  q.t.advance(200);
  EXPECT_LT(questionVars().countDown, before);
}

TEST(RightAnswer, BeforeTheFirstTickScores51PointsAndPaysGoldOnEvery25th) {
  QuestionGame q;
  q.ask();
  // Starting from 10 shows that the 51 points are added to the score and do not replace it.
  G().set("score", 10);
  q.tapPane(questionVars().correctAnswer);
  Vars& v = V();
  EXPECT_EQ(v.thisAnswerRight, "yes");
  EXPECT_EQ(v.isAnswerRightThisTime, "no");
  EXPECT_EQ(questionVars().questionCompletion, 1);
  EXPECT_EQ(G().integer("numberOfQuestionsAnsweredRight"), 1);
  EXPECT_EQ(G().num("accuracy"), 100);
  EXPECT_EQ(G()["questionCounterPerCategory"][1], 2);
  EXPECT_TRUE(engine::alive(v.G_bigFirework));
  const auto plays = q.t.mixer().callsOf("play");
  ASSERT_GE(plays.size(), 2u);
  // The scream belongs to a very quick answer. It need not be the first sound, so all plays are
  // searched.
  bool scream = false;
  for (const auto& p : plays) scream = scream || p.sound.find("crowdscream") != std::string::npos;
  EXPECT_TRUE(scream);
  EXPECT_EQ(engine::lockAlive(v.tryAgain_D)->text(), "Read Answer in Bible");
  // Three points every 14 ms while 1000 drains by 60: 17 steps.
  q.t.advance(14 * 17);
  EXPECT_EQ(G().integer("score"), 61);
  EXPECT_EQ(G().integer("coinsEarned"), 2) << "points 25 and 50";
  EXPECT_FALSE(engine::alive(v.continue_C));
  // The eighteenth step finds nothing left to drain and closes the payment. The extra millisecond
  // lets what it queued run, such as the continue button and the saving of the record.
  q.t.advance(14 + 1);
  EXPECT_EQ(questionVars().countDown, -1000);
  EXPECT_TRUE(engine::alive(v.continue_C));
  EXPECT_TRUE(q.called("accessDB updateMainGameVariables"));
  EXPECT_FALSE(engine::alive(v.continue2_C)) << "no try-again after a right answer";
}

TEST(RightAnswer, WithThirtyLeftScoresThreePoints) {
  QuestionGame q;
  q.ask();
  q.toTick(1);
  // Set by hand so that a single step of 60 uses up what is left: one step, three points. The five
  // intervals waited below would show any step too many.
  questionVars().countDown = 30;
  q.tapPane(questionVars().correctAnswer);
  q.t.advance(14 * 5);
  EXPECT_EQ(G().integer("score"), 3);
  bool crowd = false;
  for (const auto& p : q.t.mixer().callsOf("play"))
    crowd = crowd || p.sound.find("crowd1") != std::string::npos || p.sound.find("crowd2") != std::string::npos;
  EXPECT_TRUE(crowd);
}

TEST(WrongAnswer, CostsALifeAndOffersTheBibleWithASecondTry) {
  QuestionGame q;
  q.ask();
  q.toTick(10);
  // The row is drawn at random, so the position of a wrong answer has to be asked for after the
  // question is on the screen.
  const int wrong = q.wrongPosition();
  q.tapPane(wrong);
  Vars& v = V();
  EXPECT_FALSE(questionVars().countDownActive);
  EXPECT_EQ(G().integer("lives"), 9);
  EXPECT_EQ(v.thisAnswerRight, "no");
  EXPECT_EQ(questionVars().questionCompletion, 0);
  EXPECT_EQ(engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(wrong - 1)])->fill.top.r, 1);
  // The four other panes, the fifth choice among them, disappear at once; the chosen one stays and
  // turns red.
  for (int p = 1; p <= 5; ++p)
    if (p != wrong) {
      EXPECT_FALSE(engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(p - 1)])->visible);
    }
  EXPECT_EQ(engine::lockAlive(v.tryAgain_D)->text(), "Read Answer in Bible & Try Again");
  // The chosen pane and the button below it move, so their places are compared only after 500 ms.
  q.t.advance(500);
  auto pane = engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(wrong - 1)]);
  auto button = engine::lockAlive(v.hilightTryAgain_D);
  EXPECT_NEAR(pane->y, engine::lockAlive(questionVars().answerPane_D[0])->y, 0.01) << "moved to the first pane's place";
  EXPECT_NEAR(button->y, pane->y + pane->height + 0.05 * v.H, 0.01);
  // The highlight blinks 20 times, 300 ms apart.
  q.t.advance(300 - 500 % 300);
  EXPECT_EQ(button->fill.top.b, v.color1a.b);
  q.t.advance(300 * 18);
  EXPECT_EQ(button->fill.top.b, v.color1a.b);
  // A second pane cannot be answered: the first answer stands.
  q.tapPane(wrong == 1 ? 3 : 1);
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 1);
  EXPECT_EQ(G().integer("lives"), 9);
  // The music: the wrong-answer tune once, then the progress tune fading in.
  const auto music = q.t.mixer().callsOf("music");
  ASSERT_GE(music.size(), 2u);
  EXPECT_EQ(music[music.size() - 2].sound, v.answeredWrongMusic);
  EXPECT_EQ(music.back().sound, v.progressScreenMusic);
}

// The fifth choice counts as answered and not right, but it costs no life. It makes no try-again
// button, since the Bible opens by itself a moment later.
TEST(WrongAnswer, TheFifthChoiceCostsNoLifeAndOpensTheBible) {
  QuestionGame q;
  q.ask();
  q.tapPane(5);
  EXPECT_EQ(G().integer("lives"), 10);
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 1);
  EXPECT_EQ(G().integer("numberOfQuestionsAnsweredRight"), 0);
  EXPECT_EQ(V().chosenPowerUp, 1);
  EXPECT_FALSE(engine::alive(V().tryAgain_D));
  q.t.advance(1);
  EXPECT_TRUE(q.called("readBibleScreen"));
}

TEST(Certificates, TheLastQuestionOfACategoryEarnsItsCertificateAndTheFifthTheSixth) {
  enum How { Right, Wrong, TimeOut };
  // The three ways to finish a question must award the same certificates, so each gets a game of
  // its own with the same record.
  for (How how : {Right, Wrong, TimeOut}) {
    QuestionGame q;
    G().set("questionCounterPerCategory", json::array({0, 2, 1, 1, 1, 1}));
    // One letter per certificate. The first category's is missing, and so is the sixth, which
    // stands for all five categories; finishing the first must therefore earn both.
    G().set("certsEarned", "NYYYYN");
    q.ask(2);
    if (how == Right) q.tapPane(questionVars().correctAnswer);
    if (how == Wrong) q.tapPane(q.wrongPosition());
    // The time runs out at tick 1539, which is 1000 + 18 * 1538 = 28684 ms. This waits 28720 ms,
    // two ticks beyond it.
    if (how == TimeOut) q.t.advance(1000 + 18 * 1540);
    EXPECT_EQ(G().text("certsEarned"), "YYYYYY") << how;
    EXPECT_EQ(G()["newCertToCelebrateA"], json::array({1}));
    EXPECT_EQ(G()["newCertToCelebrateB"], json::array({1, 6}));
    EXPECT_EQ(G().text("reportDateCertEarnedToThisField"), "dateCert1Earned");
    q.t.advance(1);
    EXPECT_TRUE(q.called("accessDB updateMainGameVariables"));
  }
  // A certificate already earned is not earned again; an unfinished category earns nothing.
  QuestionGame q;
  G().set("certsEarned", "NNNNNN");
  q.ask(3);
  q.tapPane(q.wrongPosition());
  EXPECT_EQ(G().text("certsEarned"), "NNNNNN");
}

TEST(EndOfGame, UpdatesTheBestAccuracyOnlyWhenBeatenAndTellsTheServer) {
  struct Case {
    double best;
    double expectedBest;
  } cases[] = {{40, 50}, {60, 60}};
  for (const auto& c : cases) {
    QuestionGame q;
    G().set("questionCounterPerCategory", json::array({0, 2, 3, 1, 1, 1}));
    // Three answered with one right become four with two right, an accuracy of 50 %. That beats a
    // best of 40 and leaves a best of 60 alone.
    G().set("numberOfQuestionsAnswered", 3);
    G().set("numberOfQuestionsAnsweredRight", 1);
    G().set("bestFinishedAccuracy", c.best);
    G().set("score", 120);
    q.ask(2);
    q.tapPane(questionVars().correctAnswer);
    EXPECT_EQ(G().num("accuracy"), 50);
    EXPECT_EQ(G().num("bestFinishedAccuracy"), c.expectedBest);
    if (c.best < 50) {
      EXPECT_EQ(G().integer("bestFinishedScore"), 120) << "the score before the points of this answer";
    }
    EXPECT_EQ(q.t.mixer().callsOf("music").back().sound, V().startGameMusic);
    // The player is added to the finishers one second after the answer, and the best accuracy is
    // asked for one second after that. The checks on both sides of each step hold this order.
    q.t.advance(999);
    EXPECT_FALSE(q.called("accessDB addToFinishers"));
    q.t.advance(1);
    EXPECT_TRUE(q.called("accessDB addToFinishers"));
    EXPECT_FALSE(q.called("accessDB getBestFinishedAccuracy"));
    q.t.advance(1000);
    EXPECT_TRUE(q.called("accessDB getBestFinishedAccuracy"));
  }
}

TEST(Meter, ProgressBarsAreCancelled) {
  QuestionGame q;
  auto bar = engine::newRect(&game().stage.root(), 0, 0, 0, 10);
  engine::TweenSpec grow;
  grow.target = bar;
  grow.time = 1500;
  grow.to.width = 100.0f;
  // The test puts its own tween where the progress screen keeps one. The full 1500 ms then pass,
  // after which a tween still running would have made the bar 100 wide.
  progressVars().meterTransition1 = game().loop.tween(grow);
  cancelMeterTransitions();
  q.t.advance(1500);
  EXPECT_EQ(bar->width, 0);
}

// The order matters: a wrong answer, the mark that the question is being tried again, the counter
// operation, and only then the second ask. The loop covers both outcomes of the second try.
TEST(WrongAnswer, ASecondTryAfterReadingHidesTheOtherAnswersWithTheirPanes) {
  for (bool right : {false, true}) {
    QuestionGame q;
    q.ask();
    q.tapPane(q.wrongPosition());
    q.t.advance(600);
    V().lastQuestionTriedToReanswer = questionVars().question;  // the reader was opened for it
    callOp("bringQuestionCounterBackOne");
    q.ask();
    const int chosen = right ? questionVars().correctAnswer : q.wrongPosition();
    q.tapPane(chosen);
    q.t.advance(600);
    for (int p = 1; p <= 5; ++p) {
      auto text = engine::lockAlive(questionVars().answers_D[static_cast<size_t>(p - 1)]);
      auto pane = engine::lockAlive(questionVars().answerPane_D[static_cast<size_t>(p - 1)]);
      // Visibility and alpha are taken over the whole chain of parents, so a text also counts as
      // hidden when a group above it is hidden or fully transparent.
      const bool textShown = text->worldVisible() && text->worldAlpha() > 0;
      const bool paneShown = pane->worldVisible() && pane->worldAlpha() > 0;
      EXPECT_EQ(textShown, p == chosen) << "answer " << p << (right ? " after a right one" : " after a wrong one");
      EXPECT_EQ(paneShown, p == chosen) << "pane " << p;
    }
  }
}
