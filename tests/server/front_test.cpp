// The server's connection handling on loopback: the per-address cap, deadlines that a trickle cannot extend,
// kept-open connections that hold no worker, and replies in the library's own format. Time is a clock the test
// moves; a sweep is asked for, never waited for.

#include "server/front.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace lumora::server;

namespace {

// A raw client socket from a chosen loopback address.
class Socket {
 public:
  Socket(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~Socket() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // What arrives until `until` is in it, or `atLeast` bytes have, or the server closes (10 s at most, a guard
  // against a hang).
  std::string receive(const std::string& until = "\r\n\r\n", size_t atLeast = std::string::npos) {
    std::string got;
    char buffer[4096];
    while (got.find(until) == std::string::npos && (atLeast == std::string::npos || got.size() < atLeast)) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // A whole reply to one request: head and body (the bodies here are short and named by Content-Length).
  std::string exchange(const std::string& request) {
    send(request);
    std::string reply = receive();
    const size_t length = reply.find("Content-Length: ");
    if (length != std::string::npos) {
      const size_t whole = reply.find("\r\n\r\n") + 4 + std::stoul(reply.substr(length + 16));
      if (reply.size() < whole) reply += receive(std::string(1, '\0'), whole - reply.size());
    }
    return reply;
  }
  // True when the server closes the connection (what it wrote before is read and dropped); waits for it.
  bool closedByServer() { return ended(10000); }
  // True while the server keeps the connection open.
  bool open() { return !ended(0); }

 private:
  bool ended(int waitMs) {
    char buffer[4096];
    while (true) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0) return false;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
  }

  int fd_;
  bool connected_ = false;
};

const char* kGet = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";

class FrontOnLoopback : public ::testing::Test {
 protected:
  std::atomic<std::int64_t> clock{1'000'000};
  FrontLimits limits;
  std::unique_ptr<Front> front;
  std::thread serving;
  int port = 0;

  void start() {
    limits.clock = [this] { return clock.load(); };
    front = std::make_unique<Front>(limits);
    front->get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("{\"from\":\"" + req.remote_addr + "\"}", "application/json");
    });
    port = front->bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    serving = std::thread([this] { front->serve(); });
  }
  void TearDown() override {
    if (front) front->stop();
    if (serving.joinable()) serving.join();
  }
  void advance(std::int64_t ms) {
    clock += ms;
    front->sweepNow();
  }
};

}  // namespace

TEST_F(FrontOnLoopback, OneAddressHoldsOnlyItsShareOfConnections) {
  limits.perAddress = 3;
  start();
  std::vector<std::unique_ptr<Socket>> held;
  for (int k = 0; k < 3; ++k) held.push_back(std::make_unique<Socket>(port));
  // Each held connection has been accepted (it is answered), so the count is exact.
  for (auto& s : held) EXPECT_NE(s->exchange(kGet).find("200 OK"), std::string::npos);
  Socket fourth(port);
  const std::string refused = fourth.receive("later.\n");
  EXPECT_NE(refused.find("503 Service Unavailable"), std::string::npos) << refused;
  EXPECT_NE(refused.find("TooManyConnections"), std::string::npos);
  EXPECT_TRUE(fourth.closedByServer());
  // Another address is served, and says which address it is.
  Socket other(port, "127.0.0.2");
  EXPECT_NE(other.exchange(kGet).find("{\"from\":\"127.0.0.2\"}"), std::string::npos);
  // A connection closed frees its place.
  held.pop_back();
  std::string reply;
  for (int tries = 0; tries < 100 && reply.find("200 OK") == std::string::npos; ++tries) {
    // The server may not have seen the close yet; a refused try is answered at once.
    Socket attempt(port);
    reply = attempt.exchange(kGet);
  }
  EXPECT_NE(reply.find("200 OK"), std::string::npos);
}

TEST_F(FrontOnLoopback, ATrickleDoesNotExtendTheDeadlineOfAHead) {
  limits.headerTimeoutMs = 5000;
  start();
  Socket trickle(port);
  const std::string request = kGet;
  // One byte a second: each arrives well inside any per-byte time-out, yet the head is late as a whole.
  for (size_t k = 0; k < 5; ++k) {
    trickle.send(request.substr(k, 1));
    // The byte has been read once another request on a fresh connection is answered after it.
    Socket probe(port);
    probe.exchange(kGet);
    advance(999);
    EXPECT_TRUE(trickle.open()) << "closed after " << k + 1 << " bytes";
  }
  advance(100);
  const std::string reply = trickle.receive("time.\n");
  EXPECT_NE(reply.find("408 Request Timeout"), std::string::npos) << reply;
  EXPECT_TRUE(trickle.closedByServer());
}

