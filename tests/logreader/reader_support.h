// What the reader's tests share: a control that writes real entries to a log
// in the test's directory, and the log read back in pieces of a chosen size.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dizez/logreader.h"
#include "support/fixture.h"
#include "support/log_roundtrip.h"

namespace reader_test {

using dizez::logs::Entry;
using dizez::logs::LogFormat;
using dizez::logs::Problem;
using dizez_test::roundtrip::EveryFormat;

// What the application sets for one error; the pass does the rest.
struct ErrorDescription {
  int16_t number = 1042;
  int16_t levelOverride = 30;  // ErrorLevelOVD; 0 leaves the level to the pass (40)
  std::string userId = "JSMITH";
  std::string module = "frmOrder";
  std::string procedure = "cmdSave_Click";
  int32_t line = 220;
  std::string message = "Order record is locked by another user.";
  std::string logText = "Order 55812, customer 0093";
  std::array<std::string, 5> titles = {"Customer", "", "", "", ""};  // "" keeps the default
  std::array<std::string, 5> fields = {"Acme Hardware", "", "", "", ""};
  int answer = 4;        // the box's answer (Retry); 0 when none is scripted
  bool logOnly = false;  // a LogOnly pass in place of setting ErrorNumber
};

// What the control held when it logged, as the writer saw it.
struct Written {
  ErrorDescription described;
  std::string exeName;
  std::string message;  // ErrorMessage
  int16_t level = 0;
  int16_t number = 0;
  int response = 0;  // ErrorBoxResponse
};

struct ReadBack {
  std::vector<Entry> entries;
  std::vector<Problem> problems;
};

// Reads bytes through a parser fed pieces of at most piece bytes.
ReadBack ReadBytes(const std::string& bytes, size_t piece = 1 << 20);

class ReaderTest : public dizez_test::ControlTest {
 protected:
  // Runs one pass that logs to the file of this format; returns what the
  // control held.
  Written Log(LogFormat format, const ErrorDescription& described);
  std::string LogPath(LogFormat format) const;
  std::string LogBytes(LogFormat format) const;
};

}  // namespace reader_test
