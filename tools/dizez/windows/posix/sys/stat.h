// <sys/stat.h> for the Windows build of the tool: the desktop's C library
// sees no symbolic links, so a name's own status is the status of what it
// names (posix/unistd.h's readlink answers that nothing is a link).
#pragma once
#include_next <sys/stat.h>

#ifndef S_ISLNK
#define S_ISLNK(mode) 0
#endif
inline int lstat(const char* path, struct stat* status) {
  return stat(path, status);
}
