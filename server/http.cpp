#include "server/http.h"


#include <chrono>
#include <cstdio>

#include "online/wire.h"
#include "server/geoip.h"
#include "server/reply.h"
#include "server/sandbox_pictures.h"

namespace lumora::server {

namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Answer refused(const std::string& error, int status = 200) { return {status, refusalBody(error)}; }

std::string describeKey(const Statement& s) {
  if (s.keyColumn.empty()) return "";
  if (s.keyColumn == "id" || s.keyColumn == "rank") return " id=" + s.key;
  return " " + s.keyColumn + "=" + fingerprint(s.key);
}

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

// The address a request comes from: the peer, or the first X-Forwarded-For entry behind a trusted proxy.
std::string callerAddress(const httplib::Request& req, bool trustForwardedFor) {
  if (trustForwardedFor && req.has_header("X-Forwarded-For")) {
    std::string first = req.get_header_value("X-Forwarded-For");
    first = first.substr(0, first.find(','));
    const size_t start = first.find_first_not_of(' ');
    if (start != std::string::npos) return first.substr(start, first.find_last_not_of(' ') - start + 1);
  }
  return req.remote_addr;
}

}  // namespace

bool RateLimiter::allow(const std::string& address, std::int64_t now) {
  if (perMinute_ <= 0) return true;
  std::lock_guard lock(mutex_);
  const double perMs = perMinute_ / 60000.0;
  if (now - lastSweepMs_ > 60000) {
    // Buckets that have filled up again hold nothing worth keeping.
    for (auto it = buckets_.begin(); it != buckets_.end();)
      it = (it->second.tokens + (now - it->second.lastMs) * perMs >= burst_) ? buckets_.erase(it) : std::next(it);
    lastSweepMs_ = now;
  }
  auto [bucket, created] = buckets_.try_emplace(address, Bucket{static_cast<double>(burst_), now});
  Bucket& b = bucket->second;
  b.tokens = std::min<double>(burst_, b.tokens + (now - b.lastMs) * perMs);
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
  limits.headerTimeoutMs = limits.bodyTimeoutMs = settings_.requestTimeout * 1000;
  limits.idleTimeoutMs = settings_.keepAliveTimeout * 1000;
  http_ = std::make_unique<Front>(limits);
  if (!settings_.certificate.empty() && !settings_.privateKey.empty())
    http_->useTls(settings_.certificate, settings_.privateKey, tlsError_);
  const auto reply = [](httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
  };
  http_->get(kDatabasePath, [this, reply](const httplib::Request& req, httplib::Response& res) {
    reply(res, database(req.target, callerAddress(req, settings_.trustForwardedFor)));
  });
  http_->get(kLocationPath, [this, reply](const httplib::Request& req, httplib::Response& res) {
    reply(res, location(req.target, callerAddress(req, settings_.trustForwardedFor)));
  });
  if (settings_.sandboxPictures)
    http_->get(kSandboxPicturePath, [](const httplib::Request& req, httplib::Response& res) {
      const auto picture = sandboxPicture(req.matches[1].str());
      if (!picture) return void(res.status = 404);
      res.set_content(*picture, "image/bmp");
    });
  http_->setExceptionHandler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    log_.write("http: a request failed inside the server");
    res.status = 500;
    res.set_content("{\"success\":false,\"result\":[],\"error\":\"server error\"}", "application/json");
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

bool GameServer::readQuery(const std::string& target, const std::string& address, const char* script,
                           std::string& statement, Answer& refusal) {
  if (!limiter_.allow(address, nowMs())) {
    log_.write(std::string(script) + " " + address + " refused: too many requests");
    refusal = refused("TooManyRequests: slow down", 429);
    return false;
  }
  const size_t question = target.find('?');
  const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
  std::optional<std::string> q, checksum;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t equals = pair.find('=');
    const std::string name = pair.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
    if (name == "q" || name == "checksum") {
      auto& slot = name == "q" ? q : checksum;
      if (slot) {
        log_.write(std::string(script) + " " + address + " refused: " + name + " given twice");
        refusal = refused("the query names " + name + " twice");
        return false;
      }
      slot = value;
    }
    start = end + 1;
  }
  auto decoded = q ? wire::urldecode(*q) : std::nullopt;
  if (!decoded) {
    log_.write(std::string(script) + " " + address + " refused: no readable statement");
    refusal = refused("no readable statement in q");
    return false;
  }
  statement = std::move(*decoded);
  const bool digits = checksum && !checksum->empty() && checksum->size() < 19 &&
                      checksum->find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoll(*checksum) != wire::checksum(statement, settings_.requestMultiplier)) {
    log_.write(std::string(script) + " " + address + " refused: InvalidChecksumException (" +
               fingerprint(statement) + ")");
    refusal = refused("InvalidChecksumException: the checksum does not match the statement");
    return false;
  }
  return true;
}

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
      log_.write(what + " ok rows=" + std::to_string(outcome.rows.empty() ? 0 : outcome.rows.size() - 1) +
                 milliseconds(started));
      return {200, replyBody(outcome.rows)};
    case Outcome::Status::Failed:
      log_.write(what + " failed: " + outcome.error + milliseconds(started));
      return refused("the database refused the statement; nothing was changed");
    case Outcome::Status::Unavailable:
      break;
  }
  log_.write(what + " unavailable: " + outcome.error + milliseconds(started));
  // Not JSON on purpose: the game then carries on as after a lost reply, and chains nothing.
  return {503, "DatabaseUnavailable: the database is out of reach for a moment; nothing was changed.\n",
          "text/plain"};
}

Answer GameServer::location(const std::string& target, const std::string& address) {
  std::string text;
  Answer answer;
  if (!readQuery(target, address, "location", text, answer)) return answer;
  if (text != settings_.locationText) {
    log_.write("location " + address + " refused: wrong access text");
    return refused("wrong access text");
  }
  const std::optional<Place> place = geoip_ ? geoip_->find(address) : std::nullopt;
  const std::string where = !geoip_ ? "" : place && place->country ? " " + *place->country : " place unknown";
  log_.write("location " + address + " ok" + where);
  return {200, locationBody(address, place.value_or(Place{}))};
}

}  // namespace lumora::server
