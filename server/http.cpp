/*
 * Answers the game's requests: statements for the database, a location query, validation links
 * from mails, and optional pictures and static files. The GameServer constructor turns the
 * settings into Front limits and routes, whose handlers run on Front's workers, several at once. A
 * statement passes through readQuery for the rate limit, the query's form and the checksum, then
 * through the parser and the store, and its outcome becomes JSON or a plain-text refusal. Set-up
 * errors from the GeoIP database or TLS are kept until bind(), which logs them and fails, so
 * bind() must come before serve().
 */
#include "server/http.h"


#include <chrono>
#include <cstdio>

#include "online/wire.h"
#include "server/forwarded.h"
#include "server/geoip.h"
#include "server/mailer.h"
#include "server/reply.h"
#include "server/sandbox_pictures.h"
#include "server/static_files.h"

namespace lumora::server {

namespace {

// A steady clock, so that setting the system time neither refills nor drains the rate limiter's
// buckets.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A statement that the server would not run: a reply, with success false.
Answer refused(const std::string& error) { return {200, refusalBody(error)}; }

// A request turned away before any statement: not JSON, so that no client can take it for a reply.
Answer turnedAway(int status, const std::string& text) { return {status, text + "\n", "text/plain"}; }

// An id or rank goes into the log as it is, for example id=42; any other key goes through
// fingerprint() first.
std::string describeKey(const Statement& s) {
  if (s.keyColumn.empty()) return "";
  if (s.keyColumn == "id" || s.keyColumn == "rank") return " id=" + s.key;
  return " " + s.keyColumn + "=" + fingerprint(s.key);
}

// sinceUs must come from nowUs(), which reads the same clock. 1234 microseconds give " 1.23ms",
// with a leading space to append to a log line.
std::string milliseconds(std::int64_t sinceUs) {
  char text[32];
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count() -
                  sinceUs;
  std::snprintf(text, sizeof text, " %.2fms", static_cast<double>(us) / 1000.0);
  return text;
}

std::int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The address a request comes from: the peer, or behind trusted proxies the caller they name.
std::string callerAddress(const httplib::Request& req, const ProxyList& proxies) {
  std::vector<std::string> forwarded;
  for (size_t k = 0; k < req.get_header_value_count("X-Forwarded-For"); ++k)
    forwarded.push_back(req.get_header_value("X-Forwarded-For", k));
  return clientAddress(req.remote_addr, forwarded, proxies);
}

// What the log says of a statement that ran.
std::string doneText(const Statement& s, const Outcome& outcome) {
  const bool writes = s.action == Action::Insert || s.action == Action::Update;
  // The first row is not counted, so three rows are logged as rows=2. For a write, the first cell
  // of the second row is the number changed; a null cell or a missing row counts as 0.
  const size_t rows = outcome.rows.empty() ? 0 : outcome.rows.size() - 1;
  if (!writes) return " ok rows=" + std::to_string(rows);
  const std::string changed = rows ? outcome.rows[1][0].value_or("0") : "0";
  if (changed == "0") return s.action == Action::Update ? " ok, no row matched" : " ok, nothing inserted";
  return " ok changed=" + changed;
}

}  // namespace

// A token bucket for each address: it starts with burst_ tokens, gains perMinute_ a minute up to
// burst_, and each allowed request takes one. At 60 a minute, 500 ms add 0.5 token, so an empty
// bucket needs a second for its next request. A limit of 0 or less turns the check off.
bool RateLimiter::allow(const std::string& address, std::int64_t now) {
  if (perMinute_ <= 0) return true;
  std::lock_guard lock(mutex_);
  const double perMs = perMinute_ / 60000.0;
  // Runs at most once a minute, so that addresses seen once do not pile up. Erasing a full bucket
  // changes no answer, since a returning address starts with a full one again.
  if (now - lastSweepMs_ > 60000) {
    // Buckets that have filled up again hold nothing worth keeping.
    for (auto it = buckets_.begin(); it != buckets_.end();)
      it = (it->second.tokens + (now - it->second.lastMs) * perMs >= burst_) ? buckets_.erase(it) : std::next(it);
    lastSweepMs_ = now;
  }
  auto [bucket, created] = buckets_.try_emplace(address, Bucket{static_cast<double>(burst_), now});
  Bucket& b = bucket->second;
  b.tokens = std::min<double>(burst_, b.tokens + (now - b.lastMs) * perMs);
  // Time is credited even when the request is then refused, so lastMs must move on together with
  // tokens, or the same interval would count twice.
  b.lastMs = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

GameServer::GameServer(const Settings& settings, Store& store, ServerLog& log)
    : settings_(settings), store_(store), log_(log), limiter_(settings.requestsPerMinute, settings.requestBurst) {
  if (!settings_.geoip.empty()) {
    try {
      geoip_ = std::make_unique<GeoIp>(settings_.geoip);
    } catch (const std::exception& e) {
      geoipError_ = e.what();
    }
  }
  FrontLimits limits;
  limits.workers = settings_.threads;
  limits.perAddress = settings_.connectionsPerAddress;
  limits.maxConnections = settings_.maxConnections;
  // Front counts in milliseconds and these settings in seconds; head and body each get the same
  // time.
  limits.headerTimeoutMs = limits.bodyTimeoutMs = settings_.requestTimeout * 1000;
  limits.idleTimeoutMs = settings_.keepAliveTimeout * 1000;
  // A purchase report carries the store's receipt, tens of kilobytes, in its request line (the game's q comes
  // first, URL-encoded); the statement reader bounds it again.
  limits.longHeadPrefix = std::string("GET ") + kDatabasePath + "?q=INSERT+INTO+purchases+";
  // URL-encoding makes at most three characters of a byte, as %27 for an apostrophe, so three
  // times the statement's limit holds its worst case; the 4096 leaves room for the rest of the
  // head.
  limits.maxLongHead = 3 * kMaxPurchaseStatementBytes + 4096;
  http_ = std::make_unique<Front>(limits);
  if (!settings_.certificate.empty() && !settings_.privateKey.empty())
    http_->useTls(settings_.certificate, settings_.privateKey, tlsError_);
  // Routes keep copies of this and of onlyGet, since they run after the constructor's locals are
  // gone.
  const auto reply = [](httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
  };
  // HEAD is answered by the GET routes; a HEAD must run nothing.
  const auto onlyGet = [reply](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "GET") return true;
    reply(res, turnedAway(405, "MethodNotAllowed: statements are sent with GET"));
    res.set_header("Allow", "GET");
    return false;
  };
  http_->get(kDatabasePath, [this, reply, onlyGet](const httplib::Request& req, httplib::Response& res) {
    if (onlyGet(req, res)) reply(res, database(req.target, callerAddress(req, settings_.trustedProxies)));
  });
  http_->get(kLocationPath, [this, reply, onlyGet](const httplib::Request& req, httplib::Response& res) {
    if (onlyGet(req, res)) reply(res, location(req.target, callerAddress(req, settings_.trustedProxies)));
  });
  if (!settings_.smtpUrl.empty()) {
    mailer_ = std::make_unique<Mailer>(settings_, store_, log_);
    http_->get(kValidationPath, [this, reply, onlyGet](const httplib::Request& req, httplib::Response& res) {
      if (onlyGet(req, res)) reply(res, validationLink(req.target, callerAddress(req, settings_.trustedProxies)));
    });
  }
  if (settings_.sandboxPictures)
    http_->get(kSandboxPicturePath, [](const httplib::Request& req, httplib::Response& res) {
      // matches[1] is the first capture group of the route's pattern, so kSandboxPicturePath must
      // have one.
      const auto picture = sandboxPicture(req.matches[1].str());
      if (!picture) return void(res.status = 404);
      res.set_content(*picture, "image/bmp");
    });
  // Last: every path that no route above takes.
  if (!settings_.webRoot.empty()) addStaticRoute(*http_, settings_.webRoot);
  http_->setExceptionHandler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    log_.write("http: a request failed inside the server");
    res.status = 500;
    res.set_content("ServerError: the request failed inside the server\n", "text/plain");
  });
}

