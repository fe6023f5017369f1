// A private X server for programs that show the window face: Xvfb on a
// free display, and running a program for its output. Shared by the face's
// tests and its benchmark.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace private_display {

struct Server {
  pid_t pid = 0;        // 0 when none started
  std::string display;  // ":N"
  std::string why;      // why none started
};

// Starts Xvfb (1024x768, 24 bits, no TCP, kept alive between clients) on a
// display that it picks free itself. Stop ends it.
Server Start();
void Stop(Server& server);

// Runs argv (searched in PATH) with standard input from /dev/null; its
// standard output. *status: its exit status (127: it did not start, 128: a
// signal ended it).
std::string Output(const std::vector<std::string>& argv, int* status = nullptr);

}  // namespace private_display
