#pragma once
// Who is calling when the server stands behind proxies: X-Forwarded-For is read from the right, since each
// trusted proxy appends the address it saw, and anything further left was written by the caller itself.

#include <string>
#include <vector>

namespace lumora::server {

// Addresses and networks of the proxies in front of the server: "10.0.0.0/8, 192.0.2.7, ::1, fd00::/8".
class ProxyList {
 public:
  // Reads a list separated by commas or spaces; false with the entry not understood.
  bool parse(const std::string& text, std::string& error);
  bool contains(const std::string& address) const;
  bool empty() const { return networks_.empty(); }

 private:
  struct Network {
    int family;
    unsigned char bytes[16];
    int prefix;
  };
  std::vector<Network> networks_;
};

// An address in its one canonical text (an IPv4 address mapped into IPv6 as IPv4); empty when it is none.
std::string canonicalAddress(const std::string& text);

// The caller: the peer, unless the peer is a trusted proxy; then the rightmost X-Forwarded-For entry that is not
// a trusted proxy (all the header's values, in order, each a comma-separated list). An entry that is not an
// address ends the walk at the hop to its right.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const ProxyList& proxies);

}  // namespace lumora::server
