#pragma once
// The server's settings: built-in defaults, then a settings file of "name = value" lines, then options
// ("--name value", the same names). The request multiplier and the location text must match the game's.

#include <cstdint>
#include <string>

#include "server/sqlite_store.h"

#include "server/forwarded.h"

namespace lumora::server {

struct Settings {
  std::string listen = "127.0.0.1";
  int port = 8787;
  std::string data = "data";  // the folder of the SQLite file
  std::int64_t requestMultiplier = 7919;
  std::string locationText = "data=lumora-location-0000-0000-0000-0000-0000-000000";
  std::string certificate, privateKey;  // both set: HTTPS
  std::string storage = "sqlite";       // or "mariadb"
  std::string mariadbHost = "127.0.0.1";
  int mariadbPort = 3306;
  std::string mariadbSocket, mariadbUser = "lumora", mariadbPassword, mariadbDatabase = "lumora";
  int mariadbTimeout = 10;       // seconds a statement may take before its connection counts as broken
  int rankingInterval = 300;     // seconds between refills of the ranking
  int requestsPerMinute = 600;   // per address, 0 for no limit
  int requestBurst = 120;        // requests an address may send at once
  int threads = 64;              // requests served at once (idle connections take none)
  int connectionsPerAddress = 64;  // connections one address may hold open, 0 for no cap
  int maxConnections = 20000;    // connections open at once
  int requestTimeout = 5;        // seconds for a request's head, and again for its body, from their first byte
  int keepAliveTimeout = 5;      // seconds a connection may wait between requests
  int connections = 64;          // database connections
  SqliteTuning sqlite;           // group commit, sync and checkpoints of the embedded store
  ProxyList trustedProxies;      // peers whose X-Forwarded-For is believed (the proxies in front of the server)
  // The validation mail: sent through this SMTP relay (smtp://host:port, smtps://...) when set.
  std::string smtpUrl, smtpUser, smtpPassword;
  std::string smtpTls = "try";                  // STARTTLS: none, try or require
  std::string mailFrom = "lumora@localhost";    // the sender's address
  std::string publicUrl = "http://127.0.0.1:8787";  // this server as players reach it: the mail's link starts so
  int mailInterval = 600;                       // seconds before one player gets another mail
  std::string log;               // a file, else standard error
  std::string geoip;             // a MaxMind DB file: the location reply then tells where the caller is
  bool sandboxPictures = false;  // serve made-up profile pictures on the Graph API's path (for desktop tries)
  std::string webRoot;           // a folder served as static files on every other path (the browser version)
};

// Sets one setting by its name; false with the reason when the name or value is not understood.
bool applySetting(Settings& settings, const std::string& name, const std::string& value, std::string& error);
// Reads a settings file (lines starting with '#' are comments); false with the reason at the first line not understood.
bool readSettingsFile(const std::string& path, Settings& settings, std::string& error);

}  // namespace lumora::server
