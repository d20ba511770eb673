/*
 * Serves HTTP/1.x with one event thread and a pool of workers. The event thread runs serve(): it
 * accepts, shakes hands, reads until a request is whole, finishes replies that the socket could
 * not take at once, and closes connections that are late. A whole request goes through queue_ to a
 * worker, which runs the route's handler, writes the reply and either goes on with the
 * connection's next request or hands it back through epoll. The order of calls is get() and
 * useTls(), bind(), then serve(), which blocks until stop(). The connection tables have no lock,
 * so workers ask for a close through closing_ and the wake descriptor.
 */
#include "server/front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace httplib::detail {
// The reason phrase the library writes after a status code (exported by the library, not declared in its header).
const char* status_message(int status);
}  // namespace httplib::detail

namespace lumora::server {

namespace {

// The steady clock does not jump when the system's time is set, so deadlines keep their length.
std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Calls f(name, value) for each header line of a head (the request line excluded); false at a line that is not
// a header.
template <typename F>
bool eachHeader(std::string_view head, F f) {
  // The search starts at the first line break, which skips the request line. A blank line ends the
  // walk, so "Host: a" followed by a blank line gives one call, with "Host" and "a".
  size_t line = head.find('\n');
  while (line != std::string_view::npos && line + 1 < head.size()) {
    const size_t end = head.find('\n', line + 1);
    const std::string_view text = trimmed(head.substr(line + 1, end == std::string_view::npos ? end : end - line - 1));
    line = end;
    if (text.empty()) break;
    const size_t colon = text.find(':');
    // A line without a colon, or with nothing before it, makes the whole head unreadable; the
    // headers before it have been passed to f by then.
    if (colon == std::string_view::npos || colon == 0) return false;
    f(text.substr(0, colon), trimmed(text.substr(colon + 1)));
  }
  return true;
}

// A reply written by the event thread itself, after which the connection is closed.
std::string plainReply(int status, const char* body) {
  const std::string text = body;
  return "HTTP/1.1 " + std::to_string(status) + " " + httplib::detail::status_message(status) +
         "\r\nConnection: close\r\nContent-Length: " + std::to_string(text.size()) +
         "\r\nContent-Type: text/plain\r\n\r\n" + text;
}

// These two tags share epoll's pointer field with Connection addresses; 1 and 2 cannot be the
// address of a Connection, so serve() can tell the three apart.
void* const kListening = reinterpret_cast<void*>(1);
void* const kWake = reinterpret_cast<void*>(2);

}  // namespace

// Owns the OpenSSL context, so the early return in useTls frees it too.
struct Front::SslContext {
  SSL_CTX* ctx = nullptr;
  ~SslContext() {
    if (ctx) SSL_CTX_free(ctx);
  }
};

// What the server knows of one socket. state and deadline are atomic because the sweep reads them
// while a worker may be changing them; queue_, closing_ and epoll hold plain pointers to the
// object, which connections_ owns.
struct Front::Connection {
  int fd = -1;
  std::string address;
  int port = 0;
  SSL* ssl = nullptr;
  std::atomic<State> state{State::Reading};
  std::atomic<std::int64_t> deadline{0};
  std::string in;
  size_t scanned = 0;      // where the search for the end of the head goes on
  size_t headEnd = 0;      // past the blank line, once the head is whole
  size_t requestEnd = 0;   // past the body
  std::string out;
  size_t sent = 0;
  bool keepAlive = true;   // after the reply being written
  int served = 0;
  bool armed = false;      // registered with epoll

