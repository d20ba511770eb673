#include "server/statements.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "online/wire.h"
#include "server/schema.h"

namespace lumora::server {

namespace {

// ---- Literal checks ------------------------------------------------------------------------------------------

bool allDigits(const std::string& s, size_t minLength, size_t maxLength) {
  return s.size() >= minLength && s.size() <= maxLength &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An amount as the game writes a number: digits, perhaps a fraction, never an exponent; a double holds it.
bool isAmount(const std::string& s) {
  const size_t point = s.find('.');
  const bool digits = point == std::string::npos
                          ? allDigits(s, 1, 400)
                          : allDigits(s.substr(0, point), 1, 400) && allDigits(s.substr(point + 1), 1, 400);
  return digits && s.size() <= 400 && std::isfinite(std::strtod(s.c_str(), nullptr));
}

// Whether a text starts as a purchase report does: only those may be longer than other statements.
bool looksLikePurchase(const std::string& text) {
  std::string words;
  for (size_t i = 0; i < text.size() && words.size() < 21; ++i) {
    const char c = text[i];
    if (c == '`') continue;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!words.empty() && words.back() != ' ') words += ' ';
      continue;
    }
    words += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return words.rfind("insert into purchases", 0) == 0;
}

bool isTimeOfDay(const std::string& s) {
  // hh:mm:ss, the hour with one or two digits.
  const size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 1 || colon > 2 || s.size() != colon + 6) return false;
  return allDigits(s.substr(0, colon), 1, 2) && s[colon + 3] == ':' && allDigits(s.substr(colon + 1, 2), 2, 2) &&
         allDigits(s.substr(colon + 4, 2), 2, 2);
}

bool sameWord(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// ---- Tokens --------------------------------------------------------------------------------------------------

struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Token {
  enum class Kind { Word, Name, String, Number, Symbol, End };
  Kind kind = Kind::End;
  std::string text;  // a word or name as written, a string's decoded value, a number's digits, a symbol
  size_t pos = 0;
};

bool wordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::vector<Token> tokenize(const std::string& text) {
  std::vector<Token> tokens;
  size_t i = 0;
  const auto at = [](size_t p) { return " at byte " + std::to_string(p); };
  while (i < text.size()) {
    const char c = text[i];
    const size_t start = i;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (wordChar(c) && !(c >= '0' && c <= '9')) {
      while (i < text.size() && wordChar(text[i])) ++i;
      tokens.push_back({Token::Kind::Word, text.substr(start, i - start), start});
    } else if (c >= '0' && c <= '9') {
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      }
      if (i < text.size() && (wordChar(text[i]) || text[i] == '.')) throw Refused("malformed number" + at(start));
      tokens.push_back({Token::Kind::Number, text.substr(start, i - start), start});
    } else if (c == '`') {
      const size_t close = text.find('`', i + 1);
      if (close == std::string::npos || close == i + 1) throw Refused("malformed quoted name" + at(start));
      const std::string name = text.substr(i + 1, close - i - 1);
      if (!std::all_of(name.begin(), name.end(), wordChar)) throw Refused("malformed quoted name" + at(start));
      tokens.push_back({Token::Kind::Name, name, start});
      i = close + 1;
    } else if (c == '\'' || c == '"') {
      size_t end = i;
      auto value = wire::unquoteLiteral(text, end);
      if (!value) throw Refused("malformed literal" + at(start));
      for (size_t k = start + 1; k + 1 < end; ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b < 0x20 && b != '\t') throw Refused("control character in literal" + at(start));
      }
      if (value->find('\0') != std::string::npos) throw Refused("NUL in literal" + at(start));
      if (!wire::validUtf8(*value)) throw Refused("literal is not UTF-8" + at(start));
      tokens.push_back({Token::Kind::String, std::move(*value), start});
      i = end;
    } else if (std::string("(),=*;.>-").find(c) != std::string::npos && c != '\0') {
      tokens.push_back({Token::Kind::Symbol, std::string(1, c), start});
      ++i;
    } else {
      throw Refused("unexpected character" + at(start));
    }
  }
  tokens.push_back({Token::Kind::End, "", text.size()});
  return tokens;
}

// A value as written: a string literal, a bare number, or the server's date or time.
struct RawValue {
  enum class Kind { String, Number, Date, Time };
  Kind kind;
  std::string text;
};

