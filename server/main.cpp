// lumora-server: the game's database script and location script over HTTP(S).

#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/http.h"
#include "server/log.h"
#include "server/question_reports.h"
#include "server/ranking.h"
#include "server/settings.h"
#include "server/sqlite_store.h"
#if LUMORA_SERVER_MARIADB
#include "server/mariadb_store.h"
#endif

namespace {

const char* kUsage =
    "usage: lumora-server [--config FILE] [--NAME VALUE ...] [--validate-email ID | --rank-now |\n"
    "       --reports [--since YYYY-MM-DD]]\n"
    "--reports lists the players' question reports, grouped by question, newest first\n"
    "settings (in the file as NAME = VALUE): listen, port, data, request-multiplier, location-text,\n"
    "  certificate, private-key, storage (sqlite|mariadb), mariadb-host, mariadb-port, mariadb-socket,\n"
    "  mariadb-user, mariadb-password, mariadb-database, mariadb-timeout, ranking-interval, requests-per-minute,\n"
    "  request-burst, threads, connections, connections-per-address, max-connections, request-timeout,\n"
    "  keep-alive-timeout, trusted-proxies (the proxies' addresses or networks: X-Forwarded-For is read from\n"
    "  the right up to the first address that is not one), log, geoip (a MaxMind DB file),\n"
    "  smtp-url, smtp-user, smtp-password, smtp-tls (none|try|require), mail-from, public-url, mail-interval\n"
    "  (the validation mail: its relay, sender, the address of this server in its link, seconds between two),\n"
    "  sandbox-pictures (yes|no: made-up profile pictures on /v3.2/ID/picture, for trying the game on a desktop),\n"
    "  web-root (a folder served as static files on every other path: the browser version of the game),\n"
    "  sqlite-group-commit (yes|no), sqlite-sync (normal|full), sqlite-checkpoints (background|inline)\n";

// Only "mariadb" selects MariaDB; any other value opens the SQLite file in the data folder,
// creating the folder first. Failures arrive as exceptions, which main turns into exit status 1.
std::unique_ptr<lumora::server::Store> openStore(const lumora::server::Settings& s) {
  if (s.storage == "mariadb") {
#if LUMORA_SERVER_MARIADB
    lumora::server::MariadbOptions options{s.mariadbHost,     s.mariadbPort,     s.mariadbSocket, s.mariadbUser,
                                           s.mariadbPassword, s.mariadbDatabase, s.mariadbTimeout};
    return std::make_unique<lumora::server::MariadbStore>(options, static_cast<size_t>(s.connections));
#else
    throw std::runtime_error("this build has no MariaDB storage");
#endif
  }
  std::filesystem::create_directories(s.data);
  return std::make_unique<lumora::server::SqliteStore>((std::filesystem::path(s.data) / "lumora.sqlite3").string(),
                                                       static_cast<size_t>(s.connections), 2000, s.sqlite);
}

}  // namespace

