#pragma once
// The device's share sheet and store-rating prompt.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Share {
 public:
  virtual ~Share() = default;
  virtual void share(const std::string& text, const std::string& url, const std::string& imagePath,
                     std::function<void(bool completed)> done) = 0;
  virtual void askForRating(const std::string& appId) = 0;
};

}  // namespace platform
