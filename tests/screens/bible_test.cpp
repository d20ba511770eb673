// The verse lookup on small verse files written into the test's resources.

#include "screens/bible.h"

#include <gtest/gtest.h>

#include "tools/bank_fixture.h"

using namespace lumora;
using Lines = std::vector<std::string>;

namespace {

constexpr int kJohn = 43;

// Two translations of one book. The WEB text holds the odd cases: 3:17 is empty, a blank line
// follows 3:18, 3:19 to 3:35 are absent, and the file ends without a newline. The tests below
// count on these gaps, so a verse added here changes their expected lines.
struct Bible : lumora::testing::BankGame {
  Bible() {
    verses("WEB", "43-John",
           "{3:15}that whoever believes in him should not perish.\n"
           "{3:16}For God so loved the world.\n"
           "{3:17}\n"
           "{3:18}He who believes in him is not judged.\n\n"
           "{3:36}The last verse of three.\n"
           "{4:1}Four one.\n"
           "{4:2}Four two.\n"
           "{5:1}Five one.\n"
           "{5:2}Five two.\n"
           "{5:3}Five three.");
    // Worded differently from the WEB verse, so a test can tell which folder was read.
    verses("KJV", "43-John", "{3:16}For God so loved the world, that he gave.\n");
  }
};

}  // namespace

// Form 1 is a single verse, form 2 a range within a chapter, form 3 a range whose end names its
// own chapter. 1:1-1:3 is therefore form 3 although it stays in one chapter. A single verse
// repeats its start as its end, and leading blanks are skipped.
TEST(PassageReference, TheThreeFormsParse) {
  struct Case {
    const char* text;
    int form, c1, v1, c2, v2;
  } cases[] = {
      {"3:16", 1, 3, 16, 3, 16},          {"  3:16-18", 2, 3, 16, 3, 18}, {"3:36-5:2", 3, 3, 36, 5, 2},
      {"119:105", 1, 119, 105, 119, 105}, {"1:1-1:3", 3, 1, 1, 1, 3},
  };
  for (const Case& c : cases) {
    const auto p = parsePassageReference(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->form, c.form) << c.text;
    EXPECT_EQ(p->startChapter, c.c1) << c.text;
    EXPECT_EQ(p->startVerse, c.v1) << c.text;
    EXPECT_EQ(p->endChapter, c.c2) << c.text;
    EXPECT_EQ(p->endVerse, c.v2) << c.text;
  }
  EXPECT_FALSE(parsePassageReference("316"));
}

// A range across chapters reads the first chapter from its start verse until one is lacking, whole
// chapters between, and the last up to its end verse. For 3:36-5:2 that is 3:36, then 4:1 and 4:2,
// then 5:1 and 5:2.
TEST(BibleVerses, APassageGivesOneLinePerVerse) {
  Bible b;
  struct Case {
    const char* reference;
    Lines lines;
  } cases[] = {
      {"3:16", {"16  For God so loved the world."}},
      {" 3:16-18", {"16  For God so loved the world.", "17  \n", "18  He who believes in him is not judged.\n"}},
      {"3:36-5:2", {"36  The last verse of three.", "1  Four one.", "2  Four two.", "1  Five one.", "2  Five two."}},
      {"4:2-5:3", {"2  Four two.", "1  Five one.", "2  Five two.", "3  Five three."}},
      {"3:16-3:16", {"16  For God so loved the world."}},
  };
  for (const Case& c : cases) EXPECT_EQ(loadAndGetBibleVerses(kJohn, c.reference), c.lines) << c.reference;
}

TEST(BibleVerses, AMissingVerseGivesAnErrorLineAndALogLine) {
  Bible b;
  const std::string error = "ERROR filename:43-John.ENG_WEB.txt, chapter:3, verse:19";
  // The missing verse keeps its place and number in the list, and the same error text goes to the
  // log.
  EXPECT_EQ(loadAndGetBibleVerses(kJohn, "3:18-19"),
            Lines({"18  He who believes in him is not judged.\n", "19  " + error}));
  EXPECT_TRUE(b.logged("||||d|" + error));
  // Across chapters, the end chapter stops at the first verse it lacks.
  EXPECT_EQ(loadAndGetBibleVerses(kJohn, "4:2-5:5"),
            Lines({"2  Four two.", "1  Five one.", "2  Five two.", "3  Five three.",
                   "4  ERROR filename:43-John.ENG_WEB.txt, chapter:5, verse:4"}));
}

