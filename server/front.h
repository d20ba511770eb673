#pragma once
// The server's connection handling. One event thread owns every open connection: it accepts, reads each
// request whole, and keeps idle keep-alive connections, so that a connection costs a worker only while its
// request runs. A request's head and its body each have a deadline from their first byte that a trickle cannot
// extend, and one address may hold only so many connections. Complete requests go to a pool of workers, which
// run the routes (cpp-httplib's Request and Response, so handlers read as they would there) and write the reply.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lumora::server {

struct FrontLimits {
  int workers = 64;             // requests run at once
  int perAddress = 64;          // connections one address may hold open; 0 for no cap
  int maxConnections = 20000;   // connections open at once
  int headerTimeoutMs = 5000;   // from the first byte of a request to the end of its head
  int bodyTimeoutMs = 5000;     // from the end of the head to the end of the body
  int idleTimeoutMs = 5000;     // a kept-open connection between requests
  int writeTimeoutMs = 5000;    // for a reply the client does not read
  size_t maxHead = 8192;        // request line and headers
  // Requests whose first bytes are these may have a head of up to maxLongHead (none when the prefix is empty).
  std::string longHeadPrefix;
  size_t maxLongHead = 0;
  size_t maxBody = 1024;
  int keepAliveRequests = 1000;  // requests on one connection before it is closed
  int lingerUs = 300;           // a worker waits this long for a lone client's next request (0: never)
  std::function<std::int64_t()> clock;  // milliseconds; a steady clock unless a test gives its own
};

class Front {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using ExceptionHandler = std::function<void(const httplib::Request&, httplib::Response&, std::exception_ptr)>;

  explicit Front(FrontLimits limits);
  ~Front();
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  // A GET route (HEAD is answered by it too, without the body); the pattern is a whole-path regex.
  void get(const std::string& pattern, Handler handler);
  void setExceptionHandler(ExceptionHandler handler) { exceptionHandler_ = std::move(handler); }
  // Serves HTTPS with this certificate and key; false (with the reason) when they cannot be used.
  bool useTls(const std::string& certificate, const std::string& privateKey, std::string& error);

  // Binds the listening socket; the port (the one chosen when port is 0), or -1 when it cannot.
  int bind(const std::string& host, int port);
  // Serves until stop(); returns once every worker has finished.
  void serve();
  void stop();
  // Closes, at once, the connections whose deadline has passed (they are also swept ten times a second).
  void sweepNow();

  // The reply as it goes on the wire (for the workers, and for tests of the format).
  static std::string serialize(const httplib::Request& req, const httplib::Response& res, bool keepAlive,
                               int keepAliveTimeoutSeconds, int remainingRequests);

 private:
  struct Connection;
  enum class State { Handshake, Reading, Working, Writing };

  FrontLimits limits_;
  std::vector<std::pair<std::regex, Handler>> routes_;
  ExceptionHandler exceptionHandler_;
  struct SslContext;
  std::unique_ptr<SslContext> tls_;

  int listening_ = -1, epoll_ = -1, wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread::id loopThread_;

  // Owned by the event thread.
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::unordered_map<std::string, int> perAddress_;

  // Complete requests waiting for a worker.
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<Connection*> queue_;
  std::vector<std::thread> workers_;
  std::atomic<int> busy_{0};  // workers running requests

  // Connections handed back to the event thread to close.
  std::mutex closingMutex_;
  std::vector<Connection*> closing_;

  std::mutex sweepMutex_;
  std::condition_variable swept_;
  std::uint64_t sweepsAsked_ = 0, sweepsDone_ = 0;

  std::int64_t now() const { return limits_.clock(); }
  void acceptAll();
  size_t headLimit(const Connection& c) const;
  void refuse(int fd, const char* why);
  void onEvent(Connection& c, std::uint32_t events);
  void readSome(Connection& c);
  bool handshake(Connection& c);
  // Hands the connection's first buffered request to a worker, or to the caller when here (true then), or waits
  // for more bytes.
  bool advance(Connection& c, bool here = false);
  void arm(Connection& c, bool forWriting);
  void close(Connection& c);  // on the event thread
  void closeSoon(Connection& c);  // from any thread
  void sweep(std::int64_t nowMs);
  void work();
  // Answers the connection's request; true when its next one is read already and is to be answered here too.
  bool answer(Connection& c);
  // Writes what is pending; false when the connection failed.
  bool flush(Connection& c, bool& blocked);
  bool handBack(Connection& c, std::int64_t replied, bool inWorker);
  bool nextArrives(Connection& c);  // in a worker: reads the next request if it comes at once
  void dispatch(httplib::Request& req, httplib::Response& res);
};

}  // namespace lumora::server
