/*
 * Drives the verse reader inside a test game and reads the result back from the scene. The fixture
 * writes two small book files into the test's resources and starts the game; a test then puts a
 * question with its books and verses into the shared question variables and calls readBibleScreen,
 * which works from them, so ask has to come first. The clock moves only by advance, which lets
 * slides and delays be checked to the millisecond. The last test calls the share text function
 * alone, without a game.
 */
#include "screens/bible_screen.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/progress_test_support.h"
#include "support/test_game.h"
#include "play/progress_vars.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::TestGame;

namespace {

// The gaps matter: 3:19 is absent for the missing verse test, and chapter 4 ends after two verses,
// so a range across chapters stays short.
const char* kJohn =
    "{3:16}For God so loved the world.\n{3:17}For God did not send his Son to judge.\n{3:18}He who believes is not "
    "judged.\n{4:1}Therefore when the Lord knew.\n{4:2}Although Jesus himself did not baptize.\n{5:1}After these "
    "things there was a feast.\n{5:2}Now in Jerusalem there is a pool.\n{5:3}In these lay a great multitude.\n";
const char* kActs = "{1:8}But you will receive power.\n{1:9}When he had said these things.\n";

// The two lists run in parallel: entry i of books names the book of entry i of verses. Nothing is
// drawn until readBibleScreen is called.
void ask(const std::string& question, std::vector<std::string> books, std::vector<std::string> verses) {
  questionVars().question = question;
  questionVars().bookRefs = std::move(books);
  questionVars().verseRefs = std::move(verses);
}

// The texts of the scrolling content, top to bottom.
std::vector<std::string> contentLines() {
  std::vector<std::string> out;
  for (const auto& c : engine::lockAlive(V().G_readBibleContent)->children())
    if (c->kind() == engine::Kind::Text) out.push_back(c->text());
  return out;
}

// Matches any part of the image path. Removed nodes are skipped so that a screen shown earlier
// does not count; with several matches the last one visited is returned, with none nullptr.
engine::Node* imageNamed(const std::string& name) {
  engine::Node* found = nullptr;
  engine::visit(game().stage.root(), [&](engine::Node& n) {
    if (!n.removed() && n.imagePath.find(name) != std::string::npos) found = &n;
  });
  return found;
}

struct Reader : ::testing::Test {
  TestGame t;
  void SetUp() override {
    // Folder and file name must match what the lookup builds from translation, book number and
    // book name, or the verses become error lines.
    t.resources().write("bibles/ENG_WEB/43-John.ENG_WEB.txt", kJohn);
    t.resources().write("bibles/ENG_WEB/44-Acts.ENG_WEB.txt", kActs);
    t.start();
    t.advance(10);
  }
  // Declared after t, so it is constructed after the game and destroyed before it.
  lumora::testing::Captured quiet;
  void tapOn(const engine::Node& n) {
    const auto b = n.stageBounds();
    t.tap((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  }
};

}  // namespace

TEST_F(Reader, ShowsTheQuestionTheReferenceAndTheVerses) {
  ask("Who so loved the world?", {"John"}, {"3:16-18"});
  readBibleScreen();
  const auto lines = contentLines();
  // Question and reference, then verses 16, 17 and 18: 2 + 3 lines.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Who so loved the world?");
  EXPECT_EQ(lines[1], "John 3:16-18");
  EXPECT_EQ(lines[2], "16  For God so loved the world.");
  EXPECT_EQ(lines[4], "18  He who believes is not judged.");
  EXPECT_EQ(questionVars().answerBookNumber, 43);
  EXPECT_EQ(V().lastQuestionTriedToReanswer, "Who so loved the world?");
  EXPECT_FALSE(displayed(progressVars().nextRef_C)) << "one passage: no next-reference button";
  // It slides in from below and shows continue 1 ms after it is built.
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_readBible)->y, static_cast<float>(V().FH));
  t.advance(1);
  EXPECT_TRUE(displayed(V().continue_C));
  // With the 1 ms above, the slide from y = FH to 0 is over by 651 ms.
  t.advance(650);
  EXPECT_FLOAT_EQ(engine::lockAlive(V().G_readBible)->y, 0);
  EXPECT_EQ(t.mixer().callsOf("music").back().sound, V().readBibleMusic);
}

