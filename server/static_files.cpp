#include "server/static_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "server/front.h"

namespace lumora::server {

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The path's parts below the folder, or false when one of them could leave it or is hidden (".", "..",
// ".git", a NUL or a backslash anywhere).
bool safeParts(const std::string& path, std::string& relative) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
    return false;
  relative.clear();
  std::istringstream in(path.substr(1));
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty()) continue;
    if (part[0] == '.') return false;
    relative += (relative.empty() ? "" : "/") + part;
  }
  if (relative.empty() || endsWith(path, "/")) relative += (relative.empty() ? "" : "/") + std::string("index.html");
  return true;
}

bool readWhole(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

}  // namespace

std::string contentTypeFor(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".webmanifest", "application/manifest+json"},
      {".json", "application/json"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [ending, type] : kTypes)
    if (endsWith(name, ending)) return type;
  return "application/octet-stream";
}

void serveStaticFile(const std::string& root, const httplib::Request& req, httplib::Response& res) {
  res.status = 404;
  std::string relative;
  if (!safeParts(req.path, relative)) return;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return;
  // The file as it really is, links followed: it must still be inside the folder.
  const fs::path file = fs::canonical(base / relative, ec);
  if (ec || !fs::is_regular_file(file, ec)) return;
  const auto [inside, rest] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (inside != base.end()) return;

  const auto size = fs::file_size(file, ec);
  const auto written = fs::last_write_time(file, ec).time_since_epoch().count();
  if (ec) return;
  std::ostringstream tag;
  tag << '"' << std::hex << size << '-' << written << '"';
  // The names do not change from build to build: the browser keeps its copy and asks each time whether it is
  // still current, which costs a 304 and no body.
  res.set_header("Cache-Control", "no-cache");
  res.set_header("ETag", tag.str());
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Vary", "Accept-Encoding");
  if (req.get_header_value("If-None-Match") == tag.str()) {
    res.status = 304;
    return;
  }
  // A gzip copy beside the file (made by the build) goes to a browser that takes gzip.
  std::string body;
  const fs::path gz = fs::path(file.string() + ".gz");
  const bool gzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos &&
                    fs::is_regular_file(gz, ec) && fs::last_write_time(gz, ec) >= fs::last_write_time(file, ec);
  if (gzip && readWhole(gz, body)) {
    res.set_header("Content-Encoding", "gzip");
  } else if (!readWhole(file, body)) {
    return;
  }
  res.status = 200;
  res.set_content(std::move(body), contentTypeFor(file.filename().string()).c_str());
}

void addStaticRoute(Front& front, const std::string& root) {
  front.get("/.*", [root](const httplib::Request& req, httplib::Response& res) { serveStaticFile(root, req, res); });
}

}  // namespace lumora::server
