// HTTP in the browser through emscripten's fetch: the request runs in the browser while the game goes on; the
// browser reports the end between frames and poll() hands the reply to its callback on the event thread.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "platform/web.h"

namespace platform {

namespace {

class FetchHttp : public Http {
 public:
  FetchHttp(bool offline, long timeoutMs) : offline_(offline), timeoutMs_(timeoutMs) {}
  // Closing a running fetch can report its end to onEnd. With userData cleared first, onEnd skips
  // finish(), which would erase from requests_ while this loop is still walking it.
  ~FetchHttp() override {
    for (auto& [fetch, request] : requests_) {
      fetch->userData = nullptr;
      emscripten_fetch_close(fetch);
    }
  }

  void get(const std::string& url, std::function<void(const HttpReply&)> done) override {
    start(url, "", std::move(done));
  }

  void download(const std::string& url, const std::string& filePath,
                std::function<void(const HttpReply&)> done) override {
    start(url, filePath, std::move(done));
  }

  bool networkAvailable() const override {
    return !offline_ && EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) == 1;
  }

  // A request counts until poll() takes its reply, so one that has ended but still waits for its
  // callback is included.
  size_t inFlight() const override { return requests_.size() + finished_.size(); }

  void poll() override {
    // Callbacks may ask for more: take the finished ones first.
    auto finished = std::move(finished_);
    // A moved-from deque has no guaranteed content, so it is emptied explicitly. A reply that a
    // callback adds during the loop below lands in finished_ and waits for the next poll().
    finished_.clear();
    for (auto& f : finished)
      if (f.done) f.done(f.reply);
  }

 private:
  struct Request {
    std::string filePath;
    std::function<void(const HttpReply&)> done;
  };
  struct Finished {
    HttpReply reply;
    std::function<void(const HttpReply&)> done;
  };

  void start(const std::string& url, const std::string& filePath, std::function<void(const HttpReply&)> done) {
    // Failures known at once are queued like real replies, so done runs from poll() and not inside
    // the caller's own get() or download().
    if (offline_) {
      HttpReply r;
      r.error = "no network";
      finished_.push_back({r, std::move(done)});
      return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(timeoutMs_);
    // Success and error share one handler; finish() tells them apart by the status.
    attr.onsuccess = &FetchHttp::onEnd;
    attr.onerror = &FetchHttp::onEnd;
    attr.userData = this;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (!fetch) {
      HttpReply r;
      r.error = "the browser refused the request";
      finished_.push_back({r, std::move(done)});
      return;
    }
    requests_[fetch] = {filePath, std::move(done)};
  }

  static void onEnd(emscripten_fetch_t* fetch) {
    auto* self = static_cast<FetchHttp*>(fetch->userData);
    if (self) self->finish(fetch);
    // The close releases the fetch and its data, so finish() must have copied the body and the
    // status before this.
    emscripten_fetch_close(fetch);
  }

  void finish(emscripten_fetch_t* fetch) {
    auto it = requests_.find(fetch);
    if (it == requests_.end()) return;
    Request request = std::move(it->second);
    requests_.erase(it);
    HttpReply reply;
    // A status of 0 is a request that got no reply at all (refused, cut off, or stopped by the browser).
    if (fetch->status != 0) {
      // ok means that a reply arrived, not that the server agreed: a 404 gives ok = true with
      // status 404.
      reply.ok = true;
      reply.status = fetch->status;
      if (fetch->data && fetch->numBytes > 0) reply.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    } else {
      reply.error = fetch->statusText[0] ? fetch->statusText : "no reply";
    }
    if (!request.filePath.empty() && reply.ok) {
      // Just a 200 is written to the file. A download answered with 404 leaves the file as it was
      // and still reports ok with its status.
      if (reply.status == 200 && !writeWhole(request.filePath, reply.body)) {
        reply.ok = false;
        reply.error = "cannot write " + request.filePath;
      }
      reply.body.clear();  // a download reports the reply without its body
    }
    finished_.push_back({std::move(reply), std::move(request.done)});
  }

  // Writes beside the target and renames at the end, so a failed write does not leave half a file
  // under the real name. An empty body gives an empty file and counts as success.
  static bool writeWhole(const std::string& path, const std::string& body) {
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // fclose comes first in the test, so the file is closed even after a short write. Its result
    // matters too, because buffered bytes may fail only when flushed.
    if (std::fclose(f) != 0 || !ok || std::rename(part.c_str(), path.c_str()) != 0) {
      std::remove(part.c_str());
      return false;
    }
    return true;
  }

  bool offline_;
  long timeoutMs_;
  std::map<emscripten_fetch_t*, Request> requests_;
  std::deque<Finished> finished_;
};

}  // namespace

std::unique_ptr<Http> newFetchHttp(bool offline, long timeoutMs) {
  return std::make_unique<FetchHttp>(offline, timeoutMs);
}

}  // namespace platform

#endif
