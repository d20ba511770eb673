#pragma once
// The in-app purchase services of the three stores.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Store {
 public:
  virtual ~Store() = default;
  virtual void init(const std::string& storeName, std::function<void(const std::string& event)> listener) = 0;
  virtual void purchase(const std::string& productId) = 0;
};

}  // namespace platform
