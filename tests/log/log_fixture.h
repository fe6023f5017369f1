// The log tests' fixture: a DIzez on a run-mode host writing to a log file in
// a fresh directory, the property values of the reference example, and the
// writes that example's entries are made of, written out from its text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dizez/host.h"
#include "host/vbapi.h"
#include "support/fixture.h"

namespace log_test {

constexpr int16_t kActionCancel = 0;
constexpr int16_t kActionDefault = 1;
constexpr int16_t kActionLogOnly = 2;
constexpr int16_t kActionNoLog = 3;

constexpr size_t kTimestampBytes = 24;
// The example's clock, as the fixed-clock tests set it (UTC).
constexpr std::string_view kExampleTimestamp = "Tue Mar 08 14:05:09 1994";
constexpr std::string_view kLogOnlyText =
    "This is an Application Log Message only. No user response!";

// ---------------------------------------------------------------------------
// The bytes of entries.
inline const std::string kCrLf = "\r\n";
// A fixed line: content filled with spaces to 78 bytes, then CR LF.
std::string Fixed(std::string_view content);
// Content with each text placed at its column, spaces between.
std::string Columns(std::initializer_list<std::pair<size_t, std::string_view>> placed);
std::string Stars();
std::string Dashes(size_t count);
std::string Join(const std::vector<std::string>& writes);

// The writes of the reference example's text entry, in order.
std::vector<std::string> ExampleTextWrites(std::string_view timestamp);
// Indexes into those writes.
enum : size_t {
  kDateLine = 1,
  kExeText = 5,
  kModuleLine = 8,
  kProcedureLine = 9,
  kNumbersLine = 10,
  kOverridePlace = 11,  // where the override line goes
  kMessageText = 14,
  kAnswerLine = 19,
  kLogText = 24,
  kFirstBlock = 26,  // the block of user log field 1: six writes
  kBlockWrites = 6,
  kClosingStars = 32,
};
// The date line for a timestamp and a user id as placed.
std::string DateLine(std::string_view timestamp, std::string_view userId);
// The writes of one user log block.
std::vector<std::string> Block(std::string_view title, size_t dashes, std::string_view field);

// The writes of the reference example's comma-delimited record (no separator).
std::vector<std::string> ExampleCommaWrites(std::string_view timestamp);
// Indexes of values in those writes.
enum : size_t {
  kCommaTimestamp = 1,
  kCommaUserId = 5,
  kCommaExe = 9,
  kCommaModule = 13,
  kCommaProcedure = 17,
  kCommaNumber = 20,
  kCommaLevel = 22,
  kCommaLine = 24,
  kCommaMessage = 27,
  kCommaResponse = 31,
  kCommaLogText = 35,
  kCommaUserField1 = 39,  // field k at kCommaUserField1 + 4 * (k - 1)
  kCommaUserFieldStride = 4,
};

// ---------------------------------------------------------------------------
class LogTest : public dizez_test::ControlTest {
 public:
  int16_t WriteText(int16_t action = kActionDefault);
  int16_t WriteComma(int16_t action = kActionDefault);

 protected:
  void SetUp() override;

  // What application code sets, through the host.
  void Set(const std::string& name, const dizez::Value& value);
  // What the pass stores, written into the record.
  void SetRecordText(uint16_t offset, const std::string& text);
  void SetRecordNumbers(int16_t number, int16_t level, int16_t response);
  // The property values of the reference example, set after the reset that
  // ends every pass (so no value of an earlier case is left).
  void SetExample();

  const std::string& LogPath() const { return logPath_; }
  bool LogExists() const;
  std::string Log() const;
  void PutLog(const std::string& bytes) const;

 private:
  std::string logPath_;
};

// The 24 bytes at offset, checked to have the timestamp's form.
std::string TimestampAt(const std::string& log, size_t offset);

}  // namespace log_test
