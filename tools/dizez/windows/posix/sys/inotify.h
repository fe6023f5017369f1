// <sys/inotify.h> for the Windows build of the tool, over the desktop's
// directory change notifications (FindFirstChangeNotification): a change is
// signalled to poll, and reading the descriptor gives no events, only the
// end (posix_notify.cpp). A write, a new, renamed or removed file and a
// change of attributes in the directory are what signals.
#pragma once

#define IN_CLOEXEC 0x80000
#define IN_NONBLOCK 0x800
#define IN_MODIFY 0x2
#define IN_ATTRIB 0x4
#define IN_CLOSE_WRITE 0x8
#define IN_MOVED_FROM 0x40
#define IN_MOVED_TO 0x80
#define IN_CREATE 0x100
#define IN_DELETE 0x200

int inotify_init1(int flags);
int inotify_add_watch(int fd, const char* directory, unsigned mask);