// A column reference, qualified or not.
struct ColumnRef {
  std::string table;
  std::string column;
};

// ---- The game's shapes ---------------------------------------------------------------------------------------

struct SelectShape {
  const char* name;
  const char* table;
  std::vector<std::string> columns;  // as a set; "*" for all, "sum(amount)" for the sum
  const char* key;
};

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

enum class Rule { Text, LocalTime, Date, Time, Zero, One, Empty, Amount, CertDate };

struct ColumnRule {
  const char* column;
  Rule rule = Rule::Text;
  bool optional = false;
};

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

std::vector<WriteShape> makeWriteShapes() {
  const auto registration = [](bool withFacebook) {
    auto rules = join({texts({"auth_type"}), lastPlayed(), {{"dateRegistered", Rule::Date}},
                       texts({"firstName", "lastName", "nickName", "email"})});
    if (withFacebook) rules.push_back(opt("facebook_ID"));
    return rules;
  };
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
  static const std::vector<WriteShape> shapes = makeWriteShapes();
  return shapes;
}

// Each write shape's rules by column, in the order of writeShapes() (the first rule of a column).
const std::vector<std::unordered_map<std::string, const ColumnRule*>>& shapeRules() {
  static const auto rules = [] {
    std::vector<std::unordered_map<std::string, const ColumnRule*>> all;
    for (const auto& shape : writeShapes()) {
      auto& byColumn = all.emplace_back();
      for (const auto& r : shape.columns) byColumn.emplace(r.column, &r);
    }
    return all;
  }();
  return rules;
}

// The stored value when `raw` passes `rule` for a column of at most maxBytes; else the reason.
std::optional<Value> applyRule(Rule rule, const RawValue& raw, size_t maxBytes, std::string& why) {
  using K = RawValue::Kind;
  const bool text = raw.kind == K::String || raw.kind == K::Number;
  switch (rule) {
    case Rule::Text:
      if (!text) break;
      if (raw.text.size() > maxBytes) {
        why = "value longer than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
      }
      return Value{Value::Kind::Text, raw.text};
    case Rule::LocalTime:
      if (raw.kind == K::String && isTimeOfDay(raw.text)) return Value{Value::Kind::Text, raw.text};
      break;
    case Rule::Date:
    case Rule::CertDate:
      if (raw.kind == K::Date) return Value{Value::Kind::ServerDate, ""};
      break;
    case Rule::Time:
      if (raw.kind == K::Time) return Value{Value::Kind::ServerTime, ""};
      break;
    case Rule::Zero:
    case Rule::One: {
      const char* want = rule == Rule::Zero ? "0" : "1";
      if (text && raw.text == want) return Value{Value::Kind::Text, want};
      break;
    }
    case Rule::Empty:
      if (raw.kind == K::String && raw.text.empty()) return Value{Value::Kind::Text, ""};
      break;
    case Rule::Amount:
      if (text && isAmount(raw.text)) return Value{Value::Kind::Text, raw.text};
      break;
  }
  why = "value of the wrong kind";
  return std::nullopt;
}

// ---- The parser ----------------------------------------------------------------------------------------------

class Parser {
 public:
  explicit Parser(const std::string& text) : tokens_(tokenize(text)) {}

  Statement statement() {
    Statement s;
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
    symbol(";");
    if (peek().kind != Token::Kind::End) fail("text after the statement");
    return s;
  }

 private:
  std::vector<Token> tokens_;
  size_t at_ = 0;

  const Token& peek() const { return tokens_[at_]; }
  [[noreturn]] void fail(const std::string& why) const {
    throw Refused(why + " at byte " + std::to_string(peek().pos));
  }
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
  std::string name() {
    if (peek().kind != Token::Kind::Word && peek().kind != Token::Kind::Name) fail("expected a name");
    return tokens_[at_++].text;
  }
  // A number token with exactly this value.
  bool number(const char* digits) {
    if (peek().kind == Token::Kind::Number && peek().text == digits) return ++at_, true;
    return false;
  }
  int smallNumber() {
    if (peek().kind != Token::Kind::Number || !allDigits(peek().text, 1, 3)) fail("expected a small number");
    return std::stoi(tokens_[at_++].text);
  }
  ColumnRef columnRef() {
    ColumnRef ref{"", name()};
    if (symbol(".")) ref = {ref.column, name()};
    return ref;
  }

