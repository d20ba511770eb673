// The browser version served as static files beside the game's scripts: types, caching, gzip, and never a path
// outside the folder.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "server/http.h"
#include "server/sqlite_store.h"
#include "server/static_files.h"

using namespace lumora::server;
namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, and an existing file is replaced. The stream is a
// temporary, so the file is flushed and closed when the call returns and the server can read it at
// once.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every test gets its own folder, database and running server, and talks to it over a real
// connection on the loopback address.
class StaticFiles : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of each other's folders. site is
  // built from dir, so dir has to be declared first.
  fs::path dir = fs::temp_directory_path() / ("lumora-static-" + std::to_string(getpid()));
  fs::path site = dir / "site";
  Settings settings;
  ServerLog log;
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<GameServer> server;
  std::thread serving;
  int port = 0;

  void SetUp() override {
    fs::remove_all(dir);
    write(site / "index.html", "<!doctype html>page");
    // The explicit length is needed because the text begins with a NUL; without it the string
    // would be empty.
    write(site / "lumora.wasm", std::string("\0asm", 4));
    write(site / "assets-core.data", "packed");
    write(site / "manifest.webmanifest", "{}");
    write(site / "icons" / "index.html", "icons page");
    write(site / ".hidden", "no");
    write(dir / "secret.txt", "outside");
    // The link's name lies inside the folder and only its target outside, so a check of the path's
    // text alone would let it through.
    fs::create_symlink(dir / "secret.txt", site / "link.txt");
    // Port 0 lets the system pick a free port, which bind() returns.
    settings.port = 0;
    settings.requestsPerMinute = 0;
    settings.webRoot = site.string();
    log.setQuiet(true);
    store = std::make_unique<SqliteStore>((dir / "lumora.sqlite3").string(), 2, 100);
    server = std::make_unique<GameServer>(settings, *store, log);
    port = server->bind();
    // On failure SetUp ends before the thread starts. TearDown still runs, which is why it tests
    // server and joinable().
    ASSERT_GT(port, 0);
    serving = std::thread([this] { server->serve(); });
  }
  void TearDown() override {
    // stop() makes serve() return; without it join() would wait forever. The server works on the
    // store, so it goes first, and the folder goes last, once the database is closed.
    if (server) server->stop();
    if (serving.joinable()) serving.join();
    server.reset();
    store.reset();
    fs::remove_all(dir);
  }
  httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_url_encode(false);  // the path goes on the wire as written here
    // The test's .gz file holds plain text, not gzip data, so the client must hand the body over
    // untouched.
    client.set_decompress(false);
    return client.Get(path.c_str(), headers);
  }
};

TEST_F(StaticFiles, ServesTheFilesOfTheFolderWithTheirTypes) {
  struct Case {
    const char* path;
    const char* type;
    const char* body;
  } cases[] = {
      {"/", "text/html; charset=utf-8", "<!doctype html>page"},
      {"/index.html", "text/html; charset=utf-8", "<!doctype html>page"},
      {"/assets-core.data", "application/octet-stream", "packed"},
      {"/manifest.webmanifest", "application/manifest+json", "{}"},
      {"/icons/", "text/html; charset=utf-8", "icons page"},
      {"/%69ndex.html", "text/html; charset=utf-8", "<!doctype html>page"},
  };
  // A path that ends in a slash gives the index.html of that folder, and %69 is the letter i, so
  // the name is decoded before the file is looked up.
  for (const auto& c : cases) {
    auto res = get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 200) << c.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
    EXPECT_EQ(res->body, c.body) << c.path;
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache") << c.path;
  }
  auto wasm = get("/lumora.wasm");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
  // The body begins with a NUL, which the const char* of the table cannot carry, so its size is
  // compared instead.
  EXPECT_EQ(wasm->body.size(), 4u);
}

TEST_F(StaticFiles, NeverServesAPathOutsideTheFolderOrAHiddenName) {
  // %2e, %2F and %5c stand for dot, slash and backslash. All cases answer 404, so the reply does
  // not tell a forbidden name from a missing one; a folder without its closing slash counts as
  // missing too.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/icons/../../secret.txt", "/%2E%2E%2Fsecret.txt",
                           "/..%5csecret.txt", "/.hidden", "/link.txt", "/icons", "/missing.js", "/index.html%00.png"}) {
    auto res = get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
  }
}

TEST_F(StaticFiles, TheGamesScriptsKeepTheirPaths) {
  auto res = get("/accessTriviaLumora/returnIPandLocation.php");
  ASSERT_TRUE(res);
  // The script's own answer (a request without its fields is refused by it), not the folder's.
  EXPECT_NE(res->status, 404);
  EXPECT_NE(res->body, "<!doctype html>page");
  // Files of the folder carry an ETag, so an empty one shows that the folder did not answer.
  EXPECT_EQ(res->get_header_value("ETag"), "");
}

TEST_F(StaticFiles, ACurrentCopyCostsA304AndGzipGoesToWhoTakesIt) {
  auto first = get("/index.html");
  ASSERT_TRUE(first);
  const std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  auto again = get("/index.html", {{"If-None-Match", tag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());

  // Written while the server runs: the compressed neighbour is found without a restart, and only
  // for a request that accepts gzip.
  write(site / "index.html.gz", "zipped");
  auto zipped = get("/index.html", {{"Accept-Encoding", "gzip, deflate"}});
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(zipped->body, "zipped");
  auto plain = get("/index.html");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(plain->body, "<!doctype html>page");
}

}  // namespace
