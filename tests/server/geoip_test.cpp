// The location script with a GeoIP database: small MaxMind DB files written here (an IPv4 search tree, the
// records, the metadata), read back through the lookup and through the script over HTTP.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "online/wire.h"
#include "server/geoip.h"
#include "server/http.h"
#include "server/sqlite_store.h"

using namespace lumora;
using namespace lumora::server;
using nlohmann::json;

namespace {

// Writes MaxMind DB files: networks of IPv4 addresses, each with a record given as JSON.
class MmdbWriter {
 public:
  // Takes a dotted IPv4 network and the number of leading bits that count. The prefix length must
  // be at least 1, because write() places a leaf at the last bit of the prefix and a length of 0
  // has none.
  void add(const std::string& network, int prefixLength, const json& record) {
    std::uint32_t address = 0;
    for (size_t start = 0, octet = 0; octet < 4; ++octet) {
      const size_t dot = network.find('.', start);
      address = address << 8 | static_cast<std::uint32_t>(std::stoul(network.substr(start, dot - start)));
      start = dot + 1;
    }
    networks_.push_back({address, prefixLength, record});
  }

  // Lays out the file in three steps: build the search tree while encoding the records, turn the
  // tree into 24-bit slots, then append the data and the metadata. Networks must not nest, since a
  // leaf replaces whatever the tree holds at its slot.
  void write(const std::filesystem::path& path) const {
    // The tree: node 0 is the root; a record holds the next node, kEmpty for no data, or a data offset.
    std::vector<std::array<std::uint32_t, 2>> nodes(1, {kEmpty, kEmpty});
    std::string data;
    std::vector<std::pair<size_t, size_t>> leaves;  // (node * 2 + side, data offset)
    for (const Network& n : networks_) {
      std::uint32_t node = 0;
      for (int bit = 0; bit < n.prefixLength; ++bit) {
        const int side = (n.address >> (31 - bit)) & 1;
        if (bit == n.prefixLength - 1) {
          // data.size() is the offset at which this record will begin, so the leaf has to be noted
          // before encode() appends the record below.
          leaves.emplace_back(node * 2 + static_cast<size_t>(side), data.size());
          break;
        }
        if (nodes[node][static_cast<size_t>(side)] == kEmpty) {
          // The size before push_back is the index the new node gets. Nodes refer to each other by
          // index because push_back may move the vector's elements.
          nodes[node][static_cast<size_t>(side)] = static_cast<std::uint32_t>(nodes.size());
          nodes.push_back({kEmpty, kEmpty});
        }
        node = nodes[node][static_cast<size_t>(side)];
      }
      encode(n.record, data);
    }
    // The slots depend on the final number of nodes, so they can be computed only after all
    // networks are in the tree.
    const auto count = static_cast<std::uint32_t>(nodes.size());
    std::string file;
    for (size_t k = 0; k < nodes.size() * 2; ++k) {
      // In this format a slot below the node count names the next node, the count itself means
      // that nothing is known, and a larger value is a data offset plus the count plus 16.
      std::uint32_t value = nodes[k / 2][k % 2] == kEmpty ? count : nodes[k / 2][k % 2];
      for (const auto& [slot, offset] : leaves)
        if (slot == k) value = count + 16 + static_cast<std::uint32_t>(offset);
      // Three bytes, highest first, which must agree with the record_size of 24 bits in the
      // metadata.
      file += {static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value)};
    }
    // The 16 zero bytes separate the tree from the data and are the 16 added to the leaf values
    // above. A reader finds the metadata by searching for the marker, so the metadata has to
    // follow it directly.
    file += std::string(16, '\0') + data + "\xAB\xCD\xEFMaxMind.com";
    encode({{"binary_format_major_version", 2u},
            {"binary_format_minor_version", 0u},
            {"build_epoch", 1700000000u},
            {"database_type", "Lumora-Test-City"},
            {"description", {{"en", "test places"}}},
            {"ip_version", 4u},
            {"languages", {"en"}},
            {"node_count", count},
            {"record_size", 24u}},
           file);
    std::ofstream(path, std::ios::binary) << file;
  }

