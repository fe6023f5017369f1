// <unistd.h> for the Windows build of the tool: the few calls the tool makes
// that the desktop's C library lacks, over the desktop's own services
// (posix_files.cpp).
#pragma once
#include_next <unistd.h>

#include <sys/stat.h>
#include <sys/types.h>

// Writes the file's buffers to the disk (FlushFileBuffers).
int fsync(int fd);
// Gives an open file the permissions of MODE: on this desktop, read-only
// when MODE has no write permission for its owner.
int fchmod(int fd, mode_t mode);
// Creates and opens a new file named after TEMPLATE, whose last six
// characters ("XXXXXX") are replaced; FLAGS as open's (O_CLOEXEC).
int mkostemp(char* name_template, int flags);
// The absolute path of PATH, in a buffer from malloc when RESOLVED is null.
char* realpath(const char* path, char* resolved);
// Reads at OFFSET: the desktop moves the file's position to the end of
// what was read, which no caller here relies on either way.
ssize_t pread(int fd, void* buffer, size_t size, off_t offset);
// No name is a symbolic link to the desktop's C library: -1, errno EINVAL.
ssize_t readlink(const char* path, char* buffer, size_t size);