  ~Connection() {
    // SSL_set_fd leaves the descriptor to its owner, so SSL_free does not close it and it is
    // closed separately, after the session that uses it.
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
};

// Deadlines are set and checked by limits_.clock alone, so a clock given by the caller has to
// count milliseconds as steadyMs does.
Front::Front(FrontLimits limits) : limits_(std::move(limits)) {
  if (!limits_.clock) limits_.clock = steadyMs;
}

// Waits until the event thread has done a sweep asked for from here on. Each call takes a number:
// if 4 were asked and done, this one waits for 5. The event thread must not call it, since it
// would wait for itself; when serve() ends, it wakes the waiters.
void Front::sweepNow() {
  std::unique_lock lock(sweepMutex_);
  const std::uint64_t wanted = ++sweepsAsked_;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
  swept_.wait(lock, [&] { return sweepsDone_ >= wanted || stopping_; });
}

// Waits for the workers but not for serve() itself, so a thread that runs serve() has to be joined
// before the object goes. The connections are dropped while epoll is still open.
Front::~Front() {
  stop();
  for (auto& w : workers_)
    if (w.joinable()) w.join();
  connections_.clear();
  if (listening_ >= 0) ::close(listening_);
  if (epoll_ >= 0) ::close(epoll_);
  if (wake_ >= 0) ::close(wake_);
}

// The first pattern that matches the whole path wins, so a narrow pattern has to be added before a
// wide one. Workers read routes_ without a lock: add the routes before serve().
void Front::get(const std::string& pattern, Handler handler) { routes_.emplace_back(std::regex(pattern), std::move(handler)); }

// On failure tls_ keeps its former value. Set it before serve(), as accepting a connection looks
// at it to choose between a handshake and plain reading.
bool Front::useTls(const std::string& certificate, const std::string& privateKey, std::string& error) {
  auto tls = std::make_unique<SslContext>();
  tls->ctx = SSL_CTX_new(TLS_server_method());
  if (!tls->ctx || SSL_CTX_use_certificate_chain_file(tls->ctx, certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls->ctx, privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(tls->ctx) != 1) {
    error = "the certificate or its key cannot be used";
    return false;
  }
  SSL_CTX_set_min_proto_version(tls->ctx, TLS1_2_VERSION);
  // SSL_write may then take a part of the reply, which flush counts in sent, and a retry may pass
  // the same bytes from another address.
  SSL_CTX_set_mode(tls->ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  tls_ = std::move(tls);
  return true;
}

// Listens on the first address of the host that can be bound and returns the port, or -1 if none
// can. Port 0 lets the system choose, which is why the port is read back from the socket.
int Front::bind(const std::string& host, int port) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* a = found; a && listening_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4096) == 0)
      listening_ = fd;
    else
      ::close(fd);
  }
  freeaddrinfo(found);
  if (listening_ < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listening_, reinterpret_cast<sockaddr*>(&bound), &length);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.ptr = kListening;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, listening_, &e);
  e.data.ptr = kWake;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
  return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

// Sets the flag before waking both sides: the wake descriptor ends the event thread's wait, and
// the notice reaches the idle workers. Neither is waited for here.
void Front::stop() {
  stopping_ = true;
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
  }
  queued_.notify_all();
}

