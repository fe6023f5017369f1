// Where a text cut to a byte limit ends: before a UTF-8 character that
// would be split, else at the limit.
#include "record/textcut.h"

#include <cstring>

namespace {

constexpr size_t kLongestSequence = 4;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the sequence a lead byte opens, 0 for a byte that opens
// none (a continuation byte, 0xC0, 0xC1, 0xF5 and above).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when the count bytes at s form one well-formed sequence: no overlong
// form, no surrogate, nothing above U+10FFFF. Stops at the first byte that
// does not continue it (the terminator included).
bool WellFormed(const unsigned char* s, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    if (!IsContinuation(s[i])) return false;
  }
  const unsigned char lead = s[0], second = s[1];
  if (lead == 0xE0 && second < 0xA0) return false;
  if (lead == 0xED && second > 0x9F) return false;
  if (lead == 0xF0 && second < 0x90) return false;
  if (lead == 0xF4 && second > 0x8F) return false;
  return true;
}

}  // namespace

size_t CharacterCut(const char* text, size_t limit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // memchr reads no further than the terminator, whatever the limit.
  const void* terminator = std::memchr(text, '\0', limit);
  const size_t length = terminator != nullptr
                            ? static_cast<size_t>(static_cast<const char*>(terminator) - text)
                            : limit;
  if (length < limit || !IsContinuation(bytes[limit])) return length;
  // The lead byte of the sequence the limit falls into: at most three back.
  size_t start = limit;
  while (start > 0 && limit - start < kLongestSequence - 1 && IsContinuation(bytes[start - 1])) {
    --start;
  }
  if (start == 0) return limit;
  --start;
  const size_t count = SequenceLength(bytes[start]);
  if (count == 0 || start + count <= limit) return limit;
  return WellFormed(bytes + start, count) ? start : limit;
}
