// What the fuzz targets share: one run-mode host task with the control
// placed, a scratch file to write each input to, and a check that stops the
// run (so that libFuzzer keeps the input) when two answers disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dizez/host.h"
#include "host/vbapi.h"
#include "support/harness.h"
#include "support/scratch.h"

namespace fuzz {

class Harness {
 public:
  static Harness& Get();
  dizez::Control& Ctl() { return task_.ctl(); }
  HCTL Hctl() const { return task_.hctl(); }
  // A file of the scratch directory, named once per process.
  const std::string& InputPath() const { return input_; }
  // Replaces the input file's bytes.
  void WriteInput(const uint8_t* data, size_t size) const;

 private:
  Harness();
  dizez_test::HostTask task_;  // a record pointer kept too long is caught
  std::string input_;
};

// Prints what disagreed and aborts, so that the fuzzer saves the input.
[[noreturn]] void Disagree(const char* what, long detail);
// Aborts when the host caught a fault of the control (a bad handle, ...).
void CheckHostQuiet();

}  // namespace fuzz
