/*
 * Turns a caller's address into a Place by one lookup in a memory-mapped MaxMind database, then
 * reads separate values out of the entry found. The constructor opens the database, find() only
 * reads it, and the destructor closes it. A value that is absent or of an unexpected type leaves
 * its field empty and does not fail the lookup. Without libmaxminddb the same class is built, but
 * its constructor throws.
 */
#include "server/geoip.h"

#include <stdexcept>

#if LUMORA_SERVER_GEOIP
#include <maxminddb.h>

namespace lumora::server {

struct GeoIp::Database {
  MMDB_s mmdb{};
};

namespace {

std::optional<std::string> text(MMDB_entry_s& entry, const char* const* path) {
  MMDB_entry_data_s data{};
  if (MMDB_aget_value(&entry, &data, path) != MMDB_SUCCESS || !data.has_data ||
      data.type != MMDB_DATA_TYPE_UTF8_STRING || data.data_size == 0)
    return std::nullopt;
  // utf8_string points into the database and is not null-terminated, so the length has to come
  // from data_size.
  return std::string(data.utf8_string, data.data_size);
}

std::optional<double> number(MMDB_entry_s& entry, const char* const* path) {
  MMDB_entry_data_s data{};
  if (MMDB_aget_value(&entry, &data, path) != MMDB_SUCCESS || !data.has_data) return std::nullopt;
  if (data.type == MMDB_DATA_TYPE_DOUBLE) return data.double_value;
  if (data.type == MMDB_DATA_TYPE_FLOAT) return static_cast<double>(data.float_value);
  return std::nullopt;
}

}  // namespace

GeoIp::GeoIp(const std::string& path) : db_(std::make_unique<Database>()) {
  const int status = MMDB_open(path.c_str(), MMDB_MODE_MMAP, &db_->mmdb);
  if (status != MMDB_SUCCESS) {
    const std::string why = MMDB_strerror(status);
    db_.reset();
    // A constructor that throws does not run the destructor, so MMDB_close is not called on a
    // database that never opened.
    throw std::runtime_error("cannot read the GeoIP database " + path + ": " + why);
  }
}

GeoIp::~GeoIp() {
  if (db_) MMDB_close(&db_->mmdb);
}

std::optional<Place> GeoIp::find(const std::string& address) const {
  // An IPv4 caller on an IPv6 socket shows as ::ffff:a.b.c.d; an IPv4-only database knows only a.b.c.d.
  const bool mapped = address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos;
  const std::string ip = mapped ? address.substr(7) : address;
  int addressError = 0, databaseError = MMDB_SUCCESS;
  MMDB_lookup_result_s found = MMDB_lookup_string(&db_->mmdb, ip.c_str(), &addressError, &databaseError);
  if (addressError != 0 || databaseError != MMDB_SUCCESS || !found.found_entry) return std::nullopt;
  MMDB_entry_s& entry = found.entry;
  static const char* const countryCode[] = {"country", "iso_code", nullptr};
  static const char* const countryName[] = {"country", "names", "en", nullptr};
  static const char* const city[] = {"city", "names", "en", nullptr};
  // The path mixes map keys and array indexes: "0" picks the first element of subdivisions.
  static const char* const state[] = {"subdivisions", "0", "names", "en", nullptr};
  static const char* const longitude[] = {"location", "longitude", nullptr};
  static const char* const latitude[] = {"location", "latitude", nullptr};
  Place place;
  place.country = text(entry, countryCode);
  if (!place.country) place.country = text(entry, countryName);
  const auto cityName = text(entry, city), stateName = text(entry, state);
  // Equal names are given once: Berlin in Berlin gives "Berlin", not "Berlin, Berlin". With one
  // name missing the other stands alone, and with both missing the field stays empty.
  if (cityName && stateName && *cityName != *stateName)
    place.cityAndState = *cityName + ", " + *stateName;
  else
    place.cityAndState = cityName ? cityName : stateName;
  place.longitude = number(entry, longitude);
  place.latitude = number(entry, latitude);
  return place;
}

}  // namespace lumora::server
#else

namespace lumora::server {

struct GeoIp::Database {};

GeoIp::GeoIp(const std::string&) { throw std::runtime_error("this build has no GeoIP lookup (libmaxminddb was not found)"); }
GeoIp::~GeoIp() = default;
std::optional<Place> GeoIp::find(const std::string&) const { return std::nullopt; }

}  // namespace lumora::server

#endif
