// The message table file format: a header record, then message records in
// ascending order of their numbers, each 204 bytes, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kNumberSize = 2;
constexpr size_t kLevelSize = 2;
constexpr size_t kMessageTextSize = 200;
constexpr size_t kRecordSize = kNumberSize + kLevelSize + kMessageTextSize;
static_assert(kRecordSize == 204, "a table record is 204 bytes");
// Where each field starts within a record.
constexpr size_t kNumberOffset = 0;
constexpr size_t kLevelOffset = kNumberOffset + kNumberSize;
constexpr size_t kMessageTextOffset = kLevelOffset + kLevelSize;
static_assert(kMessageTextOffset + kMessageTextSize == kRecordSize);

// The header's text begins with these 13 bytes (no terminator required).
constexpr char kHeaderText[] = "JX DIZ entry.";
constexpr size_t kHeaderTextSize = sizeof(kHeaderText) - 1;
// The bytes a header check needs: number, level and the header text.
constexpr size_t kHeaderCheckSize = kNumberSize + kLevelSize + kHeaderTextSize;
static_assert(kHeaderCheckSize == 17);

// The most records a table file may hold, header included: one for each
// 16-bit number. The compiler writes at most the header and the 32,767
// messages numbered 1 to 32767, half of it. A longer file is an invalid
// table: no look-up reads, and the cache loads, more than its first
// kTableSizeLimit bytes.
constexpr size_t kTableRecordLimit = 65536;
constexpr size_t kTableSizeLimit = kTableRecordLimit * kRecordSize;
static_assert(kTableSizeLimit == 13369344);
constexpr size_t kLargestCompiledRecords = 1 + 32767;
static_assert(2 * kLargestCompiledRecords <= kTableRecordLimit);

// One record, also the result of both look-ups.
struct MessageRecord {
  int16_t number;
  int16_t level;
  char text[kMessageTextSize];
};
static_assert(sizeof(MessageRecord) == kRecordSize, "MessageRecord is 204 bytes");

inline int16_t DecodeInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline void EncodeInt16(uint8_t* p, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Field by field, from kRecordSize bytes.
void DecodeMessageRecord(const uint8_t* bytes, MessageRecord* record);
void EncodeMessageRecord(const MessageRecord& record, uint8_t* bytes);
// True when the first `size` bytes hold a valid header: number 0, level 0,
// and kHeaderText at the start of the text. Fewer than 17 bytes: invalid.
bool IsValidTableHeader(const uint8_t* bytes, size_t size);