GameServer::~GameServer() { stop(); }

int GameServer::bind() {
  if (!geoipError_.empty()) {
    log_.write("geoip: " + geoipError_);
    return -1;
  }
  if (!tlsError_.empty()) {
    log_.write("http: " + tlsError_);
    return -1;
  }
  return http_->bind(settings_.listen, settings_.port);
}

void GameServer::serve() { http_->serve(); }

void GameServer::stop() {
  if (http_) http_->stop();
}

// Checks what database() and location() have in common, the rate limit first, before any parsing.
// On true, statement holds the decoded q; on false, refusal holds the reply to send and the log
// has the reason.
bool GameServer::readQuery(const std::string& target, const std::string& address, const char* script,
                           std::string& statement, Answer& refusal) {
  if (!limiter_.allow(address, nowMs())) {
    log_.write(std::string(script) + " " + address + " refused: too many requests");
    refusal = turnedAway(429, "TooManyRequests: slow down");
    return false;
  }
  const size_t question = target.find('?');
  const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
  std::optional<std::string> q, checksum;
  size_t start = 0;
  // The <= lets an empty query pass once as an empty pair, which is ignored; start then moves past
  // the end. Splitting comes before decoding, so a %26 inside the statement remains part of it.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t equals = pair.find('=');
    const std::string name = pair.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
    if (name == "q" || name == "checksum") {
      auto& slot = name == "q" ? q : checksum;
      // A repeated name is refused, so neither value can silently win over the other. Names other
      // than these two are ignored.
      if (slot) {
        log_.write(std::string(script) + " " + address + " refused: " + name + " given twice");
        refusal = turnedAway(400, "BadRequest: the query names " + name + " twice");
        return false;
      }
      slot = value;
    }
    start = end + 1;
  }
  auto decoded = q ? wire::urldecode(*q) : std::nullopt;
  if (!decoded) {
    log_.write(std::string(script) + " " + address + " refused: no readable statement");
    refusal = turnedAway(400, "BadRequest: no readable statement in q");
    return false;
  }
  statement = std::move(*decoded);
  // Only digits, and at most 18 of them, so that std::stoll can neither throw nor overflow; a
  // missing checksum fails here too. The sum is taken over the decoded statement, not the encoded
  // text.
  const bool digits = checksum && !checksum->empty() && checksum->size() < 19 &&
                      checksum->find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoll(*checksum) != wire::checksum(statement, settings_.requestMultiplier)) {
    log_.write(std::string(script) + " " + address + " refused: InvalidChecksumException (" +
               fingerprint(statement) + ")");
    refusal = turnedAway(400, "InvalidChecksumException: the checksum does not match the statement");
    return false;
  }
  return true;
}

