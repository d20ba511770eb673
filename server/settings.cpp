/*
 * Turns setting names and text values into typed fields of a Settings object. applySetting handles
 * one pair: it looks the name up in a table of setters, and the setter checks the text and stores
 * it. readSettingsFile splits a file into such pairs and passes each to applySetting, stopping at
 * the first failure. Both report failure as false plus a message in error. A later value for the
 * same name replaces the earlier one, so the order of calls decides which source wins.
 */
#include "server/settings.h"

#include <fstream>
#include <functional>
#include <map>

namespace lumora::server {

namespace {

bool toInteger(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out) {
  // Eighteen digits stay below the 64-bit limit of about 9.2e18, so stoll cannot throw. Signs and
  // spaces are refused, so "-1" and "+5" fail, while "0080" gives 80.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoll(text);
  // out is overwritten even when the range check fails, so callers parse into a local and copy it
  // only on true.
  return out >= low && out <= high;
}

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  // For blank text first is npos, and substr would throw.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

bool applySetting(Settings& s, const std::string& name, const std::string& value, std::string& error) {
  using Setter = std::function<bool(const std::string&)>;
  // Setters keep references into s, so they are valid only while s lives; the table is rebuilt for
  // each call. Text is stored unchecked, and an empty value clears the field.
  const auto text = [](std::string& field) -> Setter {
    return [&field](const std::string& v) { return field = v, true; };
  };
  const auto integer = [](int& field, int low, int high) -> Setter {
    // The bounds are copied because they end with the outer call. They fit an int, so the cast
    // loses nothing.
    return [&field, low, high](const std::string& v) {
      std::int64_t n;
      return toInteger(v, low, high, n) ? (field = static_cast<int>(n), true) : false;
    };
  };
  // A setting of two words: the first sets the flag, the second clears it.
  const auto choice = [](bool& field, const char* on, const char* off) -> Setter {
    return [&field, on, off](const std::string& v) {
      if (v != on && v != off) return false;
      return field = v == on, true;
    };
  };
  const std::map<std::string, Setter> setters = {
      {"listen", text(s.listen)},
      {"port", integer(s.port, 0, 65535)},
      {"data", text(s.data)},
      {"request-multiplier",
       [&](const std::string& v) {
         // Parsed apart from the integer helper because the upper bound exceeds a 32-bit int.
         std::int64_t n;
         return toInteger(v, 1, 1'000'000'000'000, n) ? (s.requestMultiplier = n, true) : false;
       }},
      {"location-text", text(s.locationText)},
      {"certificate", text(s.certificate)},
      {"private-key", text(s.privateKey)},
      {"storage", [&](const std::string& v) { return (v == "sqlite" || v == "mariadb") && (s.storage = v, true); }},
      {"mariadb-host", text(s.mariadbHost)},
      {"mariadb-port", integer(s.mariadbPort, 1, 65535)},
      {"mariadb-socket", text(s.mariadbSocket)},
      {"mariadb-user", text(s.mariadbUser)},
      {"mariadb-password", text(s.mariadbPassword)},
      {"mariadb-database", text(s.mariadbDatabase)},
      {"mariadb-timeout", integer(s.mariadbTimeout, 1, 3600)},
      {"ranking-interval", integer(s.rankingInterval, 1, 86400 * 7)},
      {"requests-per-minute", integer(s.requestsPerMinute, 0, 10'000'000)},
      {"request-burst", integer(s.requestBurst, 1, 10'000'000)},
      {"threads", integer(s.threads, 1, 4096)},
      {"connections", integer(s.connections, 1, 1024)},
      {"connections-per-address", integer(s.connectionsPerAddress, 0, 1'000'000)},
      {"max-connections", integer(s.maxConnections, 1, 1'000'000)},
      {"request-timeout", integer(s.requestTimeout, 1, 3600)},
      {"keep-alive-timeout", integer(s.keepAliveTimeout, 1, 3600)},
      {"trusted-proxies",
       [&](const std::string& v) {
         std::string why;
         return s.trustedProxies.parse(v, why);
       }},
      {"sqlite-group-commit", choice(s.sqlite.groupCommit, "yes", "no")},
      {"sqlite-sync", choice(s.sqlite.fullSync, "full", "normal")},
      {"sqlite-checkpoints", choice(s.sqlite.backgroundCheckpoints, "background", "inline")},
      {"sandbox-pictures",
       [&](const std::string& v) {
         if (v != "yes" && v != "no") return false;
         return s.sandboxPictures = v == "yes", true;
       }},
      {"smtp-url", text(s.smtpUrl)},
      {"smtp-user", text(s.smtpUser)},
      {"smtp-password", text(s.smtpPassword)},
      {"smtp-tls",
       [&](const std::string& v) { return (v == "none" || v == "try" || v == "require") && (s.smtpTls = v, true); }},
      {"mail-from", text(s.mailFrom)},
      {"public-url", text(s.publicUrl)},
      {"mail-interval", integer(s.mailInterval, 0, 86400 * 30)},
      {"log", text(s.log)},
      {"web-root", text(s.webRoot)},
      {"geoip", text(s.geoip)},
  };
  const auto setter = setters.find(name);
  if (setter == setters.end()) {
    error = "unknown setting " + name;
    return false;
  }
  if (!setter->second(value)) {
    error = "bad value for " + name;
    return false;
  }
  return true;
}

bool readSettingsFile(const std::string& path, Settings& settings, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  // Skipped lines are counted too, so the number in an error matches the file.
  for (int number = 1; std::getline(in, line); ++number) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    // Only the first '=' splits: "location-text = data=abc" gives the value "data=abc". A line
    // without one never reaches applySetting.
    if (equals == std::string::npos ||
        !applySetting(settings, trim(line.substr(0, equals)), trim(line.substr(equals + 1)), error)) {
      // Settings from earlier lines stay applied.
      error = path + ":" + std::to_string(number) + ": " + (equals == std::string::npos ? "expected name = value" : error);
      return false;
    }
  }
  return true;
}

}  // namespace lumora::server
