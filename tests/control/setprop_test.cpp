// Property sets through the control procedure: what each position stores,
// what it ignores, and the positions left to the host's default procedure.
#include <cstring>
#include <string>

#include "errctl_fixture.h"
#include "vbhost/testing.h"

namespace {

using dizez::Host;
using errctl_test::ErrCtlTest;

// The record's bytes, for "nothing else changed" checks.
struct Bytes {
  // The copy spans exactly kErrCtlDataSize bytes, so the checks below see the record as raw
  // offsets, whatever its field types.
  unsigned char b[kErrCtlDataSize];
};
Bytes BytesOf(const ErrCtlData& record) {
  Bytes bytes;
  std::memcpy(bytes.b, &record, sizeof bytes.b);
  return bytes;
}
// The first offset at which two records differ outside [from, from+width).
int DifferenceOutside(const Bytes& a, const Bytes& b, size_t from, size_t width) {
  // The skipped window is half open: with from 52 and width 2, bytes 52 and 53 may differ and byte
  // 54 may not. A width of 0 skips nothing, so the whole record is compared. The result is -1 when
  // no byte differs.
  for (size_t i = 0; i < kErrCtlDataSize; ++i) {
    if (i >= from && i < from + width) continue;
    if (a.b[i] != b.b[i]) return static_cast<int>(i);
  }
  return -1;
}
// Reads a stored number back by its width. One byte comes back unsigned, two and four bytes
// sign-extended, so a stored 0xFFFF reads as -1. memcpy is used because some offsets are odd, such
// as 113, where a direct int16_t read would be misaligned. A width other than 1 or 2 is read as
// four bytes.
int64_t ValueAt(const Bytes& bytes, size_t offset, size_t width) {
  switch (width) {
    case 1:
      return bytes.b[offset];
    case 2: {
      int16_t v;
      std::memcpy(&v, bytes.b + offset, sizeof v);
      return v;
    }
    default: {
      int32_t v;
      std::memcpy(&v, bytes.b + offset, sizeof v);
      return v;
    }
  }
}

// One set and its outcome: value is what the message carries, stored is what ValueAt must read
// back at offset.
struct NumberRow {
  uint16_t position;
  uint16_t offset;
  size_t width;
  intptr_t value;
  int64_t stored;
};
// Many values are wider than their field, to show that the low bytes are kept. 0x1ABCD in two
// bytes leaves 0xABCD, which is 43981 unsigned and 43981 - 65536 = -21555 signed. 0x30000 leaves
// 0, though the value sent was not zero.
const NumberRow kNumberRows[] = {
    {kPosErrorLine, 2, 4, 0x12345678, 0x12345678},
    {kPosErrorLine, 2, 4, -70000, -70000},
    {kPosErrorLevelOVD, 52, 2, 0x00017FFF, 0x7FFF},
    {kPosErrorLevelOVD, 52, 2, 0xFFFF, -1},
    {kPosErrorMemoryEnabled, 56, 2, 0x1ABCD, -21555},
    {kPosMessageLiteral, 64, 2, 0x20001, 1},
    {kPosLogEnabled, 66, 2, -1, -1},
    {kPosBypassLog, 68, 2, 0x30000, 0},
    {kPosTableEnabled, 70, 2, 0x7FFF8000, -32768},
    {kPosLogFormat, 72, 1, 0x1FF01, 1},
    {kPosLogFormat, 72, 1, 0x1234, 0x34},
    {kPosDisplayNumber, 113, 2, 0x10005, 5},
    {kPosDeveloperMode, 115, 2, -2, -2},
};

TEST_F(ErrCtlTest, NumberPropertiesStoreTheirWidthOfTheValue) {
  Place(dizez::Mode::Run);
  for (const NumberRow& row : kNumberRows) {
    SCOPED_TRACE(testing::Message() << "position " << row.position << " value " << row.value);
    // Taken anew for each row, because the rows all write to the same record and earlier ones have
    // already changed it.
    const Bytes before = BytesOf(Record());
    EXPECT_EQ(SetRaw(row.position, row.value), 0);
    const Bytes after = BytesOf(Record());
    EXPECT_EQ(ValueAt(after, row.offset, row.width), row.stored);
    EXPECT_EQ(DifferenceOutside(before, after, row.offset, row.width), -1);
  }
}

const uint16_t kStringPositions[] = {8,  9,  10, 14, 15, 16, 18, 19, 31,
                                     32, 33, 34, 35, 36, 37, 38, 39, 40};

// Each position is set twice. The first set makes sure there is a handle to replace; the counts
// and bytes are taken only after it, so the second set must leave the number of live strings
// unchanged.
TEST_F(ErrCtlTest, StringPropertiesReplaceTheirHandle) {
  Place(dizez::Mode::Run);
  const size_t faults = dizez::diag::Faults();
  for (const uint16_t position : kStringPositions) {
    SCOPED_TRACE(position);
    // The offset comes from the control's own property table, so the check follows the table if a
    // field moves.
    const uint16_t offset = kErrCtlProperties[position].info->offset;
    EXPECT_EQ(SetText(position, "first text"), 0);
    const size_t live = dizez::diag::LiveStrings();
    const Bytes before = BytesOf(Record());
    EXPECT_EQ(SetText(position, "second, longer text"), 0);
    EXPECT_EQ(Text(offset), "second, longer text");
    EXPECT_EQ(dizez::diag::LiveStrings(), live) << "the replaced handle is released";
    EXPECT_EQ(DifferenceOutside(before, BytesOf(Record()), offset, sizeof(HSZ)), -1);
  }
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
}

TEST_F(ErrCtlTest, AStringSetToItsOwnTextIsReadBeforeItsHandleGoes) {
  Place(dizez::Mode::Run);
  SetText(kPosErrorModule, "Billing");
  const size_t faults = dizez::diag::Faults();
  // The host may hand over the text of the very handle being replaced.
  EXPECT_EQ(SetText(kPosErrorModule, StringPropertyText(Handle(), kOffErrorModule)), 0);
  EXPECT_EQ(Text(kOffErrorModule), "Billing");
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
}

TEST_F(ErrCtlTest, OutputPropertiesIgnoreSets) {
  for (const dizez::Mode mode : {dizez::Mode::Design, dizez::Mode::Run}) {
    Place(mode);
    for (const uint16_t position : {11, 12, 13, 20, 22, 25}) {
      SCOPED_TRACE(testing::Message()
                   << "position " << position << " mode " << static_cast<int>(mode));
      const Bytes before = BytesOf(Record());
      const size_t live = dizez::diag::LiveStrings();
      const size_t defaults = dizez::diag::DefaultProcCalls();
      // A set is swallowed here: it answers 0, yet neither the record, the live strings nor the
      // default procedure's call count may move.
      EXPECT_EQ(SetRaw(position, 0x7777), 0);
      EXPECT_EQ(DifferenceOutside(before, BytesOf(Record()), 0, 0), -1);
      EXPECT_EQ(dizez::diag::LiveStrings(), live);
      EXPECT_EQ(dizez::diag::DefaultProcCalls(), defaults);
    }
  }
}

// Each message is sent through the control and then given straight to the default procedure, and
// the two answers must agree.
TEST_F(ErrCtlTest, OtherPositionsAndMessagesGoToTheDefaultProcedure) {
  dizez::Control& control = Place(dizez::Mode::Design);
  static const char kTag[] = "tagged";
  const intptr_t text = reinterpret_cast<intptr_t>(kTag);
  struct Row {
    uint16_t message, position;
    intptr_t value;
  };
  const Row kRows[] = {
      {VBM_SETPROPERTY, 1, 0},    {VBM_SETPROPERTY, 2, 120},  {VBM_SETPROPERTY, 3, 48},
      {VBM_SETPROPERTY, 4, text}, {VBM_SETPROPERTY, 5, -1},   {VBM_SETPROPERTY, 43, 9},
      {VBM_SETPROPERTY, 200, 9},  {VBM_INITPROPPOPUP, 24, 0}, {VBM_INITPROPPOPUP, 9, 0},
      {VBM_LOADED, 0, 0},         {win::WM_USER + 7, 6, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "message " << row.message << " position " << row.position);
    const Bytes before = BytesOf(Record());
    // The count is compared before the direct VBDefControlProc call further down, so that call
    // cannot blur the check for exactly one forwarded message.
    const size_t defaults = dizez::diag::DefaultProcCalls();
    const intptr_t result = control.SendMessage(row.message, row.position, row.value);
    EXPECT_EQ(dizez::diag::DefaultProcCalls(), defaults + 1);
    // The default procedure's own answer to the same message, passed back.
    EXPECT_EQ(result,
              VBDefControlProc(Handle(), control.Window(), row.message, row.position, row.value));
    EXPECT_EQ(DifferenceOutside(before, BytesOf(Record()), 0, 0), -1);
  }
}

}  // namespace
