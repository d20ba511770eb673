#pragma once
// G: the saved gamer record. It is a JSON object so that members no code knows survive a load and a save,
// and fields that hold a text first and a number later keep whatever JSON type they hold.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumora {

using json = nlohmann::ordered_json;

// A number as an int: cut towards zero and held within the range of an int; not-a-number is 0.
int clampToInt(double value);
// A JSON number (or a text that reads as one) as an int, as clampToInt; anything else is the fallback.
int intOf(const json& value, int fallback = 0);

// One saved field: its name, the JSON type it holds, and its default (none: the field starts absent).
struct GamerField {
  const char* name;
  const char* type;  // "number", "text", "list", "record", "text or number", "list of records"
  json defaultValue;
  bool hasDefault = true;
};

// Every saved field, in the order game.json lists them for a new player.
const std::vector<GamerField>& gamerFields();

class Record {
 public:
  json data = json::object();

  bool has(const std::string& name) const { return data.contains(name) && !data[name].is_null(); }
  // The value as a number: a number as it is, a text that reads as a number, else the fallback.
  double num(const std::string& name, double fallback = 0) const;
  // The value as a whole number, brought into the range of an int (a saved 1e300 is no crash).
  int integer(const std::string& name, int fallback = 0) const { return clampToInt(num(name, fallback)); }
  // The value as a text: a text as it is, a number written plainly (12, 87.5), else the fallback.
  std::string text(const std::string& name, const std::string& fallback = "") const;
  void set(const std::string& name, json value) { data[name] = std::move(value); }
  void erase(const std::string& name) { data.erase(name); }
  json& operator[](const std::string& name) { return data[name]; }
  const json& at(const std::string& name) const { return data.at(name); }
};

// A saved record read from its text: nothing (and why, in words for the log) when it is not a JSON object or is
// far larger, deeper or wider than a player's record can be. Time in proportion to the text.
std::optional<json> parseRecord(const std::string& text, std::string& why);
// Known fields that hold the wrong kind of value are taken out (their default comes back), counts are brought
// into their range; one note for each change. Members no code knows are kept as they are.
std::vector<std::string> repairFields(Record& record);
// The record as game.json holds it: compact; a text that is not UTF-8 comes out with replacement characters.
std::string recordText(const json& data);

// A number written the way the game shows and stores it: no decimals when whole, else up to 10 significant.
std::string formatNumber(double value);

}  // namespace lumora