// Each round handles the ready sockets, then the closes asked for by workers, then a sweep if one
// is due. The wait ends after 100 ms at the latest, so deadlines are looked at on a quiet server
// too.
void Front::serve() {
  if (epoll_ < 0) return;
  // closeSoon compares against this, so it has to be set before the first worker starts.
  loopThread_ = std::this_thread::get_id();
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up mid-reply is an error return, not the end
  for (int k = 0; k < std::max(1, limits_.workers); ++k) workers_.emplace_back([this] { work(); });
  std::vector<epoll_event> events(256);
  std::int64_t lastSweep = now();
  while (!stopping_) {
    const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
    for (int k = 0; k < n; ++k) {
      void* tag = events[k].data.ptr;
      if (tag == kListening) {
        acceptAll();
      } else if (tag == kWake) {
        std::uint64_t count;
        // Reading resets the counter; otherwise the descriptor would stay readable and each wait
        // would return at once.
        [[maybe_unused]] auto read = ::read(wake_, &count, sizeof count);
      } else {
        onEvent(*static_cast<Connection*>(tag), events[k].events);
      }
    }
    std::vector<Connection*> closing;
    {
      std::lock_guard lock(closingMutex_);
      // Swapped out under the lock, so workers are not held up while the sockets are closed.
      closing.swap(closing_);
    }
    for (Connection* c : closing) close(*c);
    const std::int64_t moment = now();
    std::uint64_t asked;
    {
      std::lock_guard lock(sweepMutex_);
      // Taken before the sweep: a request that comes during it is not counted as done and gets a
      // sweep in the next round.
      asked = sweepsAsked_;
    }
    if (moment - lastSweep >= 100 || asked != sweepsDone_) {
      sweep(moment);
      lastSweep = moment;
      std::lock_guard lock(sweepMutex_);
      sweepsDone_ = asked;
      swept_.notify_all();
    }
  }
  queued_.notify_all();
  {
    std::lock_guard lock(sweepMutex_);
    swept_.notify_all();
  }
  // The workers empty the queue before they leave. The connections may go only after this, because
  // a worker still holds a pointer to the one it answers.
  for (auto& w : workers_) w.join();
  workers_.clear();
  {
    std::lock_guard lock(closingMutex_);
    closing_.clear();
  }
  queue_.clear();
  connections_.clear();
  perAddress_.clear();
}

