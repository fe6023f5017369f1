// The followed log on Linux: open(2) (a rename or removal never waits for
// a reader) and the device and inode.
#include "followed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dizez::tool {
namespace {

FileIdentity IdentityOfStatus(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

int OpenFollowed(const char* name) {
  return ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

long ReadFollowed(int fd, void* buffer, size_t size) {
  return static_cast<long>(::read(fd, buffer, size));
}

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return IdentityOfStatus(st);
}

std::optional<FileIdentity> IdentityOfName(const char* name) {
  struct stat st {};
  if (::stat(name, &st) != 0) return std::nullopt;
  return IdentityOfStatus(st);
}

}  // namespace dizez::tool