// Reads the options, opens the log and the store, then either does one administrative task and
// exits or serves until a signal. The exit status is 2 for a wrong command line and 1 for a task
// or start that failed.
int main(int argc, char** argv) {
  using namespace lumora::server;
  Settings settings;
  std::string error, validateId, reportsSince;
  bool rankNow = false, reports = false;
  // Options act on the same settings in the order given, so where two of them set the same value,
  // the later one stands.
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--rank-now") {
      rankNow = true;
      continue;
    }
    if (option == "--reports") {
      reports = true;
      continue;
    }
    // The options without a value were handled above; from here on, each needs a leading "--" and
    // a following argument. A stray word, or a name at the very end, gets the usage text.
    if (option.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::fprintf(stderr, "lumora-server: %s needs a value\n%s", option.c_str(), kUsage);
      return 2;
    }
    // Takes the next argument as well, so the loop skips it: "--port 8080" gives the name "port"
    // and the value "8080".
    const std::string value = argv[++i];
    const std::string name = option.substr(2);
    bool ok = true;
    if (name == "config")
      ok = readSettingsFile(value, settings, error);
    else if (name == "validate-email")
      validateId = value;
    else if (name == "since" && isReportDate(value))
      reportsSince = value;
    else if (name == "since") {
      error = "--since takes a date written YYYY-MM-DD";
      ok = false;
    }
    else
      ok = applySetting(settings, name, value, error);
    if (!ok) {
      std::fprintf(stderr, "lumora-server: %s\n", error.c_str());
      return 2;
    }
  }

  ServerLog log;
  // Without a log setting, the lines go to standard error.
  if (!settings.log.empty() && !log.toFile(settings.log)) {
    std::fprintf(stderr, "lumora-server: cannot write the log %s\n", settings.log.c_str());
    return 1;
  }
  std::unique_ptr<Store> store;
  try {
    store = openStore(settings);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumora-server: %s\n", e.what());
    return 1;
  }

  // Checked after the loop, so that --since may stand before or after --reports.
  if (!reportsSince.empty() && !reports) {
    std::fprintf(stderr, "lumora-server: --since goes with --reports\n");
    return 2;
  }
  // The tasks are tested in a fixed order: with several on one command line, --reports wins over
  // --validate-email, and that over --rank-now.
  if (reports) return printQuestionReports(*store, reportsSince, stdout);

  if (!validateId.empty()) {
    // Digits only, and at most 18 of them: 999999999999999999 still fits in 64 bits, so std::stoll
    // below cannot throw.
    if (validateId.find_first_not_of("0123456789") != std::string::npos || validateId.size() > 18) {
      std::fprintf(stderr, "lumora-server: the id is a number\n");
      return 2;
    }
    const Outcome outcome = store->validateEmail(std::stoll(validateId));
    // Row 0 is the header; a first value of "0" in row 1 counts as no such player.
    const bool changed = outcome.done() && outcome.rows.size() > 1 && outcome.rows[1][0] != "0";
    if (!outcome.done()) std::fprintf(stderr, "lumora-server: %s\n", outcome.error.c_str());
    std::printf("%s\n", changed ? "validated" : "no such player");
    log.write("admin: e-mail of player id=" + validateId + (changed ? " marked as validated" : " not found"));
    return changed ? 0 : 1;
  }
  RankingJob ranking(*store, log, std::chrono::seconds(settings.rankingInterval));
  // Runs in this thread and exits before any socket is bound.
  if (rankNow) return ranking.runOnce().done() ? 0 : 1;

  // SIGINT, SIGTERM and SIGHUP are taken by one thread, which stops the server or reopens the log; every other
  // thread has them blocked, so that no signal lands in the middle of a request.
  sigset_t signals;
  sigemptyset(&signals);
  // SIGUSR1 is in the set for the shutdown below, where main sends it to the signal thread;
  // unblocked, its default action would end the process.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&signals, s);
  // A new thread inherits the mask of its creator, so this must come before the server, the signal
  // thread and the ranking are started.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Every open connection is a file descriptor: take all the process may have.
  rlimit files{};
  // Raises the soft limit to the hard one, which needs no privilege. If that fails, the server
  // runs on with the limit it had.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  GameServer server(settings, *store, log);
  // The port really bound, which differs from the setting when that is 0; the log line below shows
  // this one.
  const int port = server.bind();
  if (port < 0) {
    std::fprintf(stderr, "lumora-server: cannot serve on %s:%d (the log says why)\n", settings.listen.c_str(),
                 settings.port);
    return 1;
  }
  log.write("listening on " + settings.listen + ":" + std::to_string(port) + " (" + settings.storage + ", " +
            (settings.certificate.empty() ? "http" : "https") + ")");
  std::thread signalled([&] {
    int signal = 0;
    // sigwait takes the blocked signals one by one. SIGHUP stays in the loop, so the log can be
    // rotated any number of times; every other signal in the set leaves it and stops the server.
    while (sigwait(&signals, &signal) == 0 && signal == SIGHUP) {
      const bool reopened = log.reopen();
      log.write(reopened ? "signal 1: log reopened" : "signal 1: the log cannot be reopened; writing on");
    }
    // SIGUSR1 is main's own wake-up after serving has ended, so it is not logged as a stop.
    if (signal != SIGUSR1) log.write("signal " + std::to_string(signal) + ": stopping after the requests under way");
    server.stop();
  });
  // Set before serve, so that no request runs without it. The callback holds a reference to
  // ranking, which is declared before server and therefore destroyed after it.
  server.onRegistration([&ranking] { ranking.poke(); });
  ranking.start();
  // Blocks here until stop() is called, normally by the signal thread.
  server.serve();
  ranking.stop();
  // If serve returned without a signal, the thread still waits in sigwait and join would hang;
  // this wakes it. If it has already finished, its handle stays valid until the join.
  pthread_kill(signalled.native_handle(), SIGUSR1);
  signalled.join();
  log.write("stopped");
  return 0;
}
