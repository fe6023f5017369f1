// The table cache's look-up index: a running maximum of the message numbers,
// searched for the first entry at or above the wanted number, which is
// exactly where the walk over the image stops. Also the walk itself.
#include "table/cacheindex.h"

#include <cstddef>

namespace {

constexpr int32_t kFirstMessage = 1;
constexpr size_t kIndexEntrySize = sizeof(int16_t);

const uint8_t* RecordAt(const uint8_t* records, int32_t position) {
  return records + static_cast<size_t>(position) * kRecordSize;
}

int16_t NumberAt(const uint8_t* records, int32_t position) {
  return DecodeInt16(RecordAt(records, position) + kNumberOffset);
}

}  // namespace

int BuildCacheIndex(const uint8_t* records, int32_t recordCount, CacheIndex* index) {
  *index = CacheIndex{};
  if (recordCount <= kFirstMessage) return 1;  // no message: nothing to search
  const int32_t count = recordCount - kFirstMessage;
  const auto bytes = static_cast<DWORD>(static_cast<size_t>(count) * kIndexEntrySize);
  const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, bytes);
  if (block == 0) return 0;
  auto* highest = static_cast<int16_t*>(GlobalLock(block));
  if (highest == nullptr) {
    GlobalFree(block);
    return 0;
  }
  int16_t running = NumberAt(records, kFirstMessage);
  for (int32_t i = 0; i < count; ++i) {
    const int16_t number = NumberAt(records, kFirstMessage + i);
    if (number > running) running = number;
    highest[i] = running;
  }
  index->block = block;
  index->highest = highest;
  index->count = count;
  return 1;
}

void FreeCacheIndex(CacheIndex* index) {
  if (index->block != 0) {
    GlobalUnlock(index->block);
    GlobalFree(index->block);
  }
  *index = CacheIndex{};
}

// A lower bound without data-dependent branches: the range [base, base +
// length] holds the answer, and each step halves it with a conditional move.
int32_t FindInCacheIndex(const CacheIndex& index, int16_t number) {
  if (index.count <= 0) return kFirstMessage;
  const int16_t* base = index.highest;
  size_t length = static_cast<size_t>(index.count);
  while (length > 1) {
    const size_t half = length / 2;
    base = base[half] < number ? base + half : base;
    length -= half;
  }
  const auto entry = static_cast<int32_t>(base - index.highest) + (*base < number ? 1 : 0);
  return entry + kFirstMessage;
}

int WalkCacheImage(const uint8_t* records, int32_t recordCount, int16_t number, int16_t override,
                   MessageRecord* found) {
  for (int32_t position = kFirstMessage; position < recordCount; ++position) {
    const int16_t recordNumber = NumberAt(records, position);
    if (recordNumber == number) {
      DecodeMessageRecord(RecordAt(records, position), found);
      if (override != 0) found->level = override;
      return 1;
    }
    if (recordNumber > number) return 0;
  }
  return 0;
}
