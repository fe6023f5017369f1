// The record layout: fields little-endian at their offsets, numbers of
// 0x8000 and above negative, and what makes a header.
#include <cstring>
#include <string>

#include "table_fixture.h"

namespace table_test {
namespace {

// Builds records as raw bytes, decodes and re-encodes one, then puts near misses of a header
// through the header check. The round trip covers the whole record, sign, line breaks and last
// text byte included.
TEST(RecordTest, DecodesAndEncodesFieldByField) {
  std::string bytes = RecordBytes(0x8001, 0x1234, "Disk full\r\nRetry?");
  // Index 203 is the four bytes of number and level plus text index 199.
  bytes[203] = 'Z';  // the text may fill all 200 bytes
  MessageRecord record{};
  DecodeMessageRecord(reinterpret_cast<const uint8_t*>(bytes.data()), &record);
  // 0x8001 is 32769 unsigned; as a signed 16-bit value it is 32769 - 65536 = -32767.
  EXPECT_EQ(record.number, -32767);
  EXPECT_EQ(record.level, 0x1234);
  EXPECT_EQ(std::string(record.text, 17), "Disk full\r\nRetry?");
  EXPECT_EQ(record.text[199], 'Z');

  // The 0x55 filling makes a byte that the encoder leaves unwritten differ from the zero padding.
  std::string encoded(kRecordSize, '\x55');
  EncodeMessageRecord(record, reinterpret_cast<uint8_t*>(encoded.data()));
  EXPECT_EQ(encoded, bytes);
}

// Number and level take 4 bytes and the text through its full stop 13, so 17 bytes pass and 16
// fail. 0x100 and 0x8000 have a zero low byte, so they are refused only if the high byte is looked
// at too.
TEST(RecordTest, RecognisesTheHeader) {
  struct Case {
    const char* label;
    std::string bytes;
    size_t size;
    bool valid;
  } cases[] = {
      {"valid", HeaderBytes(), kRecordSize, true},
      {"the 17 bytes a check needs", HeaderBytes(), 17, true},
      {"16 bytes", HeaderBytes(), 16, false},
      {"text continues", RecordBytes(0, 0, "JX DIZ entry.!"), kRecordSize, true},
      {"number 1", RecordBytes(1, 0, "JX DIZ entry."), kRecordSize, false},
      {"number 0x100", RecordBytes(0x100, 0, "JX DIZ entry."), kRecordSize, false},
      {"level 1", RecordBytes(0, 1, "JX DIZ entry."), kRecordSize, false},
      {"level 0x8000", RecordBytes(0, 0x8000, "JX DIZ entry."), kRecordSize, false},
      {"no full stop", RecordBytes(0, 0, "JX DIZ entry"), kRecordSize, false},
      {"other case", RecordBytes(0, 0, "JX DIZ Entry."), kRecordSize, false},
      {"leading blank", RecordBytes(0, 0, " JX DIZ entry."), kRecordSize, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidTableHeader(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.size), c.valid)
        << c.label;
  }
}

}  // namespace
}  // namespace table_test
