#pragma once
// The question converter: the spreadsheet's tab-delimited export (q-lumora.txt) becomes one JSON question file per
// category and categories.json, the files the game loads at every start.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/record.h"
#include "platform/platform.h"

namespace lumora {

// One question as the table gives it, its fields cleaned.
struct QuestionRecord {
  int line = 0;  // the record's number in the table, the header being 1
  std::string question;
  std::array<std::string, 4> answers;
  std::string correctanswer;
  int level = 0;
  std::string books, verses, category;
};

// The converter's output: the question files, named and in wheel order, and categories.json.
struct QuestionFiles {
  std::vector<std::string> categories, filenames;
  std::vector<json> files;  // one per category, same order
  json index;               // categories.json
  int total = 0;
};

// Bytes 0xE2 become an apostrophe and 0xC2, 0xA0, 0xCA a blank; blanks trimmed; cut at the first CR or LF.
std::string cleanField(const std::string& field);
// The question column: a leading and a trailing double quote dropped, then each doubled quote made single.
std::string unquoteQuestion(const std::string& field);
// The answers column: quotes removed, split at the first three semicolons; nothing when it has fewer than four parts.
std::optional<std::array<std::string, 4>> splitAnswers(const std::string& field);
// The file of a category: its name in lower case without blanks, and ".json".
std::string categoryFilename(const std::string& category);

// Reads the table after its header up to its end; nothing, and the reason naming the record, when a record breaks
// the format. Book names outside V.bookNames are logged and kept.
std::optional<std::vector<QuestionRecord>> readQuestionTable(const std::string& text, const std::string& sourceName,
                                                             std::string& error);
// Sorts each category's questions by level (table order within a level), categories in order of first occurrence.
QuestionFiles buildQuestionFiles(const std::vector<QuestionRecord>& records);
// Writes the question files and categories.json into a folder; false (and the reason) when one cannot be written.
bool writeQuestionFiles(const QuestionFiles& files, platform::Dir directory, std::string& error);

// Converts questions/<filename> of the resources into the documents directory; false when the table is broken.
bool convertExcelExportedTabDelimitedTriviaQuestionsToSeveralCategoryJSONfiles(const std::string& filename);
// Logs each byte of a text on its own line: position, character and byte value.
void showBytesInString(const std::string& text);

}  // namespace lumora
