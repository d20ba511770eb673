/*
 * Reads, replaces, renames and removes files in two folders, resources and documents. path() joins
 * a folder and a name for each of these methods. A write goes to a temporary beside the target, is
 * flushed and then renamed over it, so a reader never finds half a file. Changes that succeed end
 * in changed(), which runs the documents hook before the method returns.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace platform {

namespace fs = std::filesystem;

Files::Files(std::string resourceDir, std::string documentsDir)
    : resources_(std::move(resourceDir)), documents_(std::move(documentsDir)) {
  std::error_code ec;
  fs::create_directories(documents_, ec);
}

std::string Files::path(Dir d, const std::string& name) const { return dir(d) + "/" + name; }

std::optional<std::string> Files::read(Dir d, const std::string& name) const {
  std::ifstream in(path(d, name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file gives an empty string, not nullopt: inserting nothing marks only ss as failed,
  // and in is what gets checked.
  if (in.bad()) return std::nullopt;
  return ss.str();
}

bool Files::exists(Dir d, const std::string& name) const {
  std::ifstream in(path(d, name), std::ios::binary);
  return static_cast<bool>(in);
}

bool Files::writeAtomic(Dir d, const std::string& name, const std::string& contents) {
  const std::string target = path(d, name);
  const std::string temp = target + ".tmp";
  lastError_.clear();
  auto fail = [&] {
    lastError_ = std::strerror(errno);
    return false;
  };
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail();
  auto crash = [&](int step) {
    if (crashAfter_ != step) return false;
    ::close(fd);
    return true;
  };
  if (crash(1)) return false;
  size_t written = 0;
  // Five bytes go out as 2 and then 3, and a short write just loops again. With 0 or 1 byte half
  // is 0, so step 2 never stops the write.
  const size_t half = contents.size() / 2;
  while (written < contents.size()) {
    // Write in two halves so that a crash between them can be simulated.
    const size_t end = written < half ? half : contents.size();
    const ssize_t n = ::write(fd, contents.data() + written, end - written);
    if (n < 0) {
      // Keeps the text of errno before close and unlink can overwrite it.
      fail();
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
    if (written == half && half > 0 && crash(2)) return false;
  }
  if (crash(3)) return false;
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    fail();
    ::unlink(temp.c_str());
    return false;
  }
  // The file is already closed here, so crash(), which closes it, cannot be used.
  if (crashAfter_ == 4) return false;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    fail();
    ::unlink(temp.c_str());
    return false;
  }
  if (crashAfter_ == 5) return false;
  // Make the rename itself durable.
  const int dirFd = ::open(dir(d).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return changed(d, true);
}

bool Files::rename(Dir d, const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(path(d, from), path(d, to), ec);
  return changed(d, !ec);
}

bool Files::remove(Dir d, const std::string& name) {
  std::error_code ec;
  // A missing file gives false without an error, so the hook does not run.
  return changed(d, fs::remove(path(d, name), ec));
}

bool Files::changed(Dir d, bool ok) const {
  if (ok && d == Dir::Documents && documentsChanged_) documentsChanged_();
  return ok;
}

}  // namespace platform
