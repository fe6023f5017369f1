// One writer process of the reliability scenarios: waits until its start
// pipe is closed (so that writers begin together; - for no pipe), then
// appends its entries to the log, each through a log-only pass, pausing
// PAUSE_US microseconds after each (none by default).
// Usage: reliability_writer LOG FORMAT WRITER ENTRIES LARGE_EVERY LARGE_BYTES START_FD|- [PAUSE_US]
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vbhost/testing.h"
#include "writer_host.h"

int main(int argc, char** argv) {
  constexpr int kArguments = 8;
  if (argc != kArguments && argc != kArguments + 1) {
    std::fprintf(stderr,
                 "usage: reliability_writer LOG FORMAT WRITER ENTRIES LARGE_EVERY LARGE_BYTES "
                 "START_FD|- [PAUSE_US]\n");
    return 2;
  }
  const int format = std::atoi(argv[2]);
  const int writer = std::atoi(argv[3]);
  const int entries = std::atoi(argv[4]);
  const reliability::EntryShape shape{std::strtoul(argv[5], nullptr, 10),
                                      std::strtoul(argv[6], nullptr, 10)};
  const rlimit limit{reliability::kLargestFile, reliability::kLargestFile};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  reliability::WriterHost host(argv[1], format);
  if (std::string(argv[7]) != "-") {
    const int start = std::atoi(argv[7]);
    char byte = 0;
    while (::read(start, &byte, 1) > 0) {
    }
    ::close(start);
  }
  const useconds_t pause = argc > kArguments ? std::strtoul(argv[kArguments], nullptr, 10) : 0;
  for (int k = 1; k <= entries; ++k) {
    host.Append(writer, k, shape);
    if (pause != 0) ::usleep(pause);
  }
  return dizez::diag::Faults() == 0 ? 0 : 3;
}
