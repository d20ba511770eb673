// The set-up that brings a game to its last questions, the developer switches, and the game that plays itself,
// in the process on the virtual clock.

#include "tools/self_play.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/saved_game.h"
#include "play/question.h"
#include "support/test_game.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::TestGame;

namespace {

// A registered player who has seen the tutorial: start-up leads to the title screen.
const char* kPlayer =
    R"({"registration":1,"auth_type":"email","agreeToTerms":"yes","shownTutorial":1,"lives":10,"goldCoins":50,)"
    R"("DB_id":"12"})";

// A started game whose five categories hold the given numbers of questions (answer 1 right), on the title screen.
class BankedGame {
 public:
  explicit BankedGame(const std::vector<int>& sizes) {
    json index = {{"texts", json::array()}, {"filenames", json::array()}};
    for (size_t k = 0; k < sizes.size(); ++k) {
      const std::string file = "category" + std::to_string(k + 1) + ".json";
      index["texts"].push_back("Category " + std::to_string(k + 1));
      index["filenames"].push_back(file);
      // set starts as null and turns into an object of arrays with the first push_back. A size of
      // 0 would leave it null and the file would hold no lists, so the sizes have to be at least
      // 1.
      json set;
      for (int n = 1; n <= sizes[k]; ++n) {
        set["questions"].push_back("Question " + std::to_string(n) + " of category " + std::to_string(k + 1) + "?");
        for (int a = 1; a <= 4; ++a) set["answers" + std::to_string(a)].push_back("Answer " + std::to_string(a));
        // The right answer is text and the level a number, just as the question converter writes
        // them.
        set["correctanswer"].push_back("1");
        set["levels"].push_back(1);
        set["answerbooks"].push_back("John");
        set["answerverses"].push_back("3:16");
      }
      t.resources().write("questions/" + file, set.dump());
    }
    // The whole bank and the saved player have to be in place before start(), which loads them.
    t.resources().write("questions/categories.json", index.dump());
    t.writeGameJson(kPlayer);
    t.start();
  }
  TestGame t{Options{}, false};
};

// Slots count from 1 and the array from 0. Slot 1 belongs to no category and its counter stays 0,
// so category k has slot k + 1: counter(2) is that of the first category.
int counter(int slot) { return G()["questionCounterPerCategory"][static_cast<size_t>(slot - 1)].get<int>(); }
}  // namespace

TEST(EndOfGameSetUp, OneLeftPerCategoryAndTheNextFiveAnswersFinishTheGame) {
  BankedGame b({100, 80, 90, 60, 70});
  // The values set here are leftovers of an earlier finish that the set-up has to clear. The
  // number of right answers is the exception: 7 must still be there afterwards.
  G().set("certsEarned", "YNYNN");
  G().set("reportDateCertEarnedToThisField", "dateCert1Earned");
  G().set("newCertToCelebrateA", json::array({1}));
  G().set("newCertToCelebrateB", json::array({1, 3}));
  G().set("sentDBfinishedData", "CALL updateFinishers(...)");
  G().set("doTheseParamsAfterFinishedData", json{{"command", "reportSession"}});
  G().set("numberOfQuestionsAnsweredRight", 7);

  setUpGameToTestFinish(1);

  // A counter is the number of the next question. With one left of 100 it is 100 - 1 + 1 = 100, so
  // 99 count as answered, and 99 + 79 + 89 + 59 + 69 = 395.
  EXPECT_EQ(G()["questionCounterPerCategory"], json({0, 100, 80, 90, 60, 70}));
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 395);
  EXPECT_EQ(G().integer("numberOfQuestionsAnsweredRight"), 7);
  EXPECT_EQ(G().text("certsEarned"), "NNNNNN");
  EXPECT_EQ(G()["newCertToCelebrateA"], json::array());
  EXPECT_EQ(G()["newCertToCelebrateB"], json::array());
  for (const char* gone : {"reportDateCertEarnedToThisField", "sentDBfinishedData", "doTheseParamsAfterFinishedData"})
    EXPECT_FALSE(G().has(gone)) << gone;
  // The set-up must also save the game, not just change it in memory.
  EXPECT_EQ(json::parse(b.t.savedGame())["numberOfQuestionsAnswered"], 395);

  b.t.advance(6000);  // on the title screen
  for (int slot = 2; slot <= 6; ++slot) {
    // Setting the spin's result directly picks the category without turning the wheel.
    V().spinResult = slot;
    questionScreen();
    b.t.advance(1000);
    engine::TouchEvent ended;
    ended.phase = engine::Phase::Ended;
    // Even slots are answered right and odd ones wrong. The remainder keeps the wrong choice
    // within 1 to 4 and different from the right one: 1 gives 2, and 4 gives 1.
    L_questionAnswered(ended, slot % 2 == 0 ? questionVars().correctAnswer : questionVars().correctAnswer % 4 + 1);
    b.t.advance(2000);
  }
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), V().totalNumberOfQuestions);
  EXPECT_EQ(V().totalNumberOfQuestions, 400);
  EXPECT_TRUE(b.t.logged("the last question of the game has been answered"));
  // Slots 3 and 5 were answered wrong, so the certificates depend on finishing the questions, not
  // on getting the last one right.
  EXPECT_EQ(G().text("certsEarned"), "YYYYYY");
}