// For a socket that is not yet in the tables, so nothing is counted back. Under TLS the client
// expects a handshake and could not read a plain reply; it just sees the close.
void Front::refuse(int fd, const char* why) {
  if (!tls_) {
    const std::string reply = plainReply(503, why);
    [[maybe_unused]] auto sent = ::send(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  ::close(fd);
}

// Takes every waiting connection until accept4 fails, as it does when none is left on the
// non-blocking socket.
void Front::acceptAll() {
  while (true) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(listening_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    char text[INET6_ADDRSTRLEN] = "";
    int port = 0;
    if (peer.ss_family == AF_INET6) {
      const auto* six = reinterpret_cast<const sockaddr_in6*>(&peer);
      inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
      port = ntohs(six->sin6_port);
    } else {
      const auto* four = reinterpret_cast<const sockaddr_in*>(&peer);
      inet_ntop(AF_INET, &four->sin_addr, text, sizeof text);
      port = ntohs(four->sin_port);
    }
    std::string address = text;
    if (static_cast<int>(connections_.size()) >= limits_.maxConnections) {
      refuse(fd, "TooManyConnections: the server is full; try again in a moment.\n");
      continue;
    }
    int& open = perAddress_[address];
    // A limit of 0 turns this check off. With a limit of 20, the 21st open connection of an
    // address is refused.
    if (limits_.perAddress > 0 && open >= limits_.perAddress) {
      refuse(fd, "TooManyConnections: this address has too many connections open; try again later.\n");
      continue;
    }
    ++open;
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // replies are one small write
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->address = std::move(address);
    c->port = port;
    // Under TLS the shorter wait belongs to the handshake; a plain connection counts as idle until
    // its first byte arrives.
    c->deadline = now() + (tls_ ? limits_.headerTimeoutMs : limits_.idleTimeoutMs);
    if (tls_) {
      c->ssl = SSL_new(tls_->ctx);
      SSL_set_fd(c->ssl, fd);
      SSL_set_accept_state(c->ssl);
      c->state = State::Handshake;
    }
    Connection& added = *c;
    // epoll keeps the plain pointer; it stays good when the map grows, because the object itself
    // is on the heap.
    connections_.emplace(fd, std::move(c));
    arm(added, false);
  }
}

// One-shot: after an event the socket stays silent until it is armed again, so no second event
// comes while a worker has the connection. The first call adds the socket to epoll, later ones
// change its entry.
void Front::arm(Connection& c, bool forWriting) {
  epoll_event e{};
  e.events = (forWriting ? EPOLLOUT : EPOLLIN) | EPOLLONESHOT | EPOLLRDHUP;
  e.data.ptr = &c;
  const int operation = c.armed ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
  c.armed = true;
  // Once armed, the event thread may take the connection and even close it: nothing touches it after this.
  epoll_ctl(epoll_, operation, c.fd, &e);
}

// For the event thread only, as it changes the tables without a lock. The address's count goes
// when it reaches 0, so the map holds just addresses with open connections. Erasing destroys c,
// which must not be used afterwards.
void Front::close(Connection& c) {
  auto found = perAddress_.find(c.address);
  if (found != perAddress_.end() && --found->second <= 0) perAddress_.erase(found);
  epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
  connections_.erase(c.fd);
}

// The way to close from either thread: at once on the event thread, otherwise through the list
// that serve() empties. The caller must leave c alone after it.
void Front::closeSoon(Connection& c) {
  if (std::this_thread::get_id() == loopThread_) return close(c);
  {
    std::lock_guard lock(closingMutex_);
    closing_.push_back(&c);
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
}

void Front::sweep(std::int64_t now) {
  // Gathered first, because close() erases from the map that the loop walks through. Connections
  // in Working are passed over: a worker is using them.
  std::vector<Connection*> late;
  for (auto& [fd, c] : connections_)
    if (c->state != State::Working && c->deadline < now) late.push_back(c.get());
  for (Connection* c : late) {
    // A request cut off by its deadline gets a word; an idle connection is just closed.
    if (c->state == State::Reading && !c->in.empty() && !c->ssl) {
      const std::string reply = plainReply(408, "RequestTimeout: the request did not arrive in time.\n");
      [[maybe_unused]] auto sent = ::send(c->fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    close(*c);
  }
}

// False means the handshake failed and the caller closes. The deadline is left alone while it goes
// on, so the time set at accept covers all its steps.
bool Front::handshake(Connection& c) {
  const int r = SSL_do_handshake(c.ssl);
  if (r == 1) {
    c.state = State::Reading;
    c.deadline = now() + limits_.idleTimeoutMs;
    arm(c, false);
    return true;
  }
  const int error = SSL_get_error(c.ssl, r);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    arm(c, error == SSL_ERROR_WANT_WRITE);
    return true;
  }
  return false;
}

void Front::onEvent(Connection& c, std::uint32_t events) {
  switch (c.state.load()) {
    case State::Handshake:
      if (!handshake(c)) close(c);
      return;
    case State::Reading:
      if (events & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP)) readSome(c);
      return;
    case State::Writing: {
      bool blocked = false;
      // What a worker could not send goes out here, piece by piece, from sent onwards. Only when
      // the whole reply is out does the connection return to reading.
      if (!flush(c, blocked)) return close(c);
      if (blocked) return arm(c, true);
      handBack(c, now(), false);
      return;
    }
    case State::Working:
      return;
  }
}

void Front::readSome(Connection& c) {
  char buffer[16384];
  const bool wasEmpty = c.in.empty();
  while (true) {
    ssize_t n;
    if (c.ssl) {
      n = SSL_read(c.ssl, buffer, sizeof buffer);
      if (n <= 0) {
        const int error = SSL_get_error(c.ssl, static_cast<int>(n));
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) break;
        return close(c);
      }
    } else {
      n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n == 0) return close(c);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (errno == EINTR) continue;
        return close(c);
      }
    }
    c.in.append(buffer, static_cast<size_t>(n));
    // One read is enough on a plain socket (level-triggered: more data wakes us again); TLS may hold
    // decrypted bytes that epoll cannot see, so it is drained up to a bound.
    if (!c.ssl || c.in.size() > headLimit(c) + limits_.maxBody) break;
  }
  // The header time starts with the first bytes and is not moved by later ones, so sending a head
  // in small pieces does not prolong it.
  if (wasEmpty && !c.in.empty()) c.deadline = now() + limits_.headerTimeoutMs;
  advance(c);
}