  const Table& tableNamed(const std::string& written) const {
    for (const auto& t : schema())
      if (sameWord(written, t.name.c_str()) && !t.serverOnly) return t;
    fail("unknown table");
  }
  // The canonical name of a column of `table`, refusing qualifiers of other tables.
  std::string columnOf(const Table& table, const ColumnRef& ref) const {
    if (!ref.table.empty() && !sameWord(ref.table, table.name.c_str())) fail("column of another table");
    const std::string canonical = canonicalColumn(table, ref.column);
    if (canonical.empty()) fail("unknown column of " + table.name);
    return canonical;
  }

  RawValue value() {
    const Token& t = peek();
    if (t.kind == Token::Kind::String) return ++at_, RawValue{RawValue::Kind::String, t.text};
    if (t.kind == Token::Kind::Number) return ++at_, RawValue{RawValue::Kind::Number, t.text};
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
  std::string keyValue(const Table& table, const std::string& column) {
    const RawValue v = value();
    if (column == "id") {
      if ((v.kind == RawValue::Kind::Number || v.kind == RawValue::Kind::String) && allDigits(v.text, 1, 18))
        return v.text;
      fail("the id is not a number");
    }
    if (v.kind != RawValue::Kind::String) fail("the key is not a quoted text");
    if (v.text.size() > table.find(column)->maxBytes) fail("the key is too long");
    return v.text;
  }

  std::pair<std::string, std::string> where(const Table& table) {
    expectWord("WHERE");
    const std::string column = columnOf(table, columnRef());
    expectSymbol("=");
    return {column, keyValue(table, column)};
  }

  Statement select() {
    std::vector<std::string> asked;
    std::vector<ColumnRef> refs;
    if (symbol("*")) {
      asked.push_back("*");
    } else if (word("SUM")) {
      expectSymbol("(");
      refs.push_back(columnRef());
      expectSymbol(")");
      asked.push_back("sum(amount)");
    } else {
      do refs.push_back(columnRef());
      while (symbol(","));
    }
    expectWord("FROM");
    const Table& table = tableNamed(name());
    if (table.name == "sortedplayers_cron") {
      if (asked != std::vector<std::string>{"*"}) fail("the ranking is read whole");
      return ranking();
    }
    if (asked.empty()) {
      for (const auto& r : refs) asked.push_back(columnOf(table, r));
    } else if (!refs.empty() && columnOf(table, refs[0]) != "amount") {
      fail("only amounts are summed");
    }
    const auto [keyColumn, key] = where(table);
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
      const bool ab = sameWord(a.table, ranks.name.c_str()) && sameWord(b.table, players.name.c_str());
      const bool ba = sameWord(b.table, ranks.name.c_str()) && sameWord(a.table, players.name.c_str());
      if (!(ab || ba) || !sameWord(a.column, "id") || !sameWord(b.column, "id")) fail("joined on id only");
    }
    expectWord("WHERE");
    if (columnOf(ranks, columnRef()) != "rank") fail("the ranking is read by rank");
    Statement s;
    s.table = ranks.name;
    s.columns = {"*"};
    s.keyColumn = "rank";
    if (symbol("=")) {
      if (!number("1")) fail("only the first rank is read alone");
      s.shape = "getTopPlayerFromCronRank";
      s.action = Action::TopRank;
      s.limit = 1;
    } else {
      expectSymbol(">");
      expectSymbol("(");
      expectWord("SELECT");
      if (columnOf(ranks, columnRef()) != "rank") fail("the sub-select reads a rank");
      expectWord("FROM");
      if (&tableNamed(name()) != &ranks) fail("the sub-select reads the ranking");
      const auto [keyColumn, key] = where(ranks);
      if (keyColumn != "id") fail("the sub-select finds the player by id");
      expectSymbol(")");
      expectSymbol("-");
      if (!number("21")) fail("the window starts 20 ranks above the player");
      s.shape = "rankPlayersAndGetRange";
      s.action = Action::RankWindow;
      s.key = key;
      s.limit = 41;
    }
    if (word("ORDER")) {
      expectWord("BY");
      if (columnOf(ranks, columnRef()) != "rank") fail("ordered by rank only");
      word("ASC");
    }
    if (word("LIMIT")) {
      int count = smallNumber();
      if (symbol(",")) {
        if (count != 0) fail("the window starts at its first row");
        count = smallNumber();
      } else if (word("OFFSET")) {
        if (!number("0")) fail("the window starts at its first row");
      }
      if (count < 1 || count > s.limit) fail("too many rows asked for");
      s.limit = count;
    }
    return s;
  }