TEST(EndOfGameSetUp, FifteenLeftAndASmallCategoryStartsFromItsFirstQuestion) {
  BankedGame b({40, 15, 10, 16, 30});
  setUpGameToTestFinish(15);
  // 40 - 15 + 1 = 26, 16 gives 2 and 30 gives 16. For 15 the result is exactly 1, and for 10 it
  // would be -4, so it is held at 1 and nothing there counts as answered.
  EXPECT_EQ(G()["questionCounterPerCategory"], json({0, 26, 1, 1, 2, 16}));
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 25 + 0 + 0 + 1 + 15);
}

TEST(EndOfGameSetUp, IsReachedByName) {
  BankedGame b({3, 3, 3, 3, 3});
  callOp("setUpGameToTestFinish", {2});
  EXPECT_EQ(counter(2), 2);
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 5);
}

#if LUMORA_DEVELOPER_SWITCHES

namespace {

// The switches are process-wide: every test leaves them as it found them.
struct Switches {
  // Declare this before the game in a test: it is then destroyed last, and the switches keep their
  // values until the game is gone.
  Switches() { developerSwitches() = {}; }
  ~Switches() { developerSwitches() = {}; }
  DeveloperSwitches& operator*() { return developerSwitches(); }
};

}  // namespace

TEST(DeveloperSwitches, AreSetByNameAndValue) {
  Switches s;
  std::string error;
  struct Case {
    std::string setting;
    bool accepted;
  };
  // A bare name switches on, and =1 and =on do the same. testAllQuestionsByPlayingThem also takes
  // 2 but not 3.
  for (const Case& c : {Case{"saveQuestions", true}, Case{"testAllQuestionsAutomatically=1", true},
                        Case{"increaseGoldAndLives=on", true}, Case{"testAllQuestionsByPlayingThem=2", true},
                        Case{"testAllQuestionsByPlayingThem=3", false}, Case{"increaseGoldAndLives=maybe", false},
                        Case{"playForMe", false}})
    EXPECT_EQ(setDeveloperSwitch(c.setting, error), c.accepted) << c.setting;
  EXPECT_TRUE((*s).saveQuestions);
  EXPECT_TRUE((*s).testAllQuestionsAutomatically);
  // The refused "maybe" came after "on", and the refused 3 after 2, so these checks also show that
  // a refused setting leaves the old value alone.
  EXPECT_TRUE((*s).increaseGoldAndLives);
  EXPECT_EQ((*s).testAllQuestionsByPlayingThem, 2);
  EXPECT_NE(error.find("playForMe"), std::string::npos);
  ASSERT_TRUE(setDeveloperSwitch("testAllQuestionsByPlayingThem", error));
  EXPECT_EQ((*s).testAllQuestionsByPlayingThem, 1);
}

TEST(DeveloperSwitches, SaveQuestionsConvertsTheTableInsteadOfStartingTheGame) {
  Switches s;
  (*s).saveQuestions = true;
  TestGame t(Options{}, false);
  t.resources().write("questions/q-lumora.txt",
                      "#\tQuestion\tAnswers\tCorrect\tLevel\tBook\tPassage\tCategory\r"
                      "1\tWho?\ta;b;c;d\t1\t1\tJohn\t3:16\tThe Gospels\r"
                      "2\tWhere?\ta;b;c;d\t2\t1\tActs\t1:8\tThe Church\r");
  t.writeGameJson(kPlayer);
  t.start();
  // Six seconds are enough for a normal start to reach the title screen, which gives the checks
  // for its absence their meaning.
  t.advance(6000);
  EXPECT_TRUE(t.documents().exists("categories.json"));
  EXPECT_TRUE(t.documents().exists("thegospels.json"));
  EXPECT_TRUE(t.logged("DONE - now copy the newly created .JSON file from the Sandbox into the game folder"));
  EXPECT_EQ(V().totalNumberOfQuestions, 0);  // nothing loaded
  EXPECT_FALSE(displayed(V().G_title));
  EXPECT_FALSE(game().flags.systemEventsRegistered);
  // Under this switch a database command is logged and dropped before any query is made.
  callOp("accessDB", {json{{"command", "reportSession"}}});
  EXPECT_TRUE(t.logged("a developer switch suppresses the database command reportSession"));
  EXPECT_FALSE(t.logged("query 25"));
}

