// <sys/ioctl.h> for the Windows build of the tool: the one request it makes,
// a terminal's size, answered by the console (posix_terminal.cpp).
#pragma once

struct winsize {
  unsigned short ws_row;
  unsigned short ws_col;
  unsigned short ws_xpixel;
  unsigned short ws_ypixel;
};
#define TIOCGWINSZ 0x5413

// TIOCGWINSZ only: fills the winsize that follows from the console behind
// FD; -1 (errno ENOTTY) when FD is no console.
int ioctl(int fd, unsigned long request, ...);
