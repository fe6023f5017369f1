// ioctl(TIOCGWINSZ) answered by the desktop's console (posix/sys/ioctl.h).
#include <sys/ioctl.h>

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdarg>

// Finds the console behind FD, asks for its visible window and fills the caller's winsize; any
// other request is refused before the argument list is read.
int ioctl(int fd, unsigned long request, ...) {
  if (request != TIOCGWINSZ) {
    errno = EINVAL;
    return -1;
  }
  va_list arguments;
  va_start(arguments, request);
  winsize* size = va_arg(arguments, winsize*);
  va_end(arguments);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &info)) {
    errno = ENOTTY;
    return -1;
  }
  // The window's edges are inclusive: Left 0 and Right 119 make 120 columns.
  size->ws_col = static_cast<unsigned short>(info.srWindow.Right - info.srWindow.Left + 1);
  size->ws_row = static_cast<unsigned short>(info.srWindow.Bottom - info.srWindow.Top + 1);
  size->ws_xpixel = 0;
  size->ws_ypixel = 0;
  return 0;
}
