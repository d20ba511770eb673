/*
 * Turns the tab-delimited question table into JSON question files, one per category, and an index
 * of them. The text is cut into rows at carriage returns and into columns at tabs; rows become
 * QuestionRecords, which are then grouped, sorted and finally written, so a broken record stops
 * the conversion before a file is touched. A failure travels up as a false or empty result with
 * its reason in the caller's error string, and the outermost converter logs it.
 */
#include "tools/questions.h"

#include <algorithm>
#include <cctype>

#include "app/game.h"
#include "app/saved_game.h"

namespace lumora {

namespace {

// Empty parts are kept, so n separators give n + 1 parts and a column keeps its index when a field
// before it is blank. Even an empty text gives one part, which is why columns[0] can be read
// without a check.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string trimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The search goes on behind the inserted text, so a replacement is not replaced again: four quotes
// in a row become two, not one. from must not be empty, as it would match at every position and
// the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

bool isKnownBook(const std::string& name) {
  const auto& names = V().bookNames;
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A number from 1 to most written as one digit, or 0.
int smallNumber(const std::string& text, int most) {
  // With most = 4 the last accepted character is '0' + 4 = '4', so "5", "0", "12" and "" all give
  // 0. As the character arithmetic covers one digit, most can be 9 at the highest.
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + most) return 0;
  return text[0] - '0';
}

// The ignore handler leaves out bytes that are not valid UTF-8, where the default would throw.
// cleanField relies on this: a curly apostrophe, E2 80 99, leaves it as an apostrophe followed by
// 80 99, and those two stray bytes are dropped here.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::ignore) + "\n"; }

}  // namespace

std::string cleanField(const std::string& field) {
  std::string out = field;
  for (char& c : out) {
    // char may be signed, and a negative value would never equal 0xE2, so the comparison needs the
    // unsigned byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0xE2) c = '\'';
    if (byte == 0xC2 || byte == 0xA0 || byte == 0xCA) c = ' ';
  }
  // The cut comes before the trim, so that blanks in front of the line end go too: "Yes \r" is
  // first cut to "Yes " and then trimmed to "Yes".
  const size_t lineEnd = out.find_first_of("\r\n");
  if (lineEnd != std::string::npos) out.resize(lineEnd);
  return trimBlanks(out);
}

std::string unquoteQuestion(const std::string& field) {
  std::string out = field;
  // The outer quotes must go before the doubled ones are halved: "He said ""go""" loses one quote
  // at each end, and the remaining ""go"" then becomes "go".
  if (!out.empty() && out.front() == '"') out.erase(0, 1);
  if (!out.empty() && out.back() == '"') out.pop_back();
  replaceAll(out, "\"\"", "\"");
  return out;
}

std::optional<std::array<std::string, 4>> splitAnswers(const std::string& field) {
  std::string text = field;
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  std::array<std::string, 4> answers;
  size_t start = 0;
  for (size_t k = 0; k < 3; ++k) {
    const size_t at = text.find(';', start);
    // Fewer than three semicolons means a missing answer. An empty part between two semicolons is
    // accepted and gives an empty answer.
    if (at == std::string::npos) return std::nullopt;
    answers[k] = cleanField(text.substr(start, at - start));
    start = at + 1;
  }
  answers[3] = cleanField(text.substr(start));  // a fifth part stays in the fourth answer
  return answers;
}

std::string categoryFilename(const std::string& category) {
  std::string name;
  // Blanks are dropped and the rest lowered, so "Old Kings" gives "oldkings.json". tolower needs
  // the unsigned cast because a negative char is outside its domain.
  for (char c : category)
    if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + ".json";
}

std::optional<std::vector<QuestionRecord>> readQuestionTable(const std::string& text, const std::string& sourceName,
                                                             std::string& error) {
  const std::vector<std::string> rows = split(text + "\r", '\r');
  std::vector<QuestionRecord> records;
  // A broken record is named by its line, its running number and the start of its question.
  auto fail = [&](int line, const std::vector<std::string>& columns, const std::string& why) {
    // Reading columns[1] relies on fail being called only after the question was found not empty,
    // which proves that the row has a second column. Keep new checks that use fail below that
    // test.
    const std::string question = cleanField(columns[1]);
    error = sourceName + ", line " + std::to_string(line) + " (#" + cleanField(columns[0]) + " \"" +
            question.substr(0, 40) + (question.size() > 40 ? "...\"" : "\"") + "): " + why;
    return std::nullopt;
  };
  // Row 0 is the header.
  for (size_t r = 1; r < rows.size(); ++r) {
    const int line = static_cast<int>(r) + 1;
    const std::vector<std::string> columns = split(rows[r], '\t');
    QuestionRecord q;
    q.line = line;
    // Cleaning comes first, because unquoteQuestion looks only at the very first and last
    // character and a blank outside the quotes would hide them.
    q.question = columns.size() > 1 ? unquoteQuestion(cleanField(columns[1])) : "";
    if (q.question.empty()) {
      // An empty question ends the table; the text appended above always ends it with one.
      const auto unread = std::count_if(rows.begin() + static_cast<long>(r) + 1, rows.end(),
                                        [](const std::string& row) { return !cleanField(row).empty(); });
      // Rows left behind an empty question are only warned about; the records read so far are
      // still returned as a success.
      if (unread > 0)
        zprint('a', sourceName + ": the table ends at line " + std::to_string(line) + "; " + std::to_string(unread) +
                        " records after it are not read");
      break;
    }
    // The columns are, from 0: running number, question, answers, right answer, level, books,
    // verses, category. Further columns are ignored.
    if (columns.size() < 8)
      return fail(line, columns, "the record has " + std::to_string(columns.size()) + " columns, 8 are needed");
    const auto answers = splitAnswers(cleanField(columns[2]));
    if (!answers)
      return fail(line, columns, "the answers \"" + columns[2] + "\" are not four parts separated by \";\"");
    q.answers = *answers;
    q.correctanswer = cleanField(columns[3]);
    if (!smallNumber(q.correctanswer, 4))
      return fail(line, columns, "the number of the right answer \"" + q.correctanswer + "\" is not 1 to 4");
    const std::string level = cleanField(columns[4]);
    q.level = smallNumber(level, 5);
    if (!q.level) return fail(line, columns, "the level \"" + level + "\" is not 1 to 5");
    q.books = cleanField(columns[5]);
    q.verses = cleanField(columns[6]);
    q.category = cleanField(columns[7]);
    if (q.category.empty()) return fail(line, columns, "the category is empty");
    // A trailing ";" gives an empty name, which is skipped. An unknown name is logged without
    // failing the record.
    for (const std::string& book : split(q.books, ';')) {
      const std::string name = trimBlanks(book);
      if (!name.empty() && !isKnownBook(name))
        zprint('d', "filename:" + sourceName + ", Line:" + std::to_string(line) + " = BOOK NAME NOT FOUND:" + name);
    }
    zprint('C', std::to_string(line) + ":" + q.category + ":" + q.question);
    records.push_back(std::move(q));
  }
  // A table with nothing but its header gives an empty list, not a failure.
  return records;
}

QuestionFiles buildQuestionFiles(const std::vector<QuestionRecord>& records) {
  QuestionFiles out;
  // These lists point into records, so the vector must not change while they are used. The result
  // holds copies and may outlive it.
  std::vector<std::vector<const QuestionRecord*>> byCategory;
  for (const QuestionRecord& q : records) {
    auto at = std::find(out.categories.begin(), out.categories.end(), q.category);
    if (at == out.categories.end()) {
      out.categories.push_back(q.category);
      out.filenames.push_back(categoryFilename(q.category));
      byCategory.emplace_back();
      // push_back may have moved the elements and made the iterator invalid, so it is taken again.
      // The position also indexes byCategory, hence the three lists must grow together.
      at = out.categories.end() - 1;
    }
    byCategory[static_cast<size_t>(at - out.categories.begin())].push_back(&q);
  }
  for (size_t c = 0; c < out.categories.size(); ++c) {
    auto& list = byCategory[c];
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->level < b->level; });
    json file = json::object();
    for (const char* key : {"questions", "answers1", "answers2", "answers3", "answers4", "correctanswer", "levels",
                            "answerbooks", "answerverses"})
      file[key] = json::array();
    // The nine arrays run in parallel: entry n of each belongs to the same question, so every
    // array must get exactly one value per pass. The right answer stays a string, while the level
    // is a number.
    for (const QuestionRecord* q : list) {
      file["questions"].push_back(q->question);
      for (size_t k = 0; k < 4; ++k) file["answers" + std::to_string(k + 1)].push_back(q->answers[k]);
      file["correctanswer"].push_back(q->correctanswer);
      file["levels"].push_back(q->level);
      file["answerbooks"].push_back(q->books);
      file["answerverses"].push_back(q->verses);
    }
    out.total += static_cast<int>(list.size());
    out.files.push_back(std::move(file));
  }
  out.index = {{"texts", out.categories}, {"filenames", out.filenames}};
  return out;
}