TEST(BibleVerses, BrokenReferencesAndMissingFilesAreLoggedNotFatal) {
  Bible b;
  // Both messages are logged, but only the second comes back as a line, so the reader has
  // something to show.
  EXPECT_EQ(loadAndGetBibleVerses(kJohn, "316"), Lines({"ERROR WITH AnswerVerseB, answerVerse:316"}));
  EXPECT_TRUE(b.logged("||||d|ERROR WITH AnswerVerseA, answerVerse:316"));
  EXPECT_TRUE(b.logged("||||d|ERROR WITH AnswerVerseB, answerVerse:316"));
  // The fixture writes no Genesis file, so the lookup reports the file instead of a verse.
  const Lines genesis = loadAndGetBibleVerses(1, "1:1");
  ASSERT_EQ(genesis.size(), 1u);
  EXPECT_EQ(genesis[0], "ERROR filename:01-Genesis.ENG_WEB.txt cannot be read from bibles/ENG_WEB/");
  EXPECT_EQ(loadAndGetBibleVerses(kJohn, "3:18-16").size(), 1u) << "a range that runs backwards";
  EXPECT_EQ(loadAndGetBibleVerses(0, "1:1").size(), 1u);
}

// 3:16-4:2 gives 3 + 2 lines, since chapter 3 stops at the missing verse 19 and never reaches
// 3:36. 3:16-999:1 gives 3 + 2 + 3 verses and one error line for chapter 6, which makes 9.
TEST(BibleVerses, DamagedReferencesAreBoundedAndGiveOneErrorLine) {
  struct Case {
    const char* reference;
    size_t lines;  // what the reader shows
  } cases[] = {
      {"1:1-2147483647", 1},          // a verse number beyond any chapter
      {"3:16-100000", 1},
      {"99999999999999999999:1", 1},  // more digits than a number holds
      {"3:1-999", 1},                 // more verses than a passage may have
      {"3:16-4:2", 5},                // a real passage across chapters
      {"3:16-999:1", 9},              // it ends with one error line at the first chapter the file lacks
  };
  for (const Case& c : cases) {
    // A new game for each case, so the log count below starts afresh.
    Bible b;
    const Lines lines = loadAndGetBibleVerses(kJohn, c.reference);
    EXPECT_EQ(lines.size(), c.lines) << c.reference;
    // A damaged range must not log an error for each verse it claims to cover.
    EXPECT_LE(b.test().countLogged("ERROR"), 2u) << c.reference;
  }
}

TEST(BibleVerses, TheTableOfContentsListsEveryBook) {
  Bible b;
  const Lines toc = loadAndGetBibleVerses(kContentsBook, "1:1");
  // The heading is entry 0, so entry i is book i. The second column starts again at 01 with
  // Matthew, and 66 - 39 = 27 for Revelation.
  ASSERT_EQ(toc.size(), 67u);
  EXPECT_EQ(toc[0], "#  OT NT Bible Book");
  EXPECT_EQ(toc[1], "01 01    Genesis");
  EXPECT_EQ(toc[39], "39 39    Malachi");
  EXPECT_EQ(toc[40], "40   01  Matthew");
  EXPECT_EQ(toc[66], "66   27  Revelation");
}

TEST(BibleVerses, TheTranslationPicksTheFolder) {
  Bible b;
  // Switching within one game shows that each lookup follows the current setting and does not keep
  // the text read before.
  G().set("translation", "KJV");
  EXPECT_EQ(loadAndGetBibleVerses(kJohn, "3:16"), Lines({"16  For God so loved the world, that he gave."}));
  G().set("translation", "WEB");
  EXPECT_EQ(loadAndGetBibleVerses(kJohn, "3:16"), Lines({"16  For God so loved the world."}));
  G().set("translation", "NASB");  // an older record: read as the WEB
  EXPECT_EQ(loadAndGetBibleVerses(kJohn, "3:16"), Lines({"16  For God so loved the world."}));
  // Two-digit book number, name without a space, then the translation.
  EXPECT_EQ(bibleFilename(9, "KJV"), "09-1Samuel.ENG_KJV.txt");
}

// The text runs from the marker to the next one or the end of the file. One closing newline is
// dropped unless it is the whole text, so "abc\n\n" keeps one and "\n" stays. The order of the
// markers in the file does not matter.
TEST(BibleVerses, TheVerseTextRule) {
  struct Case {
    const char* file;
    std::string text;
  } cases[] = {
      {"{1:1}abc\n{1:2}x", "abc"}, {"{1:1}\n{1:2}x", "\n"}, {"{1:1}abc\n\n{1:2}x", "abc\n"},
      {"{1:2}x{1:1}end", "end"},   {"{1:1}a", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(findVerse(c.file, 1, 1), c.text) << c.file;
  // "{1:10}" starts like 1:1; the closing brace tells them apart.
  EXPECT_FALSE(findVerse("{1:10}ten", 1, 1)) << "the marker must match whole";
}
