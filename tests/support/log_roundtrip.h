// The log round trip that the reader's property test and its fuzz target
// share: an error described with generated values (lines shaped like the
// entry's own frame lines, stars, CR LF, quotes, commas, Latin-1 bytes,
// every length edge of the text layout), logged by the control through the
// host between two plain entries, and read back field for field. Needs no
// test framework.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "dizez/host.h"
#include "dizez/logreader.h"

namespace dizez_test::roundtrip {

using dizez::logs::LogFormat;

// Every log format, from the table of formats (record/logformats.h): what
// the round trips, the damaged logs and the fuzz targets are tried in.
std::span<const LogFormat> EveryFormat();

// What the application sets for one error.
struct Values {
  int16_t number = 1042;
  int16_t levelOverride = 30;  // ErrorLevelOVD; 0 leaves the level to the pass
  int32_t line = 220;
  std::string userId = "JSMITH";
  std::string module = "frmOrder";
  std::string procedure = "cmdSave_Click";
  std::string message = "Order record is locked by another user.";
  std::string logText = "Order 55812, customer 0093";
  std::array<std::string, 5> titles = {"Customer", "", "", "", ""};  // "" keeps the default
  std::array<std::string, 5> fields = {"Acme Hardware", "", "", "", ""};
  int answer = 4;        // the box's scripted answer; 0 for none
  bool logOnly = false;  // a LogOnly pass in place of setting ErrorNumber
};

// What the control held when it logged.
struct Written {
  Values values;
  std::string exeName;
  std::string message;  // ErrorMessage, as the pass composed it
  int16_t number = 0;
  int16_t level = 0;
  int response = 0;  // ErrorBoxResponse
};

// Draws a number in [0, bound) (bound > 0): a generator's, or a fuzz input's.
using Draw = std::function<uint32_t(uint32_t bound)>;

// Values drawn field by field.
Values Generate(const Draw& draw);

// Logs values through ctl to path in format, with the answer scripted.
Written Write(dizez::Control& ctl, LogFormat format, const std::string& path,
              const Values& values);

// Checks the bytes of a log of three entries (a plain one, the generated
// one, a plain one) against what was written: "" when they read back as a
// round trip must, else what differs. Values whose bytes the log cannot
// tell from its own lines (docs/RELIABILITY.md) are allowed to read otherwise,
// as long as the entries around them read whole.
std::string Check(LogFormat format, const std::string& bytes, const std::array<Written, 3>& written);

}  // namespace dizez_test::roundtrip
