#include "server/reply.h"

#include <nlohmann/json.hpp>

namespace lumora::server {

namespace {

std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

std::string replyBody(const Rows& rows) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& row : rows) {
    nlohmann::json cells = nlohmann::json::array();
    for (const auto& cell : row) cells.push_back(cell ? nlohmann::json(*cell) : nlohmann::json(nullptr));
    list.push_back(std::move(cells));
  }
  return dump({{"success", true}, {"result", std::move(list)}});
}

std::string locationBody(const std::string& ip, const Place& place) {
  nlohmann::json result = {{"ip", ip}};
  if (place.country) result["country"] = *place.country;
  if (place.cityAndState) result["cityAndState"] = *place.cityAndState;
  if (place.longitude) result["longitude"] = *place.longitude;
  if (place.latitude) result["latitude"] = *place.latitude;
  return dump({{"success", true}, {"result", std::move(result)}});
}

std::string refusalBody(const std::string& reason) {
  return dump({{"success", false}, {"result", nlohmann::json::array()}, {"error", reason}});
}

}  // namespace lumora::server