TEST_F(Reader, APassageAcrossChaptersNumbersEachChapterFromOne) {
  ask("Q", {"John"}, {"4:1-5:2"});
  readBibleScreen();
  const auto lines = contentLines();
  // 4:1, 4:2, 5:1 and 5:2 give four verse lines after the two heading lines. A verse line carries
  // no chapter, so the numbers go 1, 2, 1, 2.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "John 4:1-5:2");
  EXPECT_EQ(lines[2], "1  Therefore when the Lord knew.");
  EXPECT_EQ(lines[3], "2  Although Jesus himself did not baptize.");
  EXPECT_EQ(lines[4], "1  After these things there was a feast.");
  EXPECT_EQ(lines[5], "2  Now in Jerusalem there is a pool.");
}

TEST_F(Reader, TheNextReferenceButtonStepsThroughThePassagesAndRoundAgain) {
  ask("Q", {"John", "Acts", "John"}, {"3:16", "1:8", "5:3"});
  // The index counts from 1. Three taps take it to 2, to 3 and back to 1, which is why Acts comes
  // first in the list below and John 3:16 last.
  V().currentAnswerVerseNumber = 1;
  readBibleScreen();
  for (const char* expected : {"Acts 1:8", "John 5:3", "John 3:16"}) {
    // Lets the slide finish before the button's position is read. The button is looked up again
    // each round, since a tap takes the reader down and brings up a new one.
    t.advance(650);
    auto disc = engine::lockAlive(progressVars().nextRef_C);
    ASSERT_TRUE(disc);
    tapOn(*disc);
    EXPECT_FALSE(displayed(V().G_readBible));
    // 49 + 1 pins the gap: the next passage appears 50 ms after the tap and not earlier.
    t.advance(49);
    EXPECT_FALSE(displayed(V().G_readBible));
    t.advance(1);
    ASSERT_TRUE(displayed(V().G_readBible));
    EXPECT_EQ(contentLines()[1], expected);
  }
  EXPECT_EQ(V().currentAnswerVerseNumber, 1);
}

TEST_F(Reader, TheContentsAreShownMonospacedAndShrunkToFit) {
  // Registered with a Facebook ID, so the share icon missing at the end is due to the contents
  // page and not to the player's account.
  G().set("registration", 1);
  G().set("facebook_ID", "1234567");
  ask("Which book comes first?", {"Contents"}, {"1:1"});
  readBibleScreen();
  const auto lines = contentLines();
  // Question and title, then a column heading and 66 books.
  ASSERT_EQ(lines.size(), 2u + 67u);
  EXPECT_EQ(lines[1], "Table of Contents");
  EXPECT_EQ(lines[2], "#  OT NT Bible Book");
  EXPECT_EQ(lines[3], "01 01    Genesis");
  float size = 0;
  const auto& children = engine::lockAlive(V().G_readBibleContent)->children();
  // Starts at 2 to pass over the question and the title, which are not bound to the monospaced
  // font or the common size.
  for (size_t i = 2; i < children.size(); ++i) {
    const auto& c = children[i];
    if (c->kind() != engine::Kind::Text) continue;
    EXPECT_EQ(c->fontFile(), V().font(6));
    EXPECT_LE(c->contentWidth(), V().W);
    if (size == 0) size = c->fontSize();
    EXPECT_FLOAT_EQ(c->fontSize(), size) << "every line at the same size";
  }
  EXPECT_LE(size, V().mainFontSize);
  EXPECT_EQ(imageNamed("fbshareicon.png"), nullptr) << "no Facebook share for the table of contents";
}