// A request that starts with longHeadPrefix may have a head of up to maxLongHead. An empty prefix
// turns this off, and the longer limit cannot lower the usual one.
size_t Front::headLimit(const Connection& c) const {
  const bool longer = !limits_.longHeadPrefix.empty() && c.in.compare(0, limits_.longHeadPrefix.size(),
                                                                      limits_.longHeadPrefix) == 0;
  return longer ? std::max(limits_.maxHead, limits_.maxLongHead) : limits_.maxHead;
}

// Looks at what has arrived: it waits for more, refuses the request, or passes it on. With here
// set, the caller is a worker that goes on itself, and true tells it that a whole request is
// ready; without it the request is queued. After false the connection may belong to another
// thread, so the caller must not touch it.
bool Front::advance(Connection& c, bool here) {
  const auto finish = [&](int status, const char* body) {
    if (!c.ssl) {
      const std::string reply = plainReply(status, body);
      [[maybe_unused]] auto sent = ::send(c.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    closeSoon(c);
    return false;
  };
  if (c.headEnd == 0) {
    // The blank line may be split between two reads, so the search steps back 3 bytes: if 100
    // bytes were searched and ended in the first three of the four, it starts at 97 and headEnd
    // becomes 101.
    const size_t from = c.scanned > 3 ? c.scanned - 3 : 0;
    size_t end = c.in.find("\r\n\r\n", from);
    size_t length = 4;
    if (end == std::string::npos) {
      end = c.in.find("\n\n", from);
      length = 2;
    }
    if (end == std::string::npos) {
      if (c.in.size() > headLimit(c))
        return finish(431, "RequestHeaderFieldsTooLarge: the request line and headers are too long.\n");
      c.scanned = c.in.size();
      return arm(c, false), false;
    }
    c.headEnd = end + length;
    if (c.headEnd > headLimit(c))
      return finish(431, "RequestHeaderFieldsTooLarge: the request line and headers are too long.\n");
    size_t contentLength = 0;
    bool bad = false, chunked = false;
    const bool headers = eachHeader(std::string_view(c.in).substr(0, c.headEnd), [&](auto name, auto value) {
      if (equalsIgnoringCase(name, "Content-Length")) {
        // Twelve digits at most, so stoull cannot overflow and the sum with headEnd fits.
        if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string_view::npos)
          bad = true;
        else
          contentLength = std::stoull(std::string(value));
      } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
        chunked = true;
      }
    });
    if (!headers || bad) return finish(400, "BadRequest: the request cannot be read.\n");
    if (chunked) return finish(411, "LengthRequired: a request body needs a Content-Length.\n");
    if (contentLength > limits_.maxBody) return finish(413, "PayloadTooLarge: the request body is too long.\n");
    // Bytes past requestEnd belong to the next request; answer() leaves them in the buffer.
    c.requestEnd = c.headEnd + contentLength;
    if (contentLength > 0) c.deadline = now() + limits_.bodyTimeoutMs;
  }
  // headEnd is set by now, so the next call does not parse the head again and only compares sizes.
  if (c.in.size() < c.requestEnd) return arm(c, false), false;
  // Set before the request is queued: once it is in the queue, a worker may have it, and the sweep
  // must already pass it over.
  c.state = State::Working;
  if (here) return true;
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(&c);
  }
  queued_.notify_one();
  return false;
}

void Front::work() {
  while (true) {
    Connection* c;
    {
      std::unique_lock lock(queueMutex_);
      // The condition is checked under the lock, so an early or spurious wake does no harm.
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and every request taken has been answered
      c = queue_.front();
      queue_.pop_front();
    }
    ++busy_;
    // Each true means that the same connection has another whole request, which is answered
    // without going through the queue.
    while (answer(*c)) {
    }
    --busy_;
  }
}

