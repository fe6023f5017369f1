/*
 * Makes one file system object of the kind asked for in a scratch directory, and throws when it
 * cannot, so that no test runs against a path that is not odd after all. The constructor does this
 * in one switch, and LabelOf words the kind for the error. The destructor closes the socket, if
 * there is one, and leaves the directory's contents alone.
 */
#include "support/odd_paths.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace dizez_test {

const char* LabelOf(OddKind kind) {
  switch (kind) {
    case OddKind::DanglingLink:
      return "a link to a missing file";
    case OddKind::LinkLoop:
      return "a loop of links";
    case OddKind::Fifo:
      return "a FIFO";
    case OddKind::Socket:
      return "a socket";
    case OddKind::Device:
      return "a device";
    case OddKind::UnderAFile:
      return "a path under a file";
    case OddKind::Directory:
      return "a directory";
  }
  return "?";
}

OddPath::OddPath(const TempDir& dir, OddKind kind)
    : path_(dir.Path("odd")), target_(dir.Path("target.log")) {
  bool made = false;
  switch (kind) {
    case OddKind::DanglingLink:
      // A relative target is looked up beside the link, so this names target_, which is not
      // created.
      made = ::symlink("target.log", path_.c_str()) == 0;
      break;
    case OddKind::LinkLoop:
      // The link names itself, so following it never ends at a file.
      made = ::symlink("odd", path_.c_str()) == 0;
      break;
    case OddKind::Fifo:
      made = ::mkfifo(path_.c_str(), 0666) == 0;
      break;
    case OddKind::Socket: {
      socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
      // snprintf cuts a path that is too long; the size check turns that into a failure instead of
      // binding the shortened name.
      made = socket_ >= 0 && path_.size() < sizeof address.sun_path &&
             ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      break;
    }
    case OddKind::Device:
      for (const char* device : {"/dev/null", "/dev/zero", "/dev/full"}) {
        struct stat info {};
        if (::stat(device, &info) == 0 && S_ISCHR(info.st_mode)) {
          made = ::symlink(device, path_.c_str()) == 0;
          break;
        }
      }
      break;
    case OddKind::UnderAFile:
      WriteFile(path_, "a file");
      path_ += "/log.txt";
      made = true;
      break;
    case OddKind::Directory:
      made = ::mkdir(path_.c_str(), 0755) == 0;
      break;
  }
  if (!made) {
    // The destructor does not run when a constructor throws.
    if (socket_ >= 0) ::close(socket_);
    throw std::runtime_error(std::string("cannot make ") + LabelOf(kind) + " at " + path_);
  }
}

OddPath::~OddPath() {
  if (socket_ >= 0) ::close(socket_);
}

}  // namespace dizez_test
