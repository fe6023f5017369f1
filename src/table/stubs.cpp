// Placeholder until the table look-ups are written.
#include "table/table.h"

// Zeroes every field, so the caller never reads an unset record.
void DecodeMessageRecord(const uint8_t*, MessageRecord* record) {
  *record = MessageRecord{};
}
void EncodeMessageRecord(const MessageRecord&, uint8_t*) {}
bool IsValidTableHeader(const uint8_t*, size_t) {
  return false;
}
// Number 0 differs from any non-zero wanted number, so the caller takes nothing as found.
MessageRecord LookupMessageInFile(HCTL, int16_t) {
  return MessageRecord{};
}
bool TableCacheLoaded() {
  return false;
}
int LoadTableCache(const char*) {
  return 0;
}
int LookupMessageInCache(HCTL, int16_t, MessageRecord*) {
  return 0;
}
// Nothing is ever loaded here, yet the contract still promises 1.
int FreeTableCache(int) {
  return 1;
}
void RefreshTableCache(HCTL) {}
