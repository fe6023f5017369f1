// The table record's byte layout: decoding and encoding one record field by
// field, and recognising the header record.
#include "table/record.h"

#include <cstring>

void DecodeMessageRecord(const uint8_t* bytes, MessageRecord* record) {
  record->number = DecodeInt16(bytes + kNumberOffset);
  record->level = DecodeInt16(bytes + kLevelOffset);
  std::memcpy(record->text, bytes + kMessageTextOffset, kMessageTextSize);
}

void EncodeMessageRecord(const MessageRecord& record, uint8_t* bytes) {
  EncodeInt16(bytes + kNumberOffset, record.number);
  EncodeInt16(bytes + kLevelOffset, record.level);
  std::memcpy(bytes + kMessageTextOffset, record.text, kMessageTextSize);
}

bool IsValidTableHeader(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kHeaderCheckSize) return false;
  if (DecodeInt16(bytes + kNumberOffset) != 0) return false;
  if (DecodeInt16(bytes + kLevelOffset) != 0) return false;
  return std::memcmp(bytes + kMessageTextOffset, kHeaderText, kHeaderTextSize) == 0;
}
