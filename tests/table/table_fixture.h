// What the table tests share: table files written byte by byte, a control
// on a run-mode host whose properties name the table, and a clean cache and
// fault state around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/fixture.h"
#include "table/table.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace table_test {

// A record's bytes: number and level little-endian, the text padded with
// zero bytes to 200 (a longer text is cut).
std::string RecordBytes(uint16_t number, uint16_t level, std::string_view text);
// A valid header record.
std::string HeaderBytes();
// The text a generated message carries: "Message <number>".
std::string MessageText(int16_t number);

struct Entry {
  uint16_t number;  // as stored: 0x8000 and above read as negative
  uint16_t level;
};
// A header, then one record per entry with its MessageText.
std::string TableOf(std::initializer_list<Entry> entries);

// The record a look-up should give: number, level and the 200 text bytes.
MessageRecord Expected(int16_t number, int16_t level, std::string_view text);
// Field by field, the text as 200 bytes.
::testing::AssertionResult SameRecord(const MessageRecord& expected, const MessageRecord& actual);

// Open file descriptors of the process, to see that a stream was closed.
size_t OpenDescriptors();

class TableTest : public dizez_test::ControlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  HCTL Hctl();
  // Writes bytes to a file of that name in the test's directory; its path.
  std::string WriteFile(const std::string& name, const std::string& bytes);
  std::string PathOf(const std::string& name);
  // Points the control at a table: ErrorTableName, TableEnabled.
  void UseTable(const std::string& path, bool enabled = true);
  void SetOverride(int16_t level);
  void SetMemoryEnabled(bool enabled);
  // The record the file look-up of number gives, checking that it answers
  // found (1) exactly when the record is that number's.
  MessageRecord FileLookup(int16_t number);
};

}  // namespace table_test