void Front::dispatch(httplib::Request& req, httplib::Response& res) {
  if (req.method == "GET" || req.method == "HEAD") {
    for (const auto& [pattern, handler] : routes_) {
      // The match results go into the request, where the handler finds the pattern's groups.
      if (!std::regex_match(req.path, req.matches, pattern)) continue;
      try {
        handler(req, res);
      } catch (...) {
        if (exceptionHandler_) {
          exceptionHandler_(req, res, std::current_exception());
        } else {
          res.status = 500;
          res.body.clear();
        }
      }
      // The library's -1 stands for a status that the handler did not set.
      if (res.status == -1) res.status = 200;
      return;
    }
  }
  res.status = 404;
}

// Answers the request at the front of c.in and returns true if the next one is whole and this
// worker should go on. "GET /a?b=1 HTTP/1.1" is cut at its first and last blank: the target is
// "/a?b=1" and the path "/a". A line that cannot be cut so, or another version, gets 400 and the
// connection ends.
bool Front::answer(Connection& c) {
  const std::string_view head = std::string_view(c.in).substr(0, c.headEnd);
  httplib::Request req;
  httplib::Response res;
  const size_t lineEnd = head.find('\n');
  const std::string_view line = trimmed(head.substr(0, lineEnd));
  const size_t space1 = line.find(' '), space2 = line.rfind(' ');
  bool readable = space1 != std::string_view::npos && space2 != space1;
  if (readable) {
    req.method = std::string(line.substr(0, space1));
    req.target = std::string(trimmed(line.substr(space1 + 1, space2 - space1 - 1)));
    req.version = std::string(line.substr(space2 + 1));
    readable = !req.target.empty() && (req.version == "HTTP/1.1" || req.version == "HTTP/1.0") &&
               eachHeader(head, [&](auto name, auto value) { req.headers.emplace(std::string(name), std::string(value)); });
  }
  // With keepAliveRequests at 100, the reply sent when served is 99 is the last. A stopping server
  // also ends the connection after its reply.
  bool keepAlive = readable && !stopping_ && c.served + 1 < limits_.keepAliveRequests;
  if (readable) {
    const std::string connection = req.get_header_value("Connection");
    // HTTP/1.0 closes unless the client asks to keep the connection; HTTP/1.1 keeps it unless told
    // to close.
    if (req.version == "HTTP/1.0" ? !equalsIgnoringCase(connection, "keep-alive") : equalsIgnoringCase(connection, "close"))
      keepAlive = false;
    const size_t question = req.target.find('?');
    req.path = httplib::detail::decode_url(req.target.substr(0, question), false);
    // req.params stays empty: the routes read their query from the target, so that a statement is decoded once.
    req.body = c.in.substr(c.headEnd, c.requestEnd - c.headEnd);
    req.remote_addr = c.address;
    req.remote_port = c.port;
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    req.ssl = c.ssl;
#endif
    dispatch(req, res);
  } else {
    res.status = 400;
  }
  c.out = serialize(req, res, keepAlive, limits_.idleTimeoutMs / 1000, limits_.keepAliveRequests - c.served);
  c.sent = 0;
  c.keepAlive = keepAlive;
  // Request and reply are complete by now, so the request can go. What follows it stays, and the
  // three marks start again at 0 for it.
  c.in.erase(0, c.requestEnd);
  c.scanned = c.headEnd = c.requestEnd = 0;
  // The next request's time starts with this reply, not with the moment this thread gets back to it.
  const std::int64_t replied = now();
  bool blocked = false;
  if (!flush(c, blocked)) {
    c.keepAlive = false;
    return handBack(c, replied, false);
  }
  if (blocked) {
    // The deadline comes before the state: as soon as the state is not Working, the sweep may
    // judge the connection by it.
    c.deadline = now() + limits_.writeTimeoutMs;
    c.state = State::Writing;
    return arm(c, true), false;
  }
  return handBack(c, replied, true);
}

