/*
 * Turns the text of a question file into the parallel lists of a QuestionSet. A streaming reader
 * fills the lists directly; when it stops early or misses a member, the same text is parsed again
 * as a JSON tree, which accepts more shapes. Both ways end at the same length check, because entry
 * i of each list belongs to question i. Cutting over-long texts is a separate step that decoding
 * does not run, so a caller that needs bounded texts must call it on the decoded set.
 */
#include "play/question_file.h"

#include "app/record.h"
#include "online/wire.h"

namespace lumora {

// Nothing is cleared first, so out must start empty for the lists to stay parallel; on false it is
// untouched. A right answer given as the number 3 becomes the text "3".
bool takeTexts(const json& j, const char* key, std::vector<std::string>& out) {
  if (!j.contains(key) || !j[key].is_array()) return false;
  for (const auto& e : j[key]) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
  return true;
}

namespace {

// Every list is measured against questions, so position n can be used in all of them. Nine empty
// lists pass too.
bool sameLengths(const QuestionSet& q) {
  const size_t n = q.questions.size();
  for (size_t size : {q.answers1.size(), q.answers2.size(), q.answers3.size(), q.answers4.size(),
                      q.correctanswer.size(), q.answerbooks.size(), q.answerverses.size(), q.levels.size()})
    if (size != n) return false;
  return true;
}

// Reads a question file straight into its lists, without building the JSON tree first: a bank of 10,000
// questions loads in half the time. It accepts only the plain shape, an object of lists of texts with the
// levels as whole numbers (other members are skipped); anything else gives up, and the tree decides.
class PlainQuestionFile : public nlohmann::json_sax<json> {
 public:
  // The pointers stand in the order of kNames. Position 6 is null because levels are ints and go
  // to levels_; string() refuses kLevels before it would use that pointer.
  explicit PlainQuestionFile(QuestionSet& q)
      : lists_{&q.questions, &q.answers1, &q.answers2, &q.answers3, &q.answers4, &q.correctanswer, nullptr,
               &q.answerbooks, &q.answerverses},
        levels_(q.levels) {}

  // Every member was there, each a list.
  bool complete() const { return done_ && seen_ == (1u << kMembers) - 1; }