// Failures reach the client in two ways: a statement refused by the parser or the database gets
// status 200 with JSON, while a database that is unreachable or does not answer gets 503 with
// plain text.
Answer GameServer::database(const std::string& target, const std::string& address) {
  const auto started = nowUs();
  std::string text;
  Answer answer;
  if (!readQuery(target, address, "db", text, answer)) return answer;
  const Parsed parsed = parseStatement(text);
  if (!parsed.ok) {
    log_.write("db " + address + " refused: " + parsed.error + " (" + fingerprint(text) + ")");
    return refused("statement not accepted: " + parsed.error);
  }
  const Statement& s = parsed.statement;
  const Outcome outcome = store_.run(s);
  const std::string what = "db " + address + " " + s.shape + describeKey(s);
  switch (outcome.status) {
    case Outcome::Status::Done:
      log_.write(what + doneText(s, outcome) + milliseconds(started));
      // Runs before the reply is returned, so a slow callback delays the client.
      if (onRegistration_ && (s.shape == "sendEMAILregistrationInfoWithoutNeedForValidation" ||
                              s.shape == "sendRegistrationInfoThenWaitForValidationEmail"))
        onRegistration_();
      // Setting the validation code to 1 asks for a validation mail.
      if (mailer_ && s.shape == "sendValidationEmail" && outcome.rows.size() > 1 &&
          outcome.rows[1][0].value_or("0") != "0")
        mailer_->validationRequested(std::strtoll(s.key.c_str(), nullptr, 10));
      return {200, replyBody(outcome.rows)};
    case Outcome::Status::Failed:
      log_.write(what + " failed: " + outcome.error + milliseconds(started));
      return refused("the database refused the statement; nothing was changed");
    case Outcome::Status::Unknown:
      log_.write(what + " outcome unknown: " + outcome.error + milliseconds(started));
      // Not JSON on purpose, like every answer below: the game then carries on as after a lost reply.
      return turnedAway(503, "DatabaseTimeout: the database did not answer in time; the change may still be made");
    case Outcome::Status::Unavailable:
      break;
  }
  log_.write(what + " unavailable: " + outcome.error + milliseconds(started));
  return turnedAway(503, "DatabaseUnavailable: the database is out of reach for a moment; nothing was changed.");
}