  std::vector<std::pair<ColumnRef, RawValue>> assignments() {
    std::vector<std::pair<ColumnRef, RawValue>> list;
    do {
      ColumnRef column = columnRef();
      expectSymbol("=");
      list.push_back({column, value()});
    } while (symbol(","));
    return list;
  }

  Statement insert() {
    const Table& table = tableNamed(name());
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
    for (size_t k = 0; k < columns.size(); ++k) {
      if (k) expectSymbol(",");
      const RawValue raw = value();
      std::string why;
      auto v = applyRule(columns[k] == "dateFinished" ? Rule::Date : Rule::Text, raw,
                         finishers.find(columns[k])->maxBytes, why);
      if (!v) fail("argument " + std::to_string(k + 1) + " (" + columns[k] + "): " + why);
      s.assignments.push_back({columns[k], *v});
    }
    expectSymbol(")");
    return s;
  }

  // The first shape of the game that these assignments fit; else the reason of the closest one.
  Statement matchWrite(Action action, const Table& table, const std::vector<std::pair<ColumnRef, RawValue>>& list,
                       const std::string& keyColumn) {
    std::vector<std::string> columns;
    std::unordered_set<std::string> written;
    for (const auto& [ref, raw] : list) {
      const std::string c = columnOf(table, ref);
      if (!written.insert(c).second) fail("column " + c + " set twice");
      columns.push_back(c);
    }
    std::string closest = "no statement of the game writes " + table.name + " this way";
    size_t fewestMisses = SIZE_MAX;
    for (size_t n = 0; n < writeShapes().size(); ++n) {
      const WriteShape& shape = writeShapes()[n];
      if (shape.action != action || shape.table != table.name || shape.key != keyColumn) continue;
      const auto& rules = shapeRules()[n];
      std::string why;
      size_t misses = 0;
      Statement s;
      s.shape = shape.name;
      s.action = action;
      s.table = table.name;
      int certs = 0;
      for (size_t k = 0; k < list.size(); ++k) {
        const auto found = rules.find(columns[k]);
        if (found == rules.end()) {
          if (!misses++) why = "column " + columns[k] + " is not written by " + shape.name;
          continue;
        }
        const ColumnRule* rule = found->second;
        std::string reason;
        auto v = applyRule(rule->rule, list[k].second, table.find(columns[k])->maxBytes, reason);
        if (!v) {
          if (!misses++) why = "column " + columns[k] + ": " + reason;
          continue;
        }
        if (rule->rule == Rule::CertDate && ++certs > 1) {
          if (!misses++) why = "more than one certificate date";
        }
        s.assignments.push_back({columns[k], *v});
      }
      for (const auto& r : shape.columns) {
        if (!r.optional && !written.count(r.column)) {
          if (!misses++) why = std::string("column ") + r.column + " is missing for " + shape.name;
        }
      }
      if (!misses) return s;
      if (misses < fewestMisses) fewestMisses = misses, closest = why;
    }
    fail(closest);
  }
};

}  // namespace

Parsed parseStatement(const std::string& text) {
  Parsed parsed;
  const size_t longest = looksLikePurchase(text) ? kMaxPurchaseStatementBytes : kMaxStatementBytes;
  if (text.size() > longest) {
    parsed.error = "statement longer than " + std::to_string(longest) + " bytes";
    return parsed;
  }
  try {
    parsed.statement = Parser(text).statement();
    parsed.ok = true;
  } catch (const Refused& refused) {
    parsed.error = refused.what();
  }
  if (parsed.ok && parsed.statement.shape != "reportPurchase" && text.size() > kMaxStatementBytes) {
    parsed = {};
    parsed.error = "statement longer than " + std::to_string(kMaxStatementBytes) + " bytes";
  }
  return parsed;
}

}  // namespace lumora::server
