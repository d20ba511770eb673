// Who is calling behind proxies: X-Forwarded-For read from the right, past the trusted proxies only.

#include <gtest/gtest.h>

#include "server/forwarded.h"
#include "server/settings.h"

using namespace lumora::server;

TEST(ForwardedFor, TheCallerIsTheRightmostAddressThatIsNotATrustedProxy) {
  ProxyList proxies;
  std::string error;
  ASSERT_TRUE(proxies.parse("127.0.0.1, 10.0.0.0/8 192.0.2.7,fd00::/8", error)) << error;
  struct Case {
    const char* peer;
    std::vector<std::string> forwarded;
    const char* caller;
  };
  const Case cases[] = {
      {"198.51.100.4", {"203.0.113.9"}, "198.51.100.4"},              // not behind a proxy: the header is ignored
      {"127.0.0.1", {}, "127.0.0.1"},                                 // a proxy that names no one
      {"127.0.0.1", {"203.0.113.9"}, "203.0.113.9"},                  // one proxy
      {"127.0.0.1", {"1.1.1.1, 203.0.113.9"}, "203.0.113.9"},         // a forged entry in front is not believed
      {"127.0.0.1", {"1.1.1.1, 203.0.113.9, 10.1.2.3"}, "203.0.113.9"},  // two proxies
      {"127.0.0.1", {"1.1.1.1", "203.0.113.9, 192.0.2.7"}, "203.0.113.9"},  // the header given twice
      {"127.0.0.1", {"10.0.0.5, 192.0.2.7"}, "10.0.0.5"},             // every hop a proxy: the leftmost
      {"127.0.0.1", {"junk, 203.0.113.9"}, "203.0.113.9"},
      {"127.0.0.1", {"203.0.113.9, junk"}, "127.0.0.1"},              // the proxy itself wrote no address
      {"127.0.0.1", {"203.0.113.9 , "}, "127.0.0.1"},
      {"127.0.0.1", {"2001:db8::1, fd12::3"}, "2001:db8::1"},
      {"127.0.0.1", {"::ffff:203.0.113.9"}, "203.0.113.9"},          // one address, one spelling
      {"::ffff:127.0.0.1", {"203.0.113.9"}, "203.0.113.9"},
      {"192.0.2.8", {"203.0.113.9"}, "192.0.2.8"},                    // next to a proxy, not one
      {"11.0.0.1", {"203.0.113.9"}, "11.0.0.1"},
  };
  for (const auto& c : cases) {
    std::string all;
    for (const auto& f : c.forwarded) all += "[" + f + "]";
    EXPECT_EQ(clientAddress(c.peer, c.forwarded, proxies), c.caller) << c.peer << " " << all;
  }
}

TEST(ForwardedFor, NoProxiesMeansTheHeaderIsNeverRead) {
  const ProxyList none;
  EXPECT_EQ(clientAddress("127.0.0.1", {"203.0.113.9"}, none), "127.0.0.1");
  EXPECT_EQ(clientAddress("::ffff:127.0.0.1", {}, none), "127.0.0.1");
}

TEST(ForwardedFor, TheSettingTakesAddressesAndNetworksOnly) {
  Settings s;
  std::string error;
  for (const char* good : {"127.0.0.1", "10.0.0.0/8, ::1", "0.0.0.0/0", "fd00::/8 192.0.2.7", ""})
    EXPECT_TRUE(applySetting(s, "trusted-proxies", good, error)) << good;
  for (const char* bad : {"localhost", "10.0.0.0/33", "10.0.0.0/", "::1/129", "10.0.0.0/8x", "1.2.3"})
    EXPECT_FALSE(applySetting(s, "trusted-proxies", bad, error)) << bad;
  EXPECT_FALSE(applySetting(s, "trust-forwarded-for", "yes", error)) << "the old setting trusted the first entry";
}
