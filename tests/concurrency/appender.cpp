// One appender process: waits until its start pipe is closed, so that all
// appenders begin together, then appends its entries to the shared log.
// Usage: appender LOG FORMAT ENTRIES WRITER START_FD
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "appender_host.h"

int main(int argc, char** argv) {
  constexpr int kArguments = 6;
  if (argc != kArguments) {
    std::fprintf(stderr, "usage: appender LOG FORMAT ENTRIES WRITER START_FD\n");
    return 2;
  }
  const int format = std::atoi(argv[2]);
  const int entries = std::atoi(argv[3]);
  const int writer = std::atoi(argv[4]);
  const int start = std::atoi(argv[5]);
  concurrency_test::AppenderHost host(argv[1], format);
  char byte = 0;
  while (::read(start, &byte, 1) > 0) {
  }
  ::close(start);
  for (int k = 1; k <= entries; ++k) host.Append(writer, k);
  return concurrency_test::AppenderHost::Faults() == 0 ? 0 : 3;
}