 private:
  // Marks an unused side in memory only. It does not fit in 24 bits, and write() replaces it with
  // the node count.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  struct Network {
    std::uint32_t address;
    int prefixLength;
    json record;
  };
  std::vector<Network> networks_;

  // A control byte (type, size) and the size's extra bytes; types above 7 are extended.
  static void control(int type, size_t size, std::string& out) {
    // The low five bits hold sizes up to 28; 29 says that one more byte holds the size minus 29. A
    // string of 8 bytes gets the single byte 0x48, and one of 30 bytes gets 0x5D followed by 1.
    const int small = size < 29 ? static_cast<int>(size) : 29;
    out += static_cast<char>((type > 7 ? 0 : type << 5) | small);
    // An extended type leaves the top three bits zero and follows in its own byte, before any
    // extra size byte. An array, type 11, is written as 4 here.
    if (type > 7) out += static_cast<char>(type - 7);
    if (size >= 29) out += static_cast<char>(size - 29);  // sizes here stay below 285
  }

  // Numbers are unsigned, of the width the reader expects for their key (uint32 unless told).
  static void encode(const json& value, std::string& out, const std::string& key = "") {
    if (value.is_object()) {
      control(7, value.size(), out);
      // The key is written as a string and then handed down with its value, because the number
      // branch picks the integer width by key.
      for (const auto& [key, item] : value.items()) {
        encode(key, out);
        encode(item, out, key);
      }
    } else if (value.is_array()) {
      control(11, value.size(), out);
      for (const auto& item : value) encode(item, out);
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      control(2, text.size(), out);
      out += text;
    } else if (value.is_number_float()) {
      const double d = value.get<double>();
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      control(3, 8, out);
      // A double is its eight IEEE bytes with the highest first, whatever the byte order of the
      // machine.
      for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>(bits >> shift);
    } else {
      const bool narrow = key == "record_size" || key == "ip_version" || key.rfind("binary_format_", 0) == 0;
      const int type = narrow ? 5 : key == "build_epoch" ? 9 : 6;  // uint16, uint64, uint32
      std::string bytes;  // big-endian, in as few bytes as the value needs
      // Zero needs no bytes at all, so the minor version 0 is just a control byte of size 0. The
      // record size 24 takes one byte and the build epoch 1700000000 takes four.
      for (auto rest = value.get<std::uint64_t>(); rest; rest >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
      control(type, bytes.size(), out);
      out += bytes;
    }
  }
};

// Has both an iso_code and names for its country, so the tests can tell which of them the lookup
// prefers: they expect "US" here, but "Canada" for a record that has only a name.
const json kSpringfield = {
    {"country", {{"iso_code", "US"}, {"names", {{"en", "United States"}, {"de", "USA"}}}}},
    {"city", {{"names", {{"en", "Springfield"}}}}},
    {"subdivisions", {{{"iso_code", "IL"}, {"names", {{"en", "Illinois"}}}}}},
    {"location", {{"latitude", 39.7817}, {"longitude", -89.6501}, {"time_zone", "America/Chicago"}}}};

class GeoIpFile : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("lumora-geoip-" + std::to_string(getpid()));
    // Clears what an interrupted run with the same process id may have left behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes three networks whose records are complete to different degrees: all parts, a country
  // and city without a location, and a subdivision alone. Returns the path for GeoIp or for the
  // geoip setting.
  std::string places() {
    MmdbWriter writer;
    writer.add("127.0.0.0", 8, kSpringfield);
    writer.add("10.0.0.0", 8, {{"country", {{"names", {{"en", "Canada"}}}}}, {"city", {{"names", {{"en", "Toronto"}}}}}});
    writer.add("192.168.0.0", 16, {{"subdivisions", {{{"names", {{"en", "Ontario"}}}}}}});
    const std::string path = (dir / "places.mmdb").string();
    writer.write(path);
    return path;
  }
};

#if LUMORA_SERVER_GEOIP

TEST_F(GeoIpFile, FindsThePlaceOfEveryAddressInANetwork) {
  const GeoIp geoip(places());
  struct Case {
    const char* address;
    std::optional<std::string> country, cityAndState;
    std::optional<double> longitude, latitude;
  };
  // Covers the first and last parts of a network, an IPv4 address written in IPv6 form, and
  // records with missing parts. A missing part gives an empty optional, and the city and state are
  // joined by a comma only when both are there.
  const Case cases[] = {
      {"127.0.0.1", "US", "Springfield, Illinois", -89.6501, 39.7817},
      {"127.255.255.255", "US", "Springfield, Illinois", -89.6501, 39.7817},
      {"::ffff:127.0.0.1", "US", "Springfield, Illinois", -89.6501, 39.7817},
      {"10.20.30.40", "Canada", "Toronto", std::nullopt, std::nullopt},
      {"192.168.1.1", std::nullopt, "Ontario", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto place = geoip.find(c.address);
    ASSERT_TRUE(place) << c.address;
    EXPECT_EQ(place->country, c.country) << c.address;
    EXPECT_EQ(place->cityAndState, c.cityAndState) << c.address;
    EXPECT_EQ(place->longitude, c.longitude) << c.address;
    EXPECT_EQ(place->latitude, c.latitude) << c.address;
  }
  for (const char* unknown : {"128.0.0.1", "126.255.255.255", "192.169.0.1", "8.8.8.8", "::1", "localhost", ""})
    EXPECT_FALSE(geoip.find(unknown)) << unknown;
}

// All threads share one GeoIp object, so a lookup that kept state between calls could give wrong
// places. Eight threads with 1000 lookups each must find exactly 8000.
TEST_F(GeoIpFile, ManyThreadsLookUpAtOnce) {
  const GeoIp geoip(places());
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 1000; ++k)
        if (const auto place = geoip.find("127.0." + std::to_string(t) + "." + std::to_string(k % 256));
            place && place->country == "US")
          ++found;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(found, 8000);
}