bool writeQuestionFiles(const QuestionFiles& files, platform::Dir directory, std::string& error) {
  platform::Files& store = *game().platform->files;
  auto write = [&](const std::string& name, const json& content) {
    if (store.writeAtomic(directory, name, dumpJson(content))) return true;
    error = store.path(directory, name) + " cannot be written";
    return false;
  };
  // The index is written after all question files, so a failure among them leaves categories.json
  // as it was. Files already written by then are not taken back.
  for (size_t c = 0; c < files.files.size(); ++c) {
    if (!write(files.filenames[c], files.files[c])) return false;
    zprint('a', "filename:" + files.filenames[c] + " with " + std::to_string(files.files[c]["questions"].size()) +
                    " questions");
  }
  if (!write("categories.json", files.index)) return false;
  zprint('a', "Total # of questions:" + std::to_string(files.total));
  zprint('a', "# of categories:" + std::to_string(files.categories.size()));
  return true;
}

bool convertExcelExportedTabDelimitedTriviaQuestionsToSeveralCategoryJSONfiles(const std::string& filename) {
  // The message is set beforehand for a file that cannot be loaded; a later step that fails
  // replaces it with its own reason.
  std::string error = "questions/" + filename + " cannot be read";
  const auto text = loadFile({filename, platform::Dir::Resources, "questions/"});
  std::optional<std::vector<QuestionRecord>> records;
  if (text) records = readQuestionTable(*text, filename, error);
  // The order matters: without records the second operand is not evaluated, so *records is read
  // only when it holds a value.
  if (!records || !writeQuestionFiles(buildQuestionFiles(*records), platform::Dir::Documents, error)) {
    zprint('a', "convertExcelExportedTabDelimitedTriviaQuestionsToSeveralCategoryJSONfiles: " + error);
    return false;
  }
  logLine("DONE - now copy the newly created .JSON file from the Sandbox into the game folder");
  return true;
}

void showBytesInString(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Only printable ASCII, 32 to 126, is shown as itself. A character of several bytes takes
    // several lines: an e with acute accent in UTF-8 gives two dots, with 195 and 169.
    const char shown = byte >= 32 && byte < 127 ? text[i] : '.';
    logLine(std::to_string(i + 1) + "\t" + shown + "\t" + std::to_string(byte));
  }
}

}  // namespace lumora
