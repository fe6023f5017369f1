// Paths that name no regular file, made in a scratch directory: what a log
// or table name may be set to by mistake or by someone who wants the
// program to hang. Needs nothing of the system under test.
#pragma once

#include <string>

#include "support/scratch.h"

namespace dizez_test {

enum class OddKind { DanglingLink, LinkLoop, Fifo, Socket, Device, UnderAFile, Directory };

// Every kind, for tables of cases.
inline constexpr OddKind kEveryOddKind[] = {
    OddKind::DanglingLink, OddKind::LinkLoop,   OddKind::Fifo,     OddKind::Socket,
    OddKind::Device,       OddKind::UnderAFile, OddKind::Directory};

// "a link to a missing file", "a FIFO", ...
const char* LabelOf(OddKind kind);

// One odd path in dir, named "odd" (for a path under a file, "odd/log.txt"
// with "odd" a file). A dangling link names "target.log" beside it; a device
// is a link to a character device; a socket is bound and kept until the
// path is destroyed.
class OddPath {
 public:
  OddPath(const TempDir& dir, OddKind kind);
  ~OddPath();
  OddPath(const OddPath&) = delete;
  OddPath& operator=(const OddPath&) = delete;
  const std::string& Path() const { return path_; }
  // The file a dangling link names (a creation through it makes this file).
  const std::string& Target() const { return target_; }

 private:
  std::string path_;
  std::string target_;
  int socket_ = -1;
};

}  // namespace dizez_test
