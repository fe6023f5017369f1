// <signal.h> for the Windows build of the tool: sigaction over the C
// library's signal(), which the desktop's console calls for Ctrl-C (SIGINT)
// and Ctrl-Break (posix_signal.cpp). Reads are not restarted either way.
#pragma once
#include_next <signal.h>
#include <sys/types.h>

struct sigaction {
  void (*sa_handler)(int);
  _sigset_t sa_mask;
  int sa_flags;
};
inline int sigemptyset(_sigset_t* set) {
  *set = 0;
  return 0;
}
int sigaction(int signal, const struct sigaction* action, struct sigaction* former);
