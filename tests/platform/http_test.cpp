// Real HTTP on loopback: replies reach their callbacks on the event thread, at a poll, never inside the call.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace {

// Polls until the request settles or a few seconds pass.
void pollUntil(platform::Http& http, const bool& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < until) {
    http.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

TEST(Http, GetDeliversTheReplyAtAPoll) {
  httplib::Server server;
  server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("hi " + req.get_param_value("q"), "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  auto http = platform::newCurlHttp(false);
  bool done = false;
  platform::HttpReply got;
  http->get("http://127.0.0.1:" + std::to_string(port) + "/hello?q=there", [&](const platform::HttpReply& r) {
    got = r;
    done = true;
  });
  EXPECT_FALSE(done);
  pollUntil(*http, done);
  http.reset();  // closes the kept-alive connection, so the server stops at once
  server.stop();
  serving.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "hi there");
}

TEST(Http, FailuresAreRepliesToo) {
  struct Case {
    bool offline;
    std::string url;
  } cases[] = {{true, "http://127.0.0.1:9/"}, {false, "http://127.0.0.1:9/"}};  // no network; nobody listening
  for (const auto& c : cases) {
    auto http = platform::newCurlHttp(c.offline);
    EXPECT_EQ(http->networkAvailable(), !c.offline);
    bool done = false;
    platform::HttpReply got;
    http->get(c.url, [&](const platform::HttpReply& r) {
      got = r;
      done = true;
    });
    EXPECT_FALSE(done) << "never inside the asking call";
    pollUntil(*http, done);
    ASSERT_TRUE(done);
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.error.empty());
  }
}