// Replies are HTML pages for a browser, except the rate limit's. The link carries no checksum; the
// token alone is looked up.
Answer GameServer::validationLink(const std::string& target, const std::string& address) {
  const auto page = [](int status, const std::string& text) {
    return Answer{status,
                  "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Lumora</title></head><body><p>" + text +
                      "</p></body></html>\n",
                  "text/html; charset=utf-8"};
  };
  if (!limiter_.allow(address, nowMs())) return turnedAway(429, "TooManyRequests: slow down");
  const size_t at = target.find("?code=");
  // Everything after the six characters of ?code= is the token, so a further parameter makes it
  // longer than 32 and the link is refused before the store is asked.
  const std::string token = at == std::string::npos ? "" : target.substr(at + 6);
  if (token.size() != 32 || token.find_first_not_of("0123456789abcdef") != std::string::npos) {
    log_.write("mail link " + address + " refused: not a link of ours");
    return page(404, "This is not a link of ours.");
  }
  const Outcome outcome = store_.validateByToken(token);
  if (!outcome.done()) {
    log_.write("mail link " + address + " unavailable: " + outcome.error);
    return page(503, "We cannot confirm your address just now. Please open the link again in a moment.");
  }
  // The size is tested first because rows[1] exists only when a second row came back; 0 or null
  // there means that this token validated no address.
  if (outcome.rows.size() < 2 || outcome.rows[1][0].value_or("0") == "0") {
    log_.write("mail link " + address + " " + fingerprint(token) + ": no longer valid");
    return page(404, "This link is no longer valid. If your address is not confirmed yet, the game sends a new "
                     "mail when you start it again.");
  }
  log_.write("mail link " + address + " " + fingerprint(token) + ": address validated");
  return page(200, "Thank you: your e-mail address is confirmed. You can go back to the game.");
}

Answer GameServer::location(const std::string& target, const std::string& address) {
  std::string text;
  Answer answer;
  if (!readQuery(target, address, "location", text, answer)) return answer;
  // Here the decoded q is no statement but a fixed text that must equal the setting exactly.
  if (text != settings_.locationText) {
    log_.write("location " + address + " refused: wrong access text");
    return turnedAway(403, "Forbidden: wrong access text");
  }
  const std::optional<Place> place = geoip_ ? geoip_->find(address) : std::nullopt;
  // Without a database nothing is added to the log line; a place without a country is logged like
  // no place at all. The reply is sent in each case, with an empty Place when none was found.
  const std::string where = !geoip_ ? "" : place && place->country ? " " + *place->country : " place unknown";
  log_.write("location " + address + " ok" + where);
  return {200, locationBody(address, place.value_or(Place{}))};
}

}  // namespace lumora::server
