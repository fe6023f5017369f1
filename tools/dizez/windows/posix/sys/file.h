// <sys/file.h> for the Windows build of the tool: the one question it asks
// with flock, whether a writer holds a file (LOCK_SH | LOCK_NB), answered by
// the desktop's share modes: a writer holds it while it has it open for
// writing, when a reader that will not share writing cannot open it
// (posix_notify.cpp).
#pragma once

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

// 0 when the lock could be had; -1 with errno EWOULDBLOCK while a writer
// holds the file. LOCK_UN does nothing.
int flock(int fd, int operation);