// Sends from sent until the reply is out. False is a broken connection; true with blocked set
// means that the socket is full and the call has to be repeated when it can be written.
bool Front::flush(Connection& c, bool& blocked) {
  blocked = false;
  while (c.sent < c.out.size()) {
    const size_t left = c.out.size() - c.sent;
    if (c.ssl) {
      const int n = SSL_write(c.ssl, c.out.data() + c.sent, static_cast<int>(left));
      if (n <= 0) {
        const int error = SSL_get_error(c.ssl, n);
        if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) return blocked = true;
        return false;
      }
      c.sent += static_cast<size_t>(n);
    } else {
      const ssize_t n = ::send(c.fd, c.out.data() + c.sent, left, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return blocked = true;
        if (errno == EINTR) continue;
        return false;
      }
      c.sent += static_cast<size_t>(n);
    }
  }
  c.out.clear();
  c.sent = 0;
  return true;
}

// After a reply: the connection waits for its next request, or is closed by the event thread.
bool Front::handBack(Connection& c, std::int64_t replied, bool inWorker) {
  if (!c.keepAlive) return closeSoon(c), false;
  ++c.served;
  // Bytes already waiting are a request that has begun, so they get the header time and not the
  // idle time.
  c.deadline = replied + (c.in.empty() ? limits_.idleTimeoutMs : limits_.headerTimeoutMs);
  const bool read = inWorker && c.in.empty() && nextArrives(c);
  if (read) c.deadline = now() + limits_.headerTimeoutMs;
  // A sweep that came while the reply was written passed over it: its time may be up already.
  if (c.deadline < now()) return closeSoon(c), false;
  c.state = State::Reading;
  // Also needed when nothing new was read: advance either finds a whole request in the buffer or
  // arms the socket for more.
  return advance(c, inWorker);
}

bool Front::nextArrives(Connection& c) {
  // A client alone with the server sends its next request as soon as it has read the reply: waiting for it a
  // moment here, while most workers are idle, spares handing it to the event thread and back to a worker.
  if (c.ssl || limits_.lingerUs <= 0 || busy_ > limits_.workers / 4) return false;
  {
    std::lock_guard lock(queueMutex_);
    if (!queue_.empty()) return false;
  }
  pollfd waiting{c.fd, POLLIN, 0};
  const timespec moment{0, static_cast<long>(limits_.lingerUs) * 1000};
  // The wait is given in nanoseconds and must stay under a second. A hang-up or error shows in
  // revents and is left to the event thread.
  if (ppoll(&waiting, 1, &moment, nullptr) != 1 || waiting.revents != POLLIN) return false;
  char buffer[16384];
  const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n <= 0) return false;  // the event thread sees the end or the error
  c.in.append(buffer, static_cast<size_t>(n));
  return true;
}

std::string Front::serialize(const httplib::Request& req, const httplib::Response& res, bool keepAlive,
                             int keepAliveTimeoutSeconds, int remainingRequests) {
  // The same bytes as cpp-httplib writes: its headers in their case-insensitive order.
  httplib::Headers headers = res.headers;
  if (!keepAlive) {
    headers.emplace("Connection", "close");
  } else {
    headers.emplace("Keep-Alive", "timeout=" + std::to_string(keepAliveTimeoutSeconds) +
                                      ", max=" + std::to_string(remainingRequests));
  }
  if (!res.body.empty() && !res.has_header("Content-Type")) headers.emplace("Content-Type", "text/plain");
  // HEAD is answered with the length the body would have, though the body itself is left out
  // below.
  if (!res.has_header("Content-Length")) headers.emplace("Content-Length", std::to_string(res.body.size()));
  std::string out;
  out.reserve(160 + res.body.size());
  out += "HTTP/1.1 ";
  out += std::to_string(res.status);
  out += ' ';
  out += httplib::detail::status_message(res.status);
  out += "\r\n";
  for (const auto& [name, value] : headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  out += "\r\n";
  if (req.method != "HEAD") out += res.body;
  return out;
}

}  // namespace lumora::server
