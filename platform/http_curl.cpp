// HTTP over libcurl's multi interface: requests run inside libcurl while the game goes on, and poll()
// hands finished replies to their callbacks on the event thread.

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/platform.h"

namespace platform {

namespace {

// start() puts a request into requests_ and the multi handle; poll() drives the transfers, takes
// finished ones out of both and calls back. Requests that fail before sending wait in failed_ for
// the next poll().
class CurlHttp : public Http {
 public:
  CurlHttp(bool offline, long timeoutMs) : offline_(offline), timeoutMs_(timeoutMs) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }
  ~CurlHttp() override {
    // Requests still running are dropped without calling their callbacks. Each easy handle leaves
    // the multi handle before either is freed, as libcurl requires.
    for (auto& [easy, req] : requests_) {
      curl_multi_remove_handle(multi_, easy);
      curl_easy_cleanup(easy);
      if (req.file) std::fclose(req.file);
    }
    curl_multi_cleanup(multi_);
  }

  void get(const std::string& url, std::function<void(const HttpReply&)> done) override {
    if (offline_) {
      failed_.push_back({std::move(done), "no network"});
      return;
    }
    start(url, nullptr, std::move(done));
  }

  void download(const std::string& url, const std::string& filePath,
                std::function<void(const HttpReply&)> done) override {
    if (offline_) {
      failed_.push_back({std::move(done), "no network"});
      return;
    }
    // The body collects in a ".part" file, so filePath itself is untouched until the download has
    // succeeded.
    FILE* f = std::fopen((filePath + ".part").c_str(), "wb");
    if (!f) {
      failed_.push_back({std::move(done), "cannot write " + filePath});
      return;
    }
    Request& r = start(url, f, std::move(done));
    r.filePath = filePath;
  }

  bool networkAvailable() const override { return !offline_; }

  // Failures not yet reported count too, so 0 means no callback is waiting for poll().
  size_t inFlight() const override { return requests_.size() + failed_.size(); }

  void poll() override {
    // Failures found before sending are reported here too, never inside the asking call.
    auto failed = std::move(failed_);
    // The list is moved out first, so a callback that asks again while offline adds to a fresh
    // list for the next poll() and does not disturb the loop.
    failed_.clear();
    for (auto& f : failed) {
      HttpReply reply;
      reply.error = f.error;
      if (f.done) f.done(reply);
    }
    if (requests_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      auto it = requests_.find(easy);
      if (it == requests_.end()) continue;
      Request req = std::move(it->second);
      // Out of the map before the callback runs, so done can start new requests or read inFlight()
      // without meeting this one.
      requests_.erase(it);
      HttpReply reply;
      // Any HTTP status counts as a reply: a 404 gives ok true and status 404. Only a failed
      // transfer fills in error.
      if (msg->data.result == CURLE_OK) {
        reply.ok = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
        reply.body = std::move(req.body);
      } else {
        reply.error = curl_easy_strerror(msg->data.result);
      }
      if (req.file) {
        // Closing first flushes the buffered data, so the file is complete before it gets its
        // final name. A status other than 200 discards it.
        std::fclose(req.file);
        const std::string part = req.filePath + ".part";
        if (reply.ok && reply.status == 200)
          std::rename(part.c_str(), req.filePath.c_str());
        else
          std::remove(part.c_str());
      }
      curl_multi_remove_handle(multi_, easy);
      curl_easy_cleanup(easy);
      if (req.done) req.done(reply);
    }
  }

 private:
  struct Request {
    std::string body;
    FILE* file = nullptr;
    std::string filePath;
    std::function<void(const HttpReply&)> done;
  };
  struct Failed {
    std::function<void(const HttpReply&)> done;
    std::string error;
  };

  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    // A full disk makes fwrite return less than n, which libcurl takes as an error; the transfer
    // then fails and poll() removes the part file.
    if (r->file) return std::fwrite(data, 1, n, r->file);
    r->body.append(data, n);
    return n;
  }

  Request& start(const std::string& url, FILE* file, std::function<void(const HttpReply&)> done) {
    CURL* easy = curl_easy_init();
    // libcurl keeps the address of this entry while the transfer runs. std::map never moves its
    // entries when others come or go; a vector here would break that.
    Request& r = requests_[easy];
    r.file = file;
    r.done = std::move(done);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlHttp::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // Connecting gets at most 10 seconds, or less when the whole request has less: with 30000 it
    // is 10000, with 5000 it is 5000.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(10000L, timeoutMs_));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs_);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_multi_add_handle(multi_, easy);
    return r;
  }

  bool offline_;
  long timeoutMs_;
  CURLM* multi_ = nullptr;
  std::map<CURL*, Request> requests_;
  std::vector<Failed> failed_;
};

}  // namespace

std::unique_ptr<Http> newCurlHttp(bool offline, long timeoutMs) {
  return std::make_unique<CurlHttp>(offline, timeoutMs);
}

}  // namespace platform
