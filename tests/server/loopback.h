#pragma once
// A free unprivileged TCP port on loopback (127.0.0.1 unless told another loopback address), for the services a
// test starts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace lumora::servertest {

// Whether a listening socket could be bound to on:port now (0: the port the kernel picks); the port bound, or 0.
inline int bindable(const char* on, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, on, &address.sin_addr);
  socklen_t size = sizeof address;
  int bound = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    bound = ntohs(address.sin_port);
  ::close(fd);
  return bound;
}

// A port below the kernel's range of ports for outgoing connections: one taken from that range could be given
// to a connection's own end before the service binds it, or again when a test restarts the service on it.
inline int freePort(const char* on = "127.0.0.1") {
  int low = 32768;
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  range >> low;
  if (low > 12000) {
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(10000, low - 1);
    for (int attempt = 0; attempt < 200; ++attempt)
      if (const int port = bindable(on, pick(random))) return port;
  }
  return bindable(on, 0);
}

}  // namespace lumora::servertest
