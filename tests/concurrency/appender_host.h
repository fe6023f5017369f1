// One host task with the control placed and configured to append log-only
// entries to a shared log: the same in the appender processes and in the
// test that works out what each of their entries must read.
#pragma once

#include <memory>
#include <string>

#include "dizez/host.h"
#include "support/harness.h"

namespace concurrency_test {

// The bytes of the user log field that make each entry long enough to be
// torn apart if writers were not kept from each other.
constexpr size_t kFillerBytes = 1500;

class AppenderHost {
 public:
  // format: 0 text, 1 comma-delimited.
  AppenderHost(const std::string& logPath, int format);
  ~AppenderHost();
  // Runs one log-only pass that appends entry k of writer w.
  void Append(int writer, int k);
  // Live faults the host caught in this process.
  static size_t Faults();

 private:
  dizez_test::HostTask task_;
  dizez::Control* ctl_;
};

}  // namespace concurrency_test