  // A callback that returns false ends the parse and makes sax_parse return false, which sends the
  // text to the tree.
  bool null() override { return other(); }
  bool boolean(bool) override { return other(); }
  bool number_integer(number_integer_t v) override { return level(static_cast<int>(v)); }
  bool number_unsigned(number_unsigned_t v) override { return level(static_cast<int>(v)); }
  bool number_float(number_float_t, const string_t&) override { return other(); }
  bool binary(binary_t&) override { return other(); }
  // A text is taken only directly inside a known list. As the value of an unknown member it is
  // ignored; as the whole value of a known one it gives up.
  bool string(string_t& v) override {
    if (skipping() || (depth_ == 1 && member_ < 0)) return true;
    if (depth_ != 2 || member_ < 0 || member_ == kLevels) return false;
    lists_[member_]->push_back(std::move(v));
    return true;
  }
  // Depth 1 is inside the outer object, depth 2 inside a member's value. An object under an
  // unknown member starts skipping, and one under a known member gives up.
  bool start_object(std::size_t) override {
    if (depth_ == 0) return ++depth_, true;
    if (!skipping() && member_ >= 0) return false;
    if (depth_ == 1) skipDepth_ = 1;
    ++depth_;
    return true;
  }
  bool end_object() override { return close(); }
  // The member is marked as seen when its list opens, so an empty list counts as present.
  bool start_array(std::size_t) override {
    if (depth_ == 0) return false;
    if (depth_ == 1 && member_ >= 0) {
      seen_ |= 1u << member_;
      return ++depth_, true;
    }
    if (!skipping() && member_ >= 0) return false;
    if (depth_ == 1) skipDepth_ = 1;
    ++depth_;
    return true;
  }
  bool end_array() override { return close(); }
  // Keys deeper than depth 1 belong to skipped objects and must not change member_.
  bool key(string_t& k) override {
    if (depth_ != 1) return true;
    member_ = -1;
    for (int i = 0; i < kMembers; ++i)
      if (k == kNames[i]) {
        if (seen_ & (1u << i)) return false;  // a member twice: the tree keeps the last one
        member_ = i;
      }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // kLevels is the position of "levels" in kNames. With nine members, complete() wants the bits 0
  // to 8 set, which is 511.
  static constexpr int kMembers = 9, kLevels = 6;
  static constexpr const char* kNames[kMembers] = {"questions", "answers1",      "answers2", "answers3",    "answers4",
                                                   "correctanswer", "levels", "answerbooks", "answerverses"};

  bool skipping() const { return skipDepth_ > 0; }
  // A value that is not a text or a whole number: fine only inside a member that is skipped.
  bool other() { return skipping() || (depth_ == 1 && member_ < 0); }
  bool level(int v) {
    if (skipping() || (depth_ == 1 && member_ < 0)) return true;
    if (depth_ != 2 || member_ != kLevels) return false;
    levels_.push_back(v);
    return true;
  }
  // With {"x":{"a":[1]},"levels":[2]} the depth reaches 3 inside x and the 1 is ignored; back at
  // depth 1 skipping ends, so the 2 lands in levels.
  bool close() {
    --depth_;
    if (depth_ == 1 && skipping()) skipDepth_ = 0;
    if (depth_ == 1) member_ = -1;
    if (depth_ == 0) done_ = true;
    return true;
  }

  std::vector<std::string>* lists_[kMembers];
  std::vector<int>& levels_;
  int depth_ = 0, member_ = -1, skipDepth_ = 0;
  unsigned seen_ = 0;
  bool done_ = false;
};
}  // namespace

std::optional<QuestionSet> decodeQuestionSet(const std::string& text, std::string& error) {
  {
    // This set lives in its own block, so half-filled lists are dropped when the reader gives up
    // and the tree starts from empty ones.
    QuestionSet q;
    PlainQuestionFile reader(q);
    if (json::sax_parse(text, &reader) && reader.complete()) {
      if (sameLengths(q)) return q;
      error = "the lists differ in length";
      return std::nullopt;
    }
  }
  // With exceptions off, broken text yields a discarded value, which is no object and so gets the
  // first error.
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  QuestionSet q;
  const bool ok = takeTexts(j, "questions", q.questions) && takeTexts(j, "answers1", q.answers1) &&
                  takeTexts(j, "answers2", q.answers2) && takeTexts(j, "answers3", q.answers3) &&
                  takeTexts(j, "answers4", q.answers4) && takeTexts(j, "correctanswer", q.correctanswer) &&
                  takeTexts(j, "answerbooks", q.answerbooks) && takeTexts(j, "answerverses", q.answerverses);
  if (!ok || !j.contains("levels") || !j["levels"].is_array()) {
    error = "a member is missing or not a list";
    return std::nullopt;
  }
  // Each entry adds one level, whatever its type, so the length check still compares like with
  // like.
  for (const auto& l : j["levels"]) q.levels.push_back(intOf(l));
  if (!sameLengths(q)) {
    error = "the lists differ in length";
    return std::nullopt;
  }
  return q;
}

namespace {

// The longest texts a question file may give; a longer one is damage, shown cut, with one log line each.
constexpr size_t kQuestionTextBytes = 1000, kAnswerTextBytes = 200, kReferenceBytes = 100;

}  // namespace

// Limits count bytes, not characters, and a text of exactly the limit stays. Only the contents
// shrink; the lists keep their lengths.
std::vector<std::string> boundTexts(QuestionSet& q) {
  std::vector<std::string> notes;
  auto bound = [&](std::vector<std::string>& list, size_t limit, const char* what) {
    for (size_t n = 0; n < list.size(); ++n) {
      if (list[n].size() <= limit) continue;
      // Written before the cut, since it reports the old size: an answer of 250 bytes to the
      // seventh question gives "the answer of question 7 has 250 bytes, more than 200".
      notes.push_back(std::string("the ") + what + " of question " + std::to_string(n + 1) + " has " +
                      std::to_string(list[n].size()) + " bytes, more than " + std::to_string(limit) +
                      "; it is cut to fit");
      list[n] = wire::cutUtf8(list[n], limit);
    }
  };
  bound(q.questions, kQuestionTextBytes, "text");
  for (auto* answers : {&q.answers1, &q.answers2, &q.answers3, &q.answers4}) bound(*answers, kAnswerTextBytes, "answer");
  bound(q.correctanswer, kReferenceBytes, "right answer's number");
  bound(q.answerbooks, kReferenceBytes, "book");
  bound(q.answerverses, kReferenceBytes, "passage");
  return notes;
}

}  // namespace lumora