#endif

// Stands outside the LUMORA_SERVER_GEOIP condition, so the constructor has to throw in a build
// without the lookup as well.
TEST_F(GeoIpFile, AFileThatIsNoDatabaseIsRefused) {
  // The temporary stream closes at the end of the statement, so the text is on disk before GeoIp
  // opens the file.
  std::ofstream(dir / "not.mmdb") << "just some text\n";
  for (const auto& path : {dir / "not.mmdb", dir / "missing.mmdb"}) EXPECT_THROW(GeoIp{path.string()}, std::runtime_error);
}

class LocationWithGeoIp : public GeoIpFile {
 protected:
  Settings settings;
  ServerLog log;
  std::unique_ptr<SqliteStore> store;

  // The base SetUp comes first because the store's database file lives in the directory it makes.
  // Port 0 lets the system choose a free port, which bind() then returns.
  void SetUp() override {
    GeoIpFile::SetUp();
    settings.port = 0;
    settings.requestsPerMinute = 0;
    log.setQuiet(true);
    store = std::make_unique<SqliteStore>((dir / "lumora.sqlite3").string(), 1, 100);
  }
  // The checksum is taken over the plain text, not over its URL-encoded form.
  std::string locationTarget() const {
    return std::string(kLocationPath) + "?q=" + wire::urlencode(settings.locationText) +
           "&checksum=" + std::to_string(wire::checksum(settings.locationText, settings.requestMultiplier));
  }
  bool logged(const std::string& text) const {
    for (const auto& line : log.recent())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

#if LUMORA_SERVER_GEOIP

TEST_F(LocationWithGeoIp, TheReplyTellsWhereTheCallerIs) {
  // The setting has to be in place before the server is built and bound.
  settings.geoip = places();
  GameServer server(settings, *store, log);
  const int port = server.bind();
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.serve(); });
  httplib::Client client("127.0.0.1", port);
  // The target is already encoded; encoding it again would turn its percent signs into %25.
  client.set_url_encode(false);
  const auto res = client.Get(locationTarget().c_str());
  // The server is stopped and its thread joined before the first check of the reply, because a
  // failed ASSERT returns at once and destroying a thread that is still joinable ends the program.
  server.stop();
  serving.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body), json::parse(R"({"success":true,"result":{"ip":"127.0.0.1","country":"US",
            "cityAndState":"Springfield, Illinois","longitude":-89.6501,"latitude":39.7817}})"));
  EXPECT_TRUE(logged("location 127.0.0.1 ok US"));
  // An address the database does not know: only the address, as without a database.
  EXPECT_EQ(json::parse(server.location(locationTarget(), "203.0.113.9").body),
            json::parse(R"({"success":true,"result":{"ip":"203.0.113.9"}})"));
  EXPECT_TRUE(logged("location 203.0.113.9 ok place unknown"));
}

#endif

// A geoip path that cannot be opened makes bind() fail with -1 and leaves a line in the log,
// instead of a server that runs without places.
TEST_F(LocationWithGeoIp, AServerWhoseDatabaseCannotBeReadDoesNotStart) {
  settings.geoip = (dir / "missing.mmdb").string();
  GameServer server(settings, *store, log);
  EXPECT_EQ(server.bind(), -1);
  EXPECT_TRUE(logged("geoip: "));
}

TEST(GeoIpSetting, IsReadFromTheSettingsFile) {
  Settings s;
  std::string error;
  ASSERT_TRUE(applySetting(s, "geoip", "/var/lib/GeoIP/GeoLite2-City.mmdb", error)) << error;
  EXPECT_EQ(s.geoip, "/var/lib/GeoIP/GeoLite2-City.mmdb");
}

}  // namespace