TEST(DeveloperSwitches, TheSelfTestRunsInsteadOfTheGame) {
  Switches s;
  (*s).testAllQuestionsAutomatically = true;
  TestGame t;
  t.writeGameJson(kPlayer);
  t.start();
  t.advance(6000);
  EXPECT_TRUE(t.logged("done with testAllQuestionAnswers"));
  // Unlike the conversion, the self-test needs the questions, so the bank is loaded although the
  // title screen stays away.
  EXPECT_GT(V().totalNumberOfQuestions, 0);
  EXPECT_FALSE(displayed(V().G_title));
  EXPECT_FALSE(game().flags.finallyFinishedInit);
}

TEST(SelfPlay, PlaysAGameSetUpWithTwoLeftToGameOver) {
  Switches s;
  (*s).testAllQuestionsByPlayingThem = 1;
  (*s).increaseGoldAndLives = true;
  BankedGame b({3, 3, 3, 3, 3});
  EXPECT_EQ(G().integer("goldCoins"), 50000);
  EXPECT_EQ(G().integer("lives"), 2000);
  // Two of three questions are left in each category: 5 count as answered and 10 remain to be
  // played, which gives the 15 below.
  setUpGameToTestFinish(2);
  // The loop runs at most 900 seconds of virtual time, so a game that hangs fails at the next
  // check instead of running forever.
  for (int second = 0; second < 900 && !b.t.logged("end of the game"); ++second) b.t.advance(1000);

  EXPECT_TRUE(b.t.logged("end of the game"));
  EXPECT_FALSE(b.t.logged("THIS IS WHERE WE ARE STUCK!"));
  EXPECT_EQ(G().integer("numberOfQuestionsAnswered"), 15);
  EXPECT_EQ(b.t.countLogged("the game plays itself: answer"), 10u);
  // Half of the 10 answers are right, so the run covers both the way on after a right answer and
  // the one through the Bible screen.
  EXPECT_EQ(b.t.countLogged("(right)"), 5u);
  EXPECT_EQ(G().integer("numberOfQuestionsAnsweredRight"), 5);
  // Every wrong answer was read in the Bible before going on.
  EXPECT_EQ(b.t.countLogged("go2 {1, readBibleScreen, []}"), 5u);
  auto title = engine::lockAlive(V().progressTitle_D);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Game Over!");
  EXPECT_TRUE(b.t.logged("levelUpScreen"));
}

TEST(SelfPlay, StopsAtAQuestionThatCannotBeDrawn) {
  Switches s;
  (*s).testAllQuestionsByPlayingThem = 1;
  (*s).increaseGoldAndLives = true;
  BankedGame b({2, 2, 2, 2, 2});
  // The text is changed in the loaded bank because a lone E9 byte is not valid UTF-8, and dump()
  // would throw on it while the question files were being written.
  for (auto& set : V().questions)
    if (set)
      for (auto& q : set->questions) q = "Caf\xE9?";
  b.t.advance(20000);

  EXPECT_TRUE(b.t.logged("THIS IS WHERE WE ARE STUCK!"));
  EXPECT_TRUE(b.t.logged("=== TEXT=|||Caf\xE9?|||"));
  // The bytes of the question are logged to show the culprit: C, a and f take positions 1 to 3,
  // and E9, which is 233, is the fourth.
  EXPECT_TRUE(b.t.logged("4\t.\t233"));
  // Giving up ends the self-play and turns the gold switch off, with the question left on the
  // screen and no answer given.
  EXPECT_FALSE(selfPlaying());
  EXPECT_FALSE((*s).increaseGoldAndLives);
  EXPECT_FALSE(b.t.logged("the game plays itself: answer"));
  EXPECT_TRUE(displayed(V().G_question));
}

#endif
