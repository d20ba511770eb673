#pragma once
// Where a caller is: country, city and state, and coordinates, looked up in a MaxMind DB file (a GeoLite2 or
// GeoIP2 City database) with libmaxminddb. The lookup is built only when the library is there
// (LUMORA_SERVER_GEOIP); Place itself is always available.

#include <memory>
#include <optional>
#include <string>

namespace lumora::server {

struct Place {
  std::optional<std::string> country;       // the ISO code ("US"), else the English name
  std::optional<std::string> cityAndState;  // "Springfield, Illinois": the city and the first subdivision
  std::optional<double> longitude, latitude;
};

class GeoIp {
 public:
  // Opens a database file; throws std::runtime_error when it cannot be read as one.
  explicit GeoIp(const std::string& path);
  ~GeoIp();
  GeoIp(const GeoIp&) = delete;
  GeoIp& operator=(const GeoIp&) = delete;
  // The place of an IPv4 or IPv6 address; nothing when the database does not know it or it is no address.
  // Safe from many threads at once.
  std::optional<Place> find(const std::string& address) const;

 private:
  struct Database;
  std::unique_ptr<Database> db_;
};

}  // namespace lumora::server