TEST_F(Reader, ARegisteredFacebookPlayerCanShareTheVerse) {
  std::vector<Args> shares;
  // Puts a recorder in place of the share operation, so the tap leaves its arguments in shares.
  registerOp(opWithArgs("fbShare", [&](const Args& a) { shares.push_back(a); }));
  G().set("registration", 1);
  G().set("facebook_ID", "1234567");
  ask("Q", {"Acts"}, {"1:8"});
  readBibleScreen();
  engine::Node* icon = imageNamed("fbshareicon.png");
  ASSERT_NE(icon, nullptr);
  // Waits out the slide, because tapOn aims at the bounds the icon has at that moment.
  t.advance(651);
  tapOn(*icon);
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0][0]["phase"], "ended");
  EXPECT_EQ(progressVars().bibleShareText, "Acts 1:8 - 8  But you will receive power.");
}

TEST_F(Reader, AMissingVerseAndAWrongBookAreShownAndLogged) {
  ask("Q", {"Jhon"}, {"3:16"});
  readBibleScreen();
  EXPECT_TRUE(t.logged("BOOK NAME WRONG - V.answerBook='Jhon'"));
  // Verses 16 to 18 exist and 19 does not, so the error text stands as the last line, behind its
  // own verse number.
  ask("Q", {"John"}, {"3:16-19"});
  readBibleScreen();
  EXPECT_EQ(contentLines().back(), "19  ERROR filename:43-John.ENG_WEB.txt, chapter:3, verse:19");
}

TEST_F(Reader, ScrollingStopsAtBothEndsAndDropsAnOvershoot) {
  ask("Q", {"John"}, {"3:16-5:3"});
  readBibleScreen();
  t.advance(700);
  auto content = engine::lockAlive(V().G_readBibleContent);
  // Make the passage long enough to scroll.
  for (int i = 0; i < 40; ++i)
    engine::newText(content.get(), "line", 0, static_cast<float>(V().H * (0.5 + 0.05 * i)), 0, V().font(4), 20);
  const float x = static_cast<float>(V().W / 2), y = static_cast<float>(V().H / 2);
  game().stage.touch(engine::Phase::Began, x, y);
  game().stage.touch(engine::Phase::Moved, x, y);
  game().stage.touch(engine::Phase::Moved, x, y - 100);
  EXPECT_FLOAT_EQ(content->y, -100);
  // The move from y - 100 to y + 50 is +150, which would put the content at -100 + 150 = 50, past
  // the top.
  game().stage.touch(engine::Phase::Moved, x, y + 50);
  EXPECT_FLOAT_EQ(content->y, -100) << "a pull past the top is dropped";
  // The dropped move still counts as the last finger position: from y + 50 to y + 20 is -30, so
  // -100 becomes -130. Measured from y - 100 it would have been +120 and dropped again.
  game().stage.touch(engine::Phase::Moved, x, y + 20);
  EXPECT_FLOAT_EQ(content->y, -130);
  game().stage.touch(engine::Phase::Ended, x, y + 20);
  EXPECT_EQ(V().lastYPos, -77777);
  // Content shorter than 0.7 H does not scroll.
  ask("Q", {"Acts"}, {"1:8"});
  readBibleScreen();
  t.advance(700);
  content = engine::lockAlive(V().G_readBibleContent);
  const float top = static_cast<float>(V().H * 0.11);
  game().stage.touch(engine::Phase::Began, x, top);
  game().stage.touch(engine::Phase::Moved, x, top);
  game().stage.touch(engine::Phase::Moved, x, top - 10);
  game().stage.touch(engine::Phase::Ended, x, top - 10);
  EXPECT_FLOAT_EQ(content->y, 0);
}

TEST(BibleShareText, IsCutAfter422CharactersWhenLongerThan425) {
  EXPECT_EQ(bibleShareText("John 3:16", {"16  a", "17  b"}), "John 3:16 - 16  a\n17  b");
  // "John 3:16" has 9 characters and " - " has 3, so 413 more make exactly 425, which is left
  // whole.
  const std::string fits(425 - 12, 'x');
  EXPECT_EQ(bibleShareText("John 3:16", {fits}).size(), 425u);
  // 426 characters are cut to 422 and "..." is added, 425 again. Positions 419 to 421 are the last
  // kept ones.
  const std::string cut = bibleShareText("John 3:16", {fits + "y"});
  EXPECT_EQ(cut.size(), 425u);
  EXPECT_EQ(cut.substr(419), "xxx...");
}
