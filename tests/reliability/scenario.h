// What the reliability scenarios share: writer processes started together,
// and a log read back through the log reader with every entry checked
// against what its writer wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "dizez/logreader.h"
#include "writer_host.h"

namespace reliability {

// Writer processes that begin appending together, when Go is called.
class WriterGroup {
 public:
  WriterGroup();
  ~WriterGroup();  // kills and reaps what is still running
  // Starts writer w appending entries entries to log, pausing pause
  // microseconds after each; it waits for Go (or, once Go was called,
  // begins at once). -1 when it cannot be started.
  pid_t Start(const std::string& log, int format, int writer, int entries, const EntryShape& shape,
              unsigned pause = 0);
  void Go();
  // Waits for a writer of the group to end (for none to have ended when
  // block is false): its pid and status, or -1.
  pid_t WaitAny(int* status, bool block);
  // Waits for every writer still running; true when each exited cleanly.
  bool ReapAll();
  // Kills the writer with SIGKILL and waits for it; its status.
  int Kill(pid_t pid);
  const std::vector<pid_t>& Running() const { return running_; }

 private:
  void Forget(pid_t pid);
  int start_[2] = {-1, -1};
  std::vector<pid_t> running_;
};

// A log read back: its entries and the problems the reader reported.
struct ReadBack {
  std::string bytes;
  std::vector<dizez::logs::Entry> entries;
  std::vector<dizez::logs::Problem> problems;
};
ReadBack ReadLog(const std::string& path);

// The entries of one writer as found, in file order: k of each.
using Found = std::map<int, std::vector<int>>;
// Checks every entry of back against its writer's (shape) and adds it to
// found; a failure names the first entry that is not one of theirs.
::testing::AssertionResult CheckEntries(const ReadBack& back, const EntryShape& shape,
                                        Found* found);
// Each writer's entries run 1, 2, 3 ... with none missing or repeated.
::testing::AssertionResult InOrderWithoutGaps(const Found& found);
// Where the first NUL byte is, or npos.
size_t FirstNul(const std::string& bytes);

}  // namespace reliability
