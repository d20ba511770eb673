/*
 * Turns the text of one SQL statement into a Statement, or into an error text when it fits none of
 * the shapes listed here. parseStatement limits the length, tokenize cuts the whole text into
 * tokens and decodes its literals, and Parser walks those tokens once, without stepping back.
 * Plain reads are compared with selectShapes() and writes with writeShapes() through shapeRules(),
 * while the ranking and CALL have grammars of their own. A misfit in the text throws Refused,
 * which parseStatement turns into the error. Tokens are views of the text and of the parser's
 * literals, so results are copied into strings before the parser ends.
 */
#include "server/statements.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "online/wire.h"
#include "server/schema.h"

namespace lumora::server {

namespace {

// ---- Literal checks ------------------------------------------------------------------------------------------

bool allDigits(std::string_view s, size_t minLength, size_t maxLength) {
  // Both bounds are inclusive, and a minimum of 1 is what keeps an empty text from passing, since
  // all_of is true for no characters.
  return s.size() >= minLength && s.size() <= maxLength &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An amount as the game writes a number: digits, perhaps a fraction, never an exponent; a double holds it.
bool isAmount(std::string_view s) {
  // Splitting at the first point leaves a second one in the fraction, where it is no digit:
  // "12.50" passes as "12" and "50", but "1.2.3", ".5" and "5." fail.
  const size_t point = s.find('.');
  const bool digits = point == std::string::npos
                          ? allDigits(s, 1, 400)
                          : allDigits(s.substr(0, point), 1, 400) && allDigits(s.substr(point + 1), 1, 400);
  // The digit checks leave strtod nothing but plain decimals to read. A 1 followed by 309 zeros is
  // within 400 characters but overflows to infinity, so isfinite refuses it.
  return digits && s.size() <= 400 && std::isfinite(std::strtod(std::string(s).c_str(), nullptr));
}

// Whether a text starts as a purchase report does: only those may be longer than other statements.
bool looksLikePurchase(const std::string& text) {
  // Builds a normalized copy of the start only: lower case, no backquotes, each run of blanks as
  // one space. It stops at 21 characters, the length of "insert into purchases", so a huge text
  // costs little here. The match is a mere prefix; parseStatement checks the length again once the
  // real shape is known.
  std::string words;
  for (size_t i = 0; i < text.size() && words.size() < 21; ++i) {
    const char c = text[i];
    if (c == '`') continue;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // Leading blanks are dropped and a run adds one space, so "INSERT  INTO\n`purchases`" still
      // matches.
      if (!words.empty() && words.back() != ' ') words += ' ';
      continue;
    }
    words += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return words.rfind("insert into purchases", 0) == 0;
}

bool isTimeOfDay(std::string_view s) {
  // hh:mm:ss, the hour with one or two digits.
  const size_t colon = s.find(':');
  // The size is fixed by the place of the colon: "9:05:07" has it at 1 and 7 characters,
  // "09:05:07" at 2 and 8. This must come before the next line, which indexes up to colon + 5
  // without further checks.
  if (colon == std::string::npos || colon < 1 || colon > 2 || s.size() != colon + 6) return false;
  return allDigits(s.substr(0, colon), 1, 2) && s[colon + 3] == ':' && allDigits(s.substr(colon + 1, 2), 2, 2) &&
         allDigits(s.substr(colon + 4, 2), 2, 2);
}

bool sameWord(std::string_view a, std::string_view b) {
  // The sizes are compared first because the views are not NUL-terminated; strncasecmp then stays
  // inside both.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// ---- Tokens --------------------------------------------------------------------------------------------------

struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Token {
  enum class Kind { Word, Name, String, Number, Symbol, End };
  Kind kind = Kind::End;
  // A word or name as written, a string's decoded value, a number's digits, a symbol: a view of the statement,
  // or of the decoded literals.
  std::string_view text;
  // Byte offset in the statement of the token's first character, its opening quote included; for
  // End, the length of the text. Error messages report it.
  size_t pos = 0;
};

bool wordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// literals keeps the decoded string literals that the tokens view (a deque, so that they stay in place).
std::vector<Token> tokenize(const std::string& text, std::deque<std::string>& literals) {
  std::vector<Token> tokens;
  // Only a guess at the number of tokens to spare reallocations; the vector still grows when it is
  // too low.
  tokens.reserve(text.size() / 4 + 8);
  const std::string_view source(text);
  size_t i = 0;
  const auto at = [](size_t p) { return " at byte " + std::to_string(p); };
  while (i < text.size()) {
    const char c = text[i];
    const size_t start = i;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (wordChar(c) && !(c >= '0' && c <= '9')) {
      while (i < text.size() && wordChar(text[i])) ++i;
      tokens.push_back({Token::Kind::Word, source.substr(start, i - start), start});
    } else if (c >= '0' && c <= '9') {
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      // The point belongs to the number only when a digit follows it. Otherwise it stays unread,
      // and the check below refuses the text, as in "1." or "1.x".
      if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      }
      // Without this, "12abc" would become a number and a word, and "1.2.3" a number and stray
      // pieces, instead of one malformed number.
      if (i < text.size() && (wordChar(text[i]) || text[i] == '.')) throw Refused("malformed number" + at(start));
      tokens.push_back({Token::Kind::Number, source.substr(start, i - start), start});
    } else if (c == '`') {
      // An empty name is refused, and so is one with anything but word characters, so a backquoted
      // name can hold no blank, point or escaped backquote.
      const size_t close = text.find('`', i + 1);
      if (close == std::string::npos || close == i + 1) throw Refused("malformed quoted name" + at(start));
      const std::string_view name = source.substr(i + 1, close - i - 1);
      if (!std::all_of(name.begin(), name.end(), wordChar)) throw Refused("malformed quoted name" + at(start));
      tokens.push_back({Token::Kind::Name, name, start});
      i = close + 1;
    } else if (c == '\'' || c == '"') {
      // Goes in as the place of the opening quote and comes back as the place just after the
      // closing one, from where the scan goes on.
      size_t end = i;
      auto value = wire::unquoteLiteral(text, end);
      if (!value) throw Refused("malformed literal" + at(start));
      // Looks at the bytes as written between the quotes, not at the decoded value, so a raw line
      // break is refused here while a tab is allowed.
      for (size_t k = start + 1; k + 1 < end; ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b < 0x20 && b != '\t') throw Refused("control character in literal" + at(start));
      }
      // Checked on the decoded value, because an escape may produce a NUL that the raw bytes do
      // not show.
      if (value->find('\0') != std::string::npos) throw Refused("NUL in literal" + at(start));
      if (!wire::validUtf8(*value)) throw Refused("literal is not UTF-8" + at(start));
      // The view is taken of the string in its final place in the deque; a view of `value` would
      // dangle after this turn of the loop.
      tokens.push_back({Token::Kind::String, literals.emplace_back(std::move(*value)), start});
      i = end;
    } else if (std::string_view("(),=*;.>-").find(c) != std::string_view::npos) {
      // A minus is a symbol of its own and never part of a number, so "-5" is refused wherever a
      // value is expected.
      tokens.push_back({Token::Kind::Symbol, source.substr(start, 1), start});
      ++i;
    } else {
      throw Refused("unexpected character" + at(start));
    }
  }
  // The parser only steps over tokens it has matched, and nothing matches and consumes End, so
  // this last token keeps peek() within the vector.
  tokens.push_back({Token::Kind::End, {}, text.size()});
  return tokens;
}

// A value as written: a string literal, a bare number, or the server's date or time.
struct RawValue {
  enum class Kind { String, Number, Date, Time };
  Kind kind;
  std::string_view text;
};

// A column reference, qualified or not.
struct ColumnRef {
  // Empty when the reference is unqualified.
  std::string_view table;
  std::string_view column;
};

// ---- The game's shapes ---------------------------------------------------------------------------------------

struct SelectShape {
  // Not unique: sumTotalPurchase stands twice, once for each key that it may search by.
  const char* name;
  const char* table;
  std::vector<std::string> columns;  // as a set; "*" for all, "sum(amount)" for the sum
  const char* key;
};

// Built on the first call and kept for the life of the process.
const std::vector<SelectShape>& selectShapes() {
  static const std::vector<SelectShape> shapes = {
      {"getDB_id", "players", {"id", "email"}, "deviceID"},
      {"restoreDeviceRecord", "players", {"*"}, "id"},
      {"waitingForValidation", "players", {"emailValidationCode"}, "id"},
      {"findIDfromIOSplayerID", "players", {"id", "email"}, "iOSplayerID"},
      {"getBestFinishedAccuracy", "players", {"bestFinishedAccuracy"}, "id"},
      {"sumTotalPurchase", "purchases", {"sum(amount)"}, "deviceID"},
      {"sumTotalPurchase", "purchases", {"sum(amount)"}, "iOSplayerID"},
  };
  return shapes;
}

// Most rules say which values pass in applyRule. CertDate accepts the same value as Date, but
// read() also counts it: one statement may set at most one certificate date.
enum class Rule { Text, LocalTime, Date, Time, Zero, One, Empty, Amount, CertDate };

// The defaults make {"deviceID"} a required column with any text that fits; opt() marks a column
// that the statement may leave out.
struct ColumnRule {
  const char* column;
  Rule rule = Rule::Text;
  bool optional = false;
};

// The key is "" for inserts, the same "" that insert() hands to matchWrite, so one comparison
// serves both actions.
struct WriteShape {
  const char* name;
  Action action;
  const char* table;
  const char* key;  // Update only
  std::vector<ColumnRule> columns;
};

ColumnRule opt(const char* column, Rule rule = Rule::Text) { return {column, rule, true}; }

std::vector<ColumnRule> texts(std::initializer_list<const char*> names) {
  std::vector<ColumnRule> rules;
  for (const char* n : names) rules.push_back({n});
  return rules;
}

std::vector<ColumnRule> join(std::initializer_list<std::vector<ColumnRule>> parts) {
  std::vector<ColumnRule> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const std::vector<ColumnRule>& lastPlayed() {
  static const std::vector<ColumnRule> rules = {
      {"dateLastPlayed", Rule::Date}, {"timeLastPlayed", Rule::Time}, {"localTimeLastPlayed", Rule::LocalTime}};
  return rules;
}

// The order matters where one statement could fit two shapes, because matchWrite returns the first
// that fits. The two registrations differ only in the optional facebook_ID: without that column a
// statement is taken as the first of them, with it only the second fits.
std::vector<WriteShape> makeWriteShapes() {
  const auto registration = [](bool withFacebook) {
    auto rules = join({texts({"auth_type"}), lastPlayed(), {{"dateRegistered", Rule::Date}},
                       texts({"firstName", "lastName", "nickName", "email"})});
    if (withFacebook) rules.push_back(opt("facebook_ID"));
    return rules;
  };
  // Everything in texts() and lastPlayed() must be present; the columns added with opt() may be
  // missing. The emailValidationCode can only be cleared by this shape, since Rule::Empty accepts
  // nothing but a quoted empty text.
  std::vector<ColumnRule> main =
      join({texts({"gameName"}), lastPlayed(),
            texts({"deviceID", "devicePlatform", "deviceDetails", "deviceCountry", "deviceLanguage",
                   "deviceManufacturer", "deviceModel", "deviceArchitecture", "gameVersion", "store",
                   "questionsAnswered", "answeredRight", "accuracy", "categoryIndex1", "categoryIndex2",
                   "categoryIndex3", "categoryIndex4", "categoryIndex5", "score", "level", "lives",
                   "notificationsToken", "rating", "clickedRoviVer", "clickedVUR", "clickedQLF", "clickedAd",
                   "gamerID", "fbLoginAttempts", "iOSplayerID", "iOSplayerName", "buyer", "amountSpent",
                   "businessModel", "goldCoins", "coinsEarned", "friendsInvited", "certsEarned",
                   "completedCategories"}),
            {opt("facebook_ID"), opt("emailValidationCode", Rule::Empty), opt("supportUs"), opt("age")}});
  static const char* const certs[] = {"dateCert1Earned", "dateCert2Earned", "dateCert3Earned",
                                      "dateCert4Earned", "dateCert5Earned", "dateCert6Earned"};
  // Each of the six dates is optional by itself; the limit of one per statement is kept in read(),
  // not here.
  for (const char* c : certs) main.push_back(opt(c, Rule::CertDate));

  return {
      {"createRecord", Action::Insert, "players", "",
       {{"deviceID"}, {"emailValidationCode", Rule::Zero}, {"gameName"}, {"dateFirstPlayed", Rule::Date},
        {"gameVersion"}}},
      {"createFirstFields", Action::Update, "players", "id",
       join({texts({"gameName"}), lastPlayed(),
             texts({"devicePlatform", "deviceDetails", "deviceArchitecture", "deviceCountry", "deviceLanguage",
                    "deviceManufacturer", "deviceModel", "gameVersion"}),
             {{"emailValidationCode", Rule::Zero}}, texts({"businessModel", "store"})})},
      {"sendIPandCountry", Action::Update, "players", "id",
       join({texts({"gameName", "ipAddress"}), lastPlayed(), texts({"ipCountry"})})},
      {"updateMainGameVariables", Action::Update, "players", "id", main},
      {"sendEMAILregistrationInfoWithoutNeedForValidation", Action::Update, "players", "id", registration(false)},
      {"sendRegistrationInfoThenWaitForValidationEmail", Action::Update, "players", "id", registration(true)},
      {"sendValidationEmail", Action::Update, "players", "id",
       {{"numberOfAdditionalValidationSends", Rule::Zero}, {"emailValidationCode", Rule::One}}},
      {"reportPurchase", Action::Insert, "purchases", "",
       join({texts({"deviceID", "gamerID", "iOSplayerID", "price"}), {{"amount", Rule::Amount}},
             texts({"itemPurchased", "howManyPurchased"}), {{"purchaseDate", Rule::Date}},
             texts({"devicePlatform", "deviceDetails", "deviceCountry", "deviceLanguage", "IPaddress", "IPcountry",
                    "store", "gameVersion", "level", "lives", "goldCoins", "certsEarned"}),
             {opt("playerFirstLastName")},
             texts({"businessModel", "gameName", "tReceipt", "tIdentifier", "tDate", "tSignature"})})},
      {"setBestFinishedAccuracy", Action::Update, "players", "id", texts({"bestFinishedAccuracy", "bestFinishedScore"})},
      {"reportPage", Action::Update, "players", "deviceID", texts({"page"})},
      {"sendLocation", Action::Update, "players", "id",
       join({texts({"ipAddress", "cityAndState", "longitude", "latitude"}), lastPlayed(), texts({"ipCountry"})})},
      {"reportGoldForLivesTrade", Action::Insert, "lives_for_gold", "",
       {{"deviceID"}, {"lives"}, {"gold"}, {"dateTraded", Rule::Date}}},
      {"reportSession", Action::Insert, "sessions", "",
       {{"deviceID"}, {"serverDateOfSession", Rule::Date}, {"serverTimeOfSession", Rule::Time}}},
      {"reportQuestion", Action::Insert, "question_reports", "",
       join({texts({"questionId", "category", "translation", "reason", "reportText", "deviceID", "gameVersion"}),
             {{"dateReported", Rule::Date}}})},
  };
}

const std::vector<WriteShape>& writeShapes() {
  // shapeRules() keeps pointers to the ColumnRule objects in here, so the list must not be changed
  // or moved after it is built.
  static const std::vector<WriteShape> shapes = makeWriteShapes();
  return shapes;
}

// A write shape's rules by the place of their column in its table (the first rule of a column), and the places
// of the columns it needs.
struct ShapeRules {
  // One entry for each column of the table, null where the shape does not write that column.
  std::vector<const ColumnRule*> byColumn;
  std::vector<size_t> required;
};

// Each write shape's rules, in the order of writeShapes().
const std::vector<ShapeRules>& shapeRules() {
  // Worked out once, on first use, so that matching a statement takes index lookups instead of
  // comparing names for every shape.
  static const auto rules = [] {
    std::vector<ShapeRules> all;
    for (const auto& shape : writeShapes()) {
      const Table& table = *findTable(shape.table);
      auto& shapeRules = all.emplace_back();
      shapeRules.byColumn.resize(table.columns.size());
      for (const auto& r : shape.columns) {
        const Column* column = table.find(r.column);
        // Not a Refused on purpose of effect: parseStatement does not catch it, so a disagreement
        // between the shapes and the schema reaches the caller instead of passing for a bad
        // statement.
        if (!column) throw std::logic_error(std::string(shape.name) + " writes a column that " + table.name + " lacks");
        // find() returns a pointer into table.columns, so the difference of the two pointers is
        // the index of the column.
        const size_t place = static_cast<size_t>(column - table.columns.data());
        if (!shapeRules.byColumn[place]) shapeRules.byColumn[place] = &r;
        if (!r.optional) shapeRules.required.push_back(place);
      }
    }
    return all;
  }();
  return rules;
}

// The stored value when `raw` passes `rule` for a column of at most maxBytes; else the reason.
std::optional<Value> applyRule(Rule rule, const RawValue& raw, size_t maxBytes, std::string& why) {
  using K = RawValue::Kind;
  // A bare number and a quoted text count alike for the rules that test this flag: 5 and '5' both
  // store the text "5".
  const bool text = raw.kind == K::String || raw.kind == K::Number;
  switch (rule) {
    case Rule::Text:
      if (!text) break;
      // The length is that of the decoded value in bytes, so a text with many multi-byte
      // characters reaches the limit with fewer characters.
      if (raw.text.size() > maxBytes) {
        why = "value longer than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
      }
      return Value{Value::Kind::Text, std::string(raw.text)};
    case Rule::LocalTime:
      if (raw.kind == K::String && isTimeOfDay(raw.text)) return Value{Value::Kind::Text, std::string(raw.text)};
      break;
    case Rule::Date:
    case Rule::CertDate:
      // Only the date function passes; a quoted date is refused. The text stays empty because the
      // kind alone says that the database's date is meant.
      if (raw.kind == K::Date) return Value{Value::Kind::ServerDate, ""};
      break;
    case Rule::Time:
      if (raw.kind == K::Time) return Value{Value::Kind::ServerTime, ""};
      break;
    case Rule::Zero:
    case Rule::One: {
      const char* want = rule == Rule::Zero ? "0" : "1";
      // Compared as text, not as a number, so "00" or "0.0" does not pass for "0".
      if (text && raw.text == want) return Value{Value::Kind::Text, want};
      break;
    }
    case Rule::Empty:
      if (raw.kind == K::String && raw.text.empty()) return Value{Value::Kind::Text, ""};
      break;
    case Rule::Amount:
      if (text && isAmount(raw.text)) return Value{Value::Kind::Text, std::string(raw.text)};
      break;
  }
  // Reached by each case that broke out of the switch. The reason names no value, since it ends up
  // in Parsed::error.
  why = "value of the wrong kind";
  return std::nullopt;
}

// ---- The parser ----------------------------------------------------------------------------------------------

class Parser {
 public:
  explicit Parser(const std::string& text) : tokens_(tokenize(text, literals_)) {}

  Statement statement() {
    Statement s;
    // Each test consumes its keyword when it matches, so the method called next starts at the word
    // after it.
    if (word("SELECT")) {
      s = select();
    } else if (word("INSERT")) {
      expectWord("INTO");
      s = insert();
    } else if (word("UPDATE")) {
      s = update();
    } else if (word("CALL")) {
      s = call();
    } else {
      fail("not a statement of the game");
    }
    // The result is ignored because the semicolon is optional. What follows must be the end, which
    // is what refuses a second statement, or a further condition such as "AND ..." after the
    // first.
    symbol(";");
    if (peek().kind != Token::Kind::End) fail("text after the statement");
    return s;
  }

 private:
  std::deque<std::string> literals_;  // before tokens_, which view them
  std::vector<Token> tokens_;
  size_t at_ = 0;

  const Token& peek() const { return tokens_[at_]; }
  [[noreturn]] void fail(const std::string& why) const {
    // Reports the token that is next to be read. Checks made after a name or value was consumed
    // therefore give the place just behind it.
    throw Refused(why + " at byte " + std::to_string(peek().pos));
  }
  // Matches unquoted words only: a backquoted `select` is a Name token and never serves as a
  // keyword. The token is consumed only on a match, so callers can try one alternative after
  // another.
  bool word(const char* w) {
    if (peek().kind == Token::Kind::Word && sameWord(peek().text, w)) return ++at_, true;
    return false;
  }
  void expectWord(const char* w) {
    if (!word(w)) fail(std::string("expected ") + w);
  }
  bool symbol(const char* c) {
    if (peek().kind == Token::Kind::Symbol && peek().text == c) return ++at_, true;
    return false;
  }
  void expectSymbol(const char* c) {
    if (!symbol(c)) fail(std::string("expected '") + c + "'");
  }
  // Accepts any word, keywords included; whether it means something is settled later against the
  // schema or an expected name.
  std::string_view name() {
    if (peek().kind != Token::Kind::Word && peek().kind != Token::Kind::Name) fail("expected a name");
    return tokens_[at_++].text;
  }
  // A number token with exactly this value.
  bool number(const char* digits) {
    if (peek().kind == Token::Kind::Number && peek().text == digits) return ++at_, true;
    return false;
  }
  int smallNumber() {
    // At most three digits keep std::stoi far from overflow, and a fraction such as "1.5" fails on
    // its point.
    if (peek().kind != Token::Kind::Number || !allDigits(peek().text, 1, 3)) fail("expected a small number");
    return std::stoi(std::string(tokens_[at_++].text));
  }
  ColumnRef columnRef() {
    ColumnRef ref{"", name()};
    // The first name is taken as the column until a point shows that it was the table:
    // "players.id" starts as column "players" and ends as table "players", column "id".
    if (symbol(".")) ref = {ref.column, name()};
    return ref;
  }

  // A serverOnly table gives the same error as one that does not exist, so the answer does not
  // tell the two apart.
  const Table& tableNamed(std::string_view written) const {
    for (const auto& t : schema())
      if (sameWord(written, t.name) && !t.serverOnly) return t;
    fail("unknown table");
  }
  // The column of `table` named, refusing qualifiers of other tables.
  const Column& columnOf(const Table& table, const ColumnRef& ref) const {
    if (!ref.table.empty() && !sameWord(ref.table, table.name)) fail("column of another table");
    // The name may be written in any case, but callers go on with the schema's Column and its
    // spelling. The later comparisons with the shapes are case-sensitive and depend on that.
    const Column* column = columnAnyCase(table, ref.column);
    if (!column) fail("unknown column of " + table.name);
    return *column;
  }

  RawValue value() {
    // The reference stays valid while at_ moves on, because the token vector does not change after
    // construction.
    const Token& t = peek();
    if (t.kind == Token::Kind::String) return ++at_, RawValue{RawValue::Kind::String, t.text};
    if (t.kind == Token::Kind::Number) return ++at_, RawValue{RawValue::Kind::Number, t.text};
    // CURDATE and CURTIME need their parentheses; CURRENT_DATE and CURRENT_TIME may stand with or
    // without them.
    if (word("CURDATE")) return emptyCall(), RawValue{RawValue::Kind::Date, ""};
    if (word("CURTIME")) return emptyCall(), RawValue{RawValue::Kind::Time, ""};
    if (word("CURRENT_DATE")) return optionalEmptyCall(), RawValue{RawValue::Kind::Date, ""};
    if (word("CURRENT_TIME")) return optionalEmptyCall(), RawValue{RawValue::Kind::Time, ""};
    fail("expected a value");
  }
  void emptyCall() {
    expectSymbol("(");
    expectSymbol(")");
  }
  void optionalEmptyCall() {
    if (symbol("(")) expectSymbol(")");
  }

  // The value of the condition's key: an id is digits, quoted or not; any other key is a text.
  std::string keyValue(const Column& column) {
    const RawValue v = value();
    if (column.name == "id") {
      // Both 42 and '42' give "42". An empty text, a sign, a fraction or more than 18 digits is
      // refused.
      if ((v.kind == RawValue::Kind::Number || v.kind == RawValue::Kind::String) && allDigits(v.text, 1, 18))
        return std::string(v.text);
      fail("the id is not a number");
    }
    // A bare number is refused here even if its digits would match, unlike in an assignment, where
    // numbers and texts are alike.
    if (v.kind != RawValue::Kind::String) fail("the key is not a quoted text");
    if (v.text.size() > column.maxBytes) fail("the key is too long");
    return std::string(v.text);
  }

  // Reads exactly one "column = value". The callers then expect the end or a closing parenthesis,
  // so a longer condition is refused there. The column comes back in the schema's spelling.
  std::pair<std::string, std::string> where(const Table& table) {
    expectWord("WHERE");
    const Column& column = columnOf(table, columnRef());
    expectSymbol("=");
    return {column.name, keyValue(column)};
  }

  Statement select() {
    // Until the table is known, `asked` and `refs` tell the three forms apart: "*" fills only
    // `asked`, SUM fills both, and a list of columns fills only `refs`. The checks after FROM rely
    // on this.
    std::vector<std::string> asked;
    std::vector<ColumnRef> refs;
    if (symbol("*")) {
      asked.push_back("*");
    } else if (word("SUM")) {
      expectSymbol("(");
      refs.push_back(columnRef());
      expectSymbol(")");
      // Written before the summed column is known; the check after FROM makes sure that it really
      // is amount.
      asked.push_back("sum(amount)");
    } else {
      do refs.push_back(columnRef());
      while (symbol(","));
    }
    expectWord("FROM");
    const Table& table = tableNamed(name());
    // Must come before the column checks and where(), since the ranking goes on with a JOIN that
    // they cannot read.
    if (table.name == "sortedplayers_cron") {
      if (asked != std::vector<std::string>{"*"}) fail("the ranking is read whole");
      return ranking();
    }
    if (asked.empty()) {
      for (const auto& r : refs) asked.push_back(columnOf(table, r).name);
    } else if (!refs.empty() && columnOf(table, refs[0]).name != "amount") {
      fail("only amounts are summed");
    }
    const auto [keyColumn, key] = where(table);
    // Sorted copies make the order irrelevant to the match, while s.columns keeps the order asked
    // for. Duplicates still count: "id, email, id" has three entries and does not match the shape
    // with two.
    auto sortedAsked = asked;
    std::sort(sortedAsked.begin(), sortedAsked.end());
    for (const auto& shape : selectShapes()) {
      auto columns = shape.columns;
      std::sort(columns.begin(), columns.end());
      if (shape.table == table.name && columns == sortedAsked && keyColumn == shape.key) {
        Statement s;
        s.shape = shape.name;
        s.action = asked[0] == "sum(amount)" ? Action::Sum : Action::Select;
        s.table = table.name;
        s.columns = asked;
        s.keyColumn = keyColumn;
        s.key = key;
        return s;
      }
    }
    fail("no statement of the game selects these columns by " + keyColumn);
  }

  // SELECT * FROM sortedplayers_cron JOIN players ON ... WHERE rank ..., after the table name.
  Statement ranking() {
    const Table& ranks = *findTable("sortedplayers_cron");
    const Table& players = *findTable("players");
    word("INNER");
    expectWord("JOIN");
    // Compares addresses, which works because tableNamed() and findTable() both lead to the one
    // Table object in the schema.
    if (&tableNamed(name()) != &players) fail("the ranking is joined with players only");
    if (word("USING")) {
      expectSymbol("(");
      if (!sameWord(name(), "id")) fail("joined on id only");
      expectSymbol(")");
    } else {
      expectWord("ON");
      const ColumnRef a = columnRef();
      expectSymbol("=");
      const ColumnRef b = columnRef();
      // The two sides may stand in either order, but both must name their table: an unqualified id
      // has an empty table and matches neither.
      const bool ab = sameWord(a.table, ranks.name) && sameWord(b.table, players.name);
      const bool ba = sameWord(b.table, ranks.name) && sameWord(a.table, players.name);
      if (!(ab || ba) || !sameWord(a.column, "id") || !sameWord(b.column, "id")) fail("joined on id only");
    }
    expectWord("WHERE");
    if (columnOf(ranks, columnRef()).name != "rank") fail("the ranking is read by rank");
    Statement s;
    s.table = ranks.name;
    s.columns = {"*"};
    s.keyColumn = "rank";
    // The two ranking shapes part here: "rank = 1" reads the top player, and "rank > (sub-select)
    // - 21" reads the window around a player.
    if (symbol("=")) {
      if (!number("1")) fail("only the first rank is read alone");
      s.shape = "getTopPlayerFromCronRank";
      s.action = Action::TopRank;
      s.limit = 1;
    } else {
      expectSymbol(">");
      expectSymbol("(");
      expectWord("SELECT");
      if (columnOf(ranks, columnRef()).name != "rank") fail("the sub-select reads a rank");
      expectWord("FROM");
      if (&tableNamed(name()) != &ranks) fail("the sub-select reads the ranking");
      const auto [keyColumn, key] = where(ranks);
      if (keyColumn != "id") fail("the sub-select finds the player by id");
      expectSymbol(")");
      expectSymbol("-");
      // The comparison is strict, so 21 gives 20 ranks above. For a player ranked 50, rank > 29
      // starts at 30, and 41 consecutive ranks end at 70: 20 above, the player, 20 below.
      if (!number("21")) fail("the window starts 20 ranks above the player");
      s.shape = "rankPlayersAndGetRange";
      s.action = Action::RankWindow;
      s.key = key;
      s.limit = 41;
    }
    if (word("ORDER")) {
      expectWord("BY");
      if (columnOf(ranks, columnRef()).name != "rank") fail("ordered by rank only");
      // ASC is optional. DESC is not read here, so it is left over and refused as text after the
      // statement.
      word("ASC");
    }
    if (word("LIMIT")) {
      // Accepts "LIMIT 41", "LIMIT 0, 41" and "LIMIT 41 OFFSET 0". With a comma the first number
      // is the offset, hence the second read into the same variable.
      int count = smallNumber();
      if (symbol(",")) {
        if (count != 0) fail("the window starts at its first row");
        count = smallNumber();
      } else if (word("OFFSET")) {
        if (!number("0")) fail("the window starts at its first row");
      }
      // s.limit still holds the shape's maximum, 1 or 41, so a LIMIT can narrow the result but
      // never widen it.
      if (count < 1 || count > s.limit) fail("too many rows asked for");
      s.limit = count;
    }
    return s;
  }

  std::vector<std::pair<ColumnRef, RawValue>> assignments() {
    std::vector<std::pair<ColumnRef, RawValue>> list;
    do {
      // The column is kept as written; matchWrite looks it up in the table and refuses unknown or
      // repeated ones.
      ColumnRef column = columnRef();
      expectSymbol("=");
      list.push_back({column, value()});
    } while (symbol(","));
    return list;
  }

  Statement insert() {
    const Table& table = tableNamed(name());
    // Both ways of writing an insert, SET and column list with VALUES, end in the same list, so
    // matchWrite need not know which was used.
    std::vector<std::pair<ColumnRef, RawValue>> list;
    if (word("SET")) {
      list = assignments();
    } else {
      std::vector<ColumnRef> columns;
      expectSymbol("(");
      do columns.push_back(columnRef());
      while (symbol(","));
      expectSymbol(")");
      expectWord("VALUES");
      expectSymbol("(");
      // Driven by the number of columns: with too few values the expected comma is missing, with
      // too many the closing parenthesis is. A second row after it is refused as text after the
      // statement.
      for (size_t k = 0; k < columns.size(); ++k) {
        if (k) expectSymbol(",");
        list.push_back({columns[k], value()});
      }
      expectSymbol(")");
    }
    return matchWrite(Action::Insert, table, list, "");
  }

  Statement update() {
    const Table& table = tableNamed(name());
    expectWord("SET");
    const auto list = assignments();
    // Read before the match, because the key column helps to decide which shapes are candidates.
    const auto [keyColumn, key] = where(table);
    Statement s = matchWrite(Action::Update, table, list, keyColumn);
    s.keyColumn = keyColumn;
    s.key = key;
    return s;
  }

  Statement call() {
    if (!sameWord(name(), "updateFinishers")) fail("unknown procedure");
    const Table& finishers = *findTable("finishers");
    const auto& columns = finisherArguments();
    Statement s;
    s.shape = "addToFinishers";
    s.action = Action::Finish;
    s.table = finishers.name;
    expectSymbol("(");
    // The arguments have no names, so finisherArguments() gives their number and order: the k-th
    // value belongs to the k-th column.
    for (size_t k = 0; k < columns.size(); ++k) {
      if (k) expectSymbol(",");
      const RawValue raw = value();
      std::string why;
      auto v = applyRule(columns[k] == "dateFinished" ? Rule::Date : Rule::Text, raw,
                         finishers.find(columns[k])->maxBytes, why);
      // Numbered from 1 for the reader of the message, while k counts from 0.
      if (!v) fail("argument " + std::to_string(k + 1) + " (" + columns[k] + "): " + why);
      s.assignments.push_back({columns[k], *v});
    }
    expectSymbol(")");
    return s;
  }

  // The first shape of the game that these assignments fit; else the reason of the closest one.
  Statement matchWrite(Action action, const Table& table, const std::vector<std::pair<ColumnRef, RawValue>>& list,
                       const std::string& keyColumn) {
    // Runs parallel to `list`: columns[k] is the schema's column for list[k]. read() depends on
    // the equal order and length.
    std::vector<const Column*> columns;
    columns.reserve(list.size());
    std::vector<bool> written(table.columns.size());
    for (const auto& [ref, raw] : list) {
      const Column& c = columnOf(table, ref);
      // Refusing repeats up front lets `written` be a plain flag for each column and keeps a
      // column from being assigned twice.
      if (written[index(table, c)]) fail("column " + c.name + " set twice");
      written[index(table, c)] = true;
      columns.push_back(&c);
    }
    const auto candidate = [&](const WriteShape& shape) {
      return shape.action == action && shape.table == table.name && shape.key == keyColumn;
    };
    // Shapes are told apart by their columns: only those that write every column given, and are given every one
    // they need, are read value by value. The reasons of the others are only wanted when none fits.
    for (size_t n = 0; n < writeShapes().size(); ++n) {
      if (!candidate(writeShapes()[n]) || !columnsFit(shapeRules()[n], columns, written, table)) continue;
      Statement s;
      std::string why;
      // The columns fit, but a value may not; then the next shape is tried with a fresh Statement,
      // as read() may have filled this one in part.
      if (read(n, table, list, columns, written, s, why) == 0) return s;
    }
    std::string closest = "no statement of the game writes " + table.name + " this way";
    size_t fewestMisses = SIZE_MAX;
    for (size_t n = 0; n < writeShapes().size(); ++n) {
      if (!candidate(writeShapes()[n])) continue;
      Statement s;
      std::string why;
      const size_t misses = read(n, table, list, columns, written, s, why);
      // The strict comparison keeps the earliest shape on a tie. With no candidate at all, the
      // general message above remains.
      if (misses < fewestMisses) fewestMisses = misses, closest = why;
    }
    fail(closest);
  }

  static size_t index(const Table& table, const Column& column) {
    // Holds only for a reference into table.columns itself; with a copy of the Column the
    // difference would mean nothing.
    return static_cast<size_t>(&column - table.columns.data());
  }

  static bool columnsFit(const ShapeRules& rules, const std::vector<const Column*>& columns,
                         const std::vector<bool>& written, const Table& table) {
    // Two checks: no column given that the shape does not know, and no required column absent.
    // Values are not looked at.
    for (const Column* c : columns)
      if (!rules.byColumn[index(table, *c)]) return false;
    for (const size_t required : rules.required)
      if (!written[required]) return false;
    return true;
  }

  // Reads the assignments as write shape n into s: the number of columns that do not fit it (0 when it is
  // this shape), the first reason in why.
  static size_t read(size_t n, const Table& table, const std::vector<std::pair<ColumnRef, RawValue>>& list,
                     const std::vector<const Column*>& columns, const std::vector<bool>& written, Statement& s,
                     std::string& why) {
    const WriteShape& shape = writeShapes()[n];
    const ShapeRules& rules = shapeRules()[n];
    size_t misses = 0;
    s.shape = shape.name;
    s.action = shape.action;
    s.table = table.name;
    s.assignments.reserve(list.size());
    int certs = 0;
    for (size_t k = 0; k < list.size(); ++k) {
      const ColumnRule* rule = rules.byColumn[index(table, *columns[k])];
      if (!rule) {
        // The increment inside the test counts each miss but writes the reason only for the first,
        // here and in the checks below.
        if (!misses++) why = "column " + columns[k]->name + " is not written by " + shape.name;
        continue;
      }
      std::string reason;
      auto v = applyRule(rule->rule, list[k].second, columns[k]->maxBytes, reason);
      if (!v) {
        if (!misses++) why = "column " + columns[k]->name + ": " + reason;
        continue;
      }
      // There is no `continue`, so the extra date is still added to s; that does no harm, as
      // matchWrite only returns s when there are no misses.
      if (rule->rule == Rule::CertDate && ++certs > 1) {
        if (!misses++) why = "more than one certificate date";
      }
      s.assignments.push_back({columns[k]->name, std::move(*v)});
    }
    for (const size_t required : rules.required) {
      if (!written[required]) {
        if (!misses++) why = "column " + table.columns[required].name + " is missing for " + shape.name;
      }
    }
    return misses;
  }
};

}  // namespace

Parsed parseStatement(const std::string& text) {
  Parsed parsed;
  // A cheap look at the start picks the limit, so an overlong text is turned away before it is
  // tokenized.
  const size_t longest = looksLikePurchase(text) ? kMaxPurchaseStatementBytes : kMaxStatementBytes;
  if (text.size() > longest) {
    parsed.error = "statement longer than " + std::to_string(longest) + " bytes";
    return parsed;
  }
  try {
    // The parser and the views it holds end with this line; the Statement owns its strings and
    // outlives them.
    parsed.statement = Parser(text).statement();
    parsed.ok = true;
  } catch (const Refused& refused) {
    parsed.error = refused.what();
  }
  // The larger limit was granted on the opening words alone. Now that the shape is known, any
  // other statement over the normal limit is refused, and the reset also clears ok and the parts
  // already read.
  if (parsed.ok && parsed.statement.shape != "reportPurchase" && text.size() > kMaxStatementBytes) {
    parsed = {};
    parsed.error = "statement longer than " + std::to_string(kMaxStatementBytes) + " bytes";
  }
  return parsed;
}

}  // namespace lumora::server