TEST_F(FrontOnLoopback, KeptOpenConnectionsHoldNoWorkerAndCloseWhenIdle) {
  limits.workers = 1;
  limits.idleTimeoutMs = 5000;
  start();
  std::vector<std::unique_ptr<Socket>> kept;
  for (int k = 0; k < 20; ++k) {
    kept.push_back(std::make_unique<Socket>(port, "127.0.0.3"));
    EXPECT_NE(kept.back()->exchange(kGet).find("200 OK"), std::string::npos);
  }
  // Twenty idle connections and one worker: a new client is still answered, and so is each kept one.
  Socket fresh(port);
  EXPECT_NE(fresh.exchange(kGet).find("200 OK"), std::string::npos);
  for (auto& s : kept) EXPECT_NE(s->exchange(kGet).find("200 OK"), std::string::npos);
  advance(4000);
  for (auto& s : kept) EXPECT_TRUE(s->open());
  advance(1100);
  for (auto& s : kept) EXPECT_TRUE(s->closedByServer());
}

TEST_F(FrontOnLoopback, RepliesAreTheLibrarysBytesAndPipelinedRequestsAnsweredInOrder) {
  start();
  Socket s(port);
  s.send(std::string(kGet) + "GET /nothing HTTP/1.1\r\n\r\nHEAD /hello HTTP/1.1\r\n\r\n");
  const std::string body = "{\"from\":\"127.0.0.1\"}";
  const std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nContent-Type: application/json\r\nKeep-Alive: timeout=5, "
      "max=1000\r\n\r\n" + body +
      "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nKeep-Alive: timeout=5, max=999\r\n\r\n"
      "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nContent-Type: application/json\r\nKeep-Alive: timeout=5, "
      "max=998\r\n\r\n";
  EXPECT_EQ(s.receive(std::string(1, '\0'), expected.size()), expected);
  EXPECT_EQ(s.exchange("GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 20\r\nContent-Type: application/json\r\n\r\n" +
                body);
  EXPECT_TRUE(s.closedByServer());
}

TEST_F(FrontOnLoopback, AKeptOpenConnectionsNextRequestIsAnsweredWhenItComesAtOnceOrInPieces) {
  // A worker waits a moment for the next request of a client alone with the server: read there or by the event
  // thread, each request is answered, counted against the connection's budget, and the idle time still ends it.
  limits.keepAliveRequests = 10;
  start();
  Socket s(port);
  const std::string request = kGet;
  for (int k = 0; k < 4; ++k) {
    if (k % 2) {
      s.send(request.substr(0, 7));
      s.send(request.substr(7));
    } else {
      s.send(request);
    }
    const std::string reply = s.receive("}");
    EXPECT_NE(reply.find("200 OK"), std::string::npos) << k;
    EXPECT_NE(reply.find("max=" + std::to_string(10 - k) + "\r\n"), std::string::npos) << reply;
  }
  advance(4900);
  EXPECT_TRUE(s.open());
  advance(200);
  EXPECT_TRUE(s.closedByServer());
}

TEST_F(FrontOnLoopback, RequestsThatCannotBeReadAreRefusedAndClosed) {
  limits.maxHead = 256;
  limits.maxBody = 16;
  start();
  const struct {
    std::string request;
    const char* status;
  } cases[] = {
      {"GET /hello?" + std::string(300, 'a') + " HTTP/1.1\r\n\r\n", "431 Request Header Fields Too Large"},
      {"GET /hello HTTP/1.1\r\nContent-Length: 17\r\n\r\n", "413 Payload Too Large"},
      {"GET /hello HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400 Bad Request"},
      {"GET /hello HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411 Length Required"},
      {"GET /hello HTTP/1.1\r\nno colon here\r\n\r\n", "400 Bad Request"},
      {"GARBAGE\r\n\r\n", "400 Bad Request"},
  };
  for (const auto& c : cases) {
    Socket s(port);
    const std::string reply = s.exchange(c.request);
    EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.request << "\n" << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.request;
  }
  // A body that is not sent in time is cut off like a head.
  Socket slow(port);
  slow.send("GET /hello HTTP/1.1\r\nContent-Length: 4\r\n\r\nab");
  Socket probe(port);
  probe.exchange(kGet);
  advance(limits.bodyTimeoutMs + 100);
  EXPECT_NE(slow.receive("time.\n").find("408 Request Timeout"), std::string::npos);
}
