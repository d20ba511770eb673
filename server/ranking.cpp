#include "server/ranking.h"

namespace lumora::server {

RankingJob::RankingJob(Store& store, ServerLog& log, std::chrono::milliseconds interval)
    : store_(store), log_(log), interval_(interval) {}

RankingJob::~RankingJob() { stop(); }

void RankingJob::start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      poked_ = false;
      lock.unlock();
      runOnce();
      lock.lock();
      wake_.wait_for(lock, interval_, [this] { return stopping_ || poked_; });
      // A poke waits a moment, so that the registrations of a busy minute make one run.
      if (poked_ && !stopping_) wake_.wait_for(lock, soon, [this] { return stopping_; });
    }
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
