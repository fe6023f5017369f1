// Whole-file reads and atomic writes (temporary file, fsync, rename).
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "move_into_place.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr size_t kReadChunk = size_t{64} * 1024;
constexpr mode_t kNewFileMode = 0666;
// Links followed in a row at most, as the system follows them (Linux: 40).
constexpr int kMostLinks = 40;

std::string Reason(int error) {
  return std::strerror(error);
}

// Retries on EINTR; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The permissions a new file gets under the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

// The path that a chain of links starting at path ends in, where that end
// does not exist (a dangling link): the file to create. Throws through fail
// with ELOOP for a loop or a chain too long, or the error that reading a
// link gave.
template <typename Fail>
std::string DanglingEnd(const std::string& path, const Fail& fail) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT) return at;
      fail(errno);
    }
    if (!S_ISLNK(info.st_mode)) return at;
    if (hops == kMostLinks) fail(ELOOP);
    std::vector<char> text(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 1);
    const ssize_t length = ::readlink(at.c_str(), text.data(), text.size());
    if (length < 0) fail(errno);
    if (static_cast<size_t>(length) >= text.size()) fail(ELOOP);  // changed meanwhile
    const std::string named(text.data(), static_cast<size_t>(length));
    const size_t slash = at.rfind('/');
    at = named.front() == '/' || slash == std::string::npos ? named
                                                             : at.substr(0, slash + 1) + named;
  }
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  return ReadFileUpTo(path, SIZE_MAX - 1);
}

std::string ReadFileUpTo(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure("cannot read " + Shortened(path) + ": " + Reason(errno));
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw Failure("cannot read " + Shortened(path) + ": " + Reason(EISDIR));
  }
  std::string bytes;
  std::vector<char> chunk(kReadChunk);
  while (bytes.size() <= limit) {
    const size_t wanted = std::min(chunk.size(), limit + 1 - bytes.size());
    const ssize_t got = ::read(fd, chunk.data(), wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw Failure("cannot read " + Shortened(path) + ": " + Reason(error));
    }
    if (got == 0) break;
    bytes.append(chunk.data(), static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const auto fail = [&](int error) {
    throw Failure("cannot write " + Shortened(path) + ": " + Reason(error));
  };
  // What is there already: a link is followed, so that the file it names is
  // replaced and the link stays; a regular file keeps its permissions; a
  // device, a pipe or a socket (-o /dev/null, -o /dev/stdout) is written to
  // as it is, never replaced by a file.
  std::string target = path;
  mode_t mode = NewFileMode();
  struct stat info {};
  struct stat entry {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    // A link whose file is missing: that file is created, the link stays;
    // a loop of links is refused. Before, the link itself was replaced.
    if (::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
      if (error == ELOOP) fail(ELOOP);
      target = DanglingEnd(path, fail);
    }
  } else {
    if (S_ISDIR(info.st_mode)) fail(EISDIR);
    if (!S_ISREG(info.st_mode)) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) fail(errno);
      if (!WriteAll(fd, bytes.data(), bytes.size())) {
        const int error = errno;
        ::close(fd);
        fail(error);
      }
      if (::close(fd) != 0) fail(errno);
      return;
    }
    mode = info.st_mode & 07777;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved != nullptr) {
      target = resolved;
      std::free(resolved);
    }
  }
  std::string temporary = target + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) fail(errno);
  temporary = name.data();
  const auto failRemoving = [&](int error) {
    ::unlink(temporary.c_str());
    fail(error);
  };
  // mkostemp makes the file 0600; a table or a form is an ordinary file.
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    failRemoving(error);
  }
  if (::close(fd) != 0) failRemoving(errno);
  if (!MoveIntoPlace(temporary, target)) failRemoving(errno);
}

}  // namespace dizez::tool
