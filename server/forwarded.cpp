/*
 * Works out the caller's address from the socket's peer and the X-Forwarded-For values. Addresses
 * are compared as family and bytes, so different spellings of one address are equal. clientAddress
 * starts at the peer and steps leftwards through the hops for as long as the ProxyList contains
 * the address it stands on.
 */
#include "server/forwarded.h"

#include <arpa/inet.h>

#include <cstring>

namespace lumora::server {

namespace {

// A string of blanks only gives an empty one.
std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Neighbouring separators give empty parts, and an empty text gives one empty part: "a, b" split
// at commas and blanks is "a", "", "b".
std::vector<std::string> split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return parts;
}

// The address's family and bytes; IPv4 mapped into IPv6 counts as IPv4.
bool readAddress(const std::string& text, int& family, unsigned char bytes[16]) {
  // 45 characters are the longest text form of an IPv6 address.
  if (text.empty() || text.size() > 45) return false;
  std::memset(bytes, 0, 16);
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return family = AF_INET, true;
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return false;
  static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(bytes, mapped, 12) == 0) {
    std::memmove(bytes, bytes + 12, 4);
    std::memset(bytes + 4, 0, 12);
    return family = AF_INET, true;
  }
  return family = AF_INET6, true;
}

}  // namespace

// The list is replaced only when each entry was understood; a failure leaves the old one in force.
bool ProxyList::parse(const std::string& text, std::string& error) {
  std::vector<Network> networks;
  for (const auto& entry : split(text, ", \t")) {
    if (entry.empty()) continue;
    const size_t slash = entry.find('/');
    Network n{};
    if (!readAddress(entry.substr(0, slash), n.family, n.bytes)) {
      error = "not an address: " + entry;
      return false;
    }
    const int bits = n.family == AF_INET ? 32 : 128;
    n.prefix = bits;
    if (slash != std::string::npos) {
      const std::string prefix = entry.substr(slash + 1);
      // At most three digits reach stoi, so it cannot overflow.
      if (prefix.empty() || prefix.size() > 3 || prefix.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(prefix) > bits) {
        error = "not a network prefix: " + entry;
        return false;
      }
      n.prefix = std::stoi(prefix);
    }
    networks.push_back(n);
  }
  networks_ = std::move(networks);
  return true;
}

bool ProxyList::contains(const std::string& address) const {
  int family;
  unsigned char bytes[16];
  if (!readAddress(address, family, bytes)) return false;
  for (const auto& n : networks_) {
    if (n.family != family) continue;
    const int whole = n.prefix / 8, rest = n.prefix % 8;
    if (std::memcmp(bytes, n.bytes, static_cast<size_t>(whole)) != 0) continue;
    const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
    if (rest == 0 || (bytes[whole] & mask) == (n.bytes[whole] & mask)) return true;
  }
  return false;
}

std::string canonicalAddress(const std::string& text) {
  int family;
  unsigned char bytes[16];
  if (!readAddress(text, family, bytes)) return "";
  char out[INET6_ADDRSTRLEN];
  if (!inet_ntop(family, bytes, out, sizeof out)) return "";
  return out;
}

std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const ProxyList& proxies) {
  std::string caller = canonicalAddress(peer);
  // A peer that is no address is kept as it is, and no proxy entry matches it.
  if (caller.empty()) caller = peer;
  if (!proxies.contains(caller)) return caller;
  std::vector<std::string> hops;
  for (const auto& value : forwardedFor)
    for (const auto& entry : split(value, ",")) hops.push_back(entry);
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    const std::string address = canonicalAddress(*hop);
    if (address.empty()) break;  // written by someone we do not trust: the hop to its right is the caller
    caller = address;
    if (!proxies.contains(address)) break;
  }
  return caller;
}

}  // namespace lumora::server
