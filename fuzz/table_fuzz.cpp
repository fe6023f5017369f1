// Fuzzes the message table file: each input is written as a table file and
// looked up three ways, by the file look-up, by the cache's index and by the
// plain walk of the cache, which must agree on every number tried.
#include <cstring>
#include <set>

#include "fuzz_support.h"
#include "record/errctl.h"
#include "table/cacheindex.h"
#include "table/diagnostics.h"
#include "table/table.h"

namespace {

// The level of the file look-up's built-in texts.
constexpr int16_t kFailureLevel = 40;
// Numbers tried besides those of the records: the extremes and 0.
constexpr int16_t kAlwaysTried[] = {-32768, -1, 0, 1, 32767};
// At most this many records lend their numbers (and their neighbours).
constexpr size_t kRecordsTried = 64;
constexpr int16_t kOverrides[] = {0, 55, -7};

bool SameRecord(const MessageRecord& a, const MessageRecord& b) {
  return a.number == b.number && a.level == b.level &&
         std::memcmp(a.text, b.text, sizeof a.text) == 0;
}

std::set<int16_t> NumbersToTry(const uint8_t* data, size_t size) {
  std::set<int16_t> numbers(std::begin(kAlwaysTried), std::end(kAlwaysTried));
  const size_t records = size / kRecordSize;
  for (size_t i = 1; i < records && i <= kRecordsTried; ++i) {
    const int16_t number = DecodeInt16(data + i * kRecordSize + kNumberOffset);
    for (int near = -1; near <= 1; ++near) numbers.insert(static_cast<int16_t>(number + near));
  }
  // A trailing piece's first two bytes, which must never be found.
  if (size % kRecordSize >= kNumberSize) {
    numbers.insert(DecodeInt16(data + records * kRecordSize + kNumberOffset));
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Harness& harness = fuzz::Harness::Get();
  harness.WriteInput(data, size);
  const HCTL hctl = harness.Hctl();
  harness.Ctl().Set("ErrorTableName", harness.InputPath());
  harness.Ctl().Set("TableEnabled", true);
  ErrCtl(hctl)->ErrorLevelOVD = kOverrides[size % std::size(kOverrides)];

  FreeTableCache(0);
  const bool loaded = LoadTableCache(harness.InputPath().c_str()) == 1;
  const bool validHeader = IsValidTableHeader(data, size);
  if (loaded != validHeader) fuzz::Disagree("the cache loads exactly the valid tables", loaded);

  for (int16_t number : NumbersToTry(data, size)) {
    MessageRecord fromFile{};
    const int byFile = LookupMessageInFile(hctl, number, &fromFile);
    if (!loaded) {
      // Only an invalid table fails to load: the file look-up says so.
      if (byFile != 1 || fromFile.number != number || fromFile.level != kFailureLevel) {
        fuzz::Disagree("an invalid table answers with its built-in text", number);
      }
      continue;
    }
    MessageRecord indexed{}, walked{};
    const int byIndex = LookupMessageInCache(hctl, number, &indexed);
    const int byWalk = WalkMessageInCache(hctl, number, &walked);
    if (byIndex != byWalk) fuzz::Disagree("index and walk", number);
    if (byWalk == 1 && !SameRecord(indexed, walked))
      fuzz::Disagree("index and walk records", number);
    if (byFile != byWalk) fuzz::Disagree("file and cache", number);
    if (byWalk == 1 && !SameRecord(fromFile, walked))
      fuzz::Disagree("file and cache records", number);
  }
  FreeTableCache(0);
  fuzz::CheckHostQuiet();
  return 0;
}
