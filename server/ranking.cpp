#include "server/ranking.h"

#include <unistd.h>

#include <algorithm>
#include <random>

namespace lumora::server {

namespace {

std::string ownName() {
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  std::random_device random;
  return std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(random() % 1000000);
}

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

RankingJob::RankingJob(Store& store, ServerLog& log, std::chrono::milliseconds interval, std::string holder)
    : store_(store), log_(log), interval_(interval), holder_(holder.empty() ? ownName() : std::move(holder)) {}

RankingJob::~RankingJob() { stop(); }

void RankingJob::start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] {
    // The lease is renewed every period and lasts three, so one missed renewal does not hand it over.
    const auto period = std::min<std::chrono::milliseconds>(interval_, std::chrono::seconds(30));
    const int leaseSeconds = std::max<int>(3, static_cast<int>(3 * period.count() / 1000));
    bool held = false;
    auto lastRun = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const bool poked = poked_;
      poked_ = false;
      lock.unlock();
      const std::int64_t asked = unixSeconds();
      const Outcome lease = store_.takeLease("ranking", holder_, asked, leaseSeconds);
      // A renewal that a stalled database committed late may have written an expiry that has passed: another
      // server can take the lease then, so this one holds it only while a period of it is left.
      const bool holds = lease.done() && lease.rows.size() > 1 && lease.rows[1][0] == "1" &&
                         unixSeconds() < asked + leaseSeconds - std::max<std::int64_t>(1, period.count() / 1000);
      if (holds != held)
        log_.write(holds ? "ranking: this server runs the ranking (" + holder_ + ")"
                         : "ranking: another server runs the ranking" +
                               (lease.done() ? std::string() : " or the lease cannot be read: " + lease.error));
      if (holds && (!held || poked || std::chrono::steady_clock::now() - lastRun >= interval_)) {
        runOnce();
        lastRun = std::chrono::steady_clock::now();
      }
      held = holds;
      lock.lock();
      wake_.wait_for(lock, period, [this] { return stopping_ || poked_; });
      // A poke waits a moment, so that the registrations of a busy minute make one run.
      if (poked_ && !stopping_) wake_.wait_for(lock, soon, [this] { return stopping_; });
    }
    lock.unlock();
    // Let it go at once, so that another server need not wait for it to run out.
    if (held) store_.takeLease("ranking", holder_, unixSeconds(), 0);
  });
}

void RankingJob::poke() {
  {
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  wake_.notify_all();
}

void RankingJob::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Outcome RankingJob::runOnce() {
  const auto started = std::chrono::steady_clock::now();
  Outcome outcome = store_.rankPlayers();
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (outcome.done())
    log_.write("ranking: " + outcome.rows[1][0].value_or("0") + " players ranked in " + std::to_string(ms) + " ms");
  else
    log_.write("ranking: failed after " + std::to_string(ms) + " ms: " + outcome.error);
  return outcome;
}

}  // namespace lumora::server
