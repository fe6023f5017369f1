// <poll.h> for the Windows build of the tool: a wait on the change
// notifications of sys/inotify.h, or for the time alone (posix_notify.cpp).
#pragma once

#define POLLIN 1

struct pollfd {
  int fd;
  short events;
  short revents;
};
typedef unsigned long nfds_t;

// Waits up to TIMEOUT milliseconds for a change that one of FDS (each an
// inotify_init1 descriptor) watches; 1 when one came, else 0.
int poll(struct pollfd* fds, nfds_t count, int timeout);
