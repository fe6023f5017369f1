// A log as `log follow` opens it, and how it and the import tell one file
// from another: an open that lets the log be renamed or removed meanwhile
// (the way a log is rotated), and an identity that two names of one file
// share and two files never do. Linux gives both by open(2) and the device and
// inode; a build for another desktop puts its own behind the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace dizez::tool {

struct FileIdentity {
  uint64_t device = 0;  // the file system (Linux's device, a volume's serial)
  uint64_t inode = 0;   // the file on it (Linux's inode, a file's index)
  bool operator==(const FileIdentity&) const = default;
};

// Opens name for reading, without waiting for a pipe's writer, and so that
// another program may write, rename or remove it while it is open: a
// descriptor, or -1 with errno set.
int OpenFollowed(const char* name);

// Reads what the file holds past the descriptor's position, up to size
// bytes: the count (0 at its end, which a later read may pass once the
// file has grown), or -1 with errno set.
long ReadFollowed(int fd, void* buffer, size_t size);

// The identity of an open file, or of what name leads to; nullopt when it
// cannot be found.
std::optional<FileIdentity> IdentityOf(int fd);
std::optional<FileIdentity> IdentityOfName(const char* name);

}  // namespace dizez::tool
