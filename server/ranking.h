#pragma once
// The ranking job: refills sortedplayers_cron at once and then at a set interval, on its own thread. Of several
// servers on one database only the holder of the "ranking" lease (a row in the database) runs it; the lease is
// renewed often, and when its holder dies another server takes it once it has run out.

#include <chrono>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/log.h"
#include "server/store.h"

namespace lumora::server {

class RankingJob {
 public:
  // holder names this server in the lease; a name of its own (host, process, a random number) when empty.
  RankingJob(Store& store, ServerLog& log, std::chrono::milliseconds interval, std::string holder = "");
  ~RankingJob();
  void start();
  void stop();
  // Refills the ranking now and logs how many players it ranked and how long it took.
  Outcome runOnce();
  // A player joined the ranking (a registration): the job runs within `soon`, not at its next interval, so
  // that the player finds their own row; several pokes in that time make one run.
  void poke();
  std::chrono::milliseconds soon{2000};

 private:
  Store& store_;
  ServerLog& log_;
  std::chrono::milliseconds interval_;
  std::string holder_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool poked_ = false;
  std::thread thread_;
};

}  // namespace lumora::server
