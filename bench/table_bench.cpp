// Look-ups in a 32,767-record table beside their floors: the file look-up
// of the last record against reads of the same bytes in pieces of the
// look-up's largest piece, the cache look-up
// of any number against a binary search over 16-bit numbers; and how each
// grows with the record's position and the table's size.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench_support.h"
#include "record/errctl.h"
#include "table/cacheindex.h"
#include "table/diagnostics.h"
#include "table/table.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace bench {
namespace {

constexpr size_t kWantedCount = 4096;  // a power of two
constexpr size_t kLookupPieceBytes = kLargestPieceRecords * kRecordSize;
constexpr size_t kPageAlignment = 4096;
// Every byte up to the end of the last record.
constexpr size_t kLastPrefix = (kLargestTable + 1) * kRecordSize;
constexpr unsigned kSeed = 1994;

const std::string& LargestTable() {
  static const std::string path = WriteTable("largest.dat", kLargestTable);
  return path;
}

const std::string& TableOfSize(int records) {
  static std::map<int, std::string> paths;
  auto& path = paths[records];
  if (path.empty()) path = WriteTable("table-" + std::to_string(records) + ".dat", records);
  return path;
}

void UseTable(const std::string& path) {
  BenchControl& c = BenchControl::Get();
  c.Saved("ErrorTableName", path);
  c.Saved("TableEnabled", true);
  c.Saved("ErrorLevelOVD", int64_t{0});
}

// Loads path into the cache, with its index, and makes it the control's
// table; false (the benchmark skipped) when it does not load so.
bool UseCachedTable(benchmark::State& state, const std::string& path) {
  FreeTableCache(0);
  if (LoadTableCache(path.c_str()) != 1 || !TableCacheIndexed()) {
    state.SkipWithError("the cache did not load with its index");
    return false;
  }
  UseTable(path);
  return true;
}

// Random numbers from 1 to records, the same sequence for product and floor.
std::vector<int16_t> WantedNumbers(int records) {
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> number(1, records);
  std::vector<int16_t> wanted(kWantedCount);
  for (int16_t& n : wanted) n = static_cast<int16_t>(number(random));
  return wanted;
}

void LookUpInFile(benchmark::State& state, int16_t number) {
  UseTable(LargestTable());
  const HCTL hctl = BenchControl::Get().Hctl();
  MessageRecord record{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(LookupMessageInFile(hctl, number, &record));
    benchmark::DoNotOptimize(record);
  }
  if (record.number != number) state.SkipWithError("the record was not found");
}

void BM_FileLookupLast(benchmark::State& state) {
  LookUpInFile(state, kLargestTable);
}

// The floor of the file look-up of the last record: open, every byte up to
// the end of the last record read in pieces of the look-up's largest piece
// into one page-aligned buffer, close. Whether it read them all.
bool FloorReadLast(const std::string& path) {
  alignas(kPageAlignment) static char piece[kLookupPieceBytes];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < kLastPrefix) {
    const size_t wanted = std::min(kLookupPieceBytes, kLastPrefix - done);
    const ssize_t got = ::read(fd, piece, wanted);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
    benchmark::DoNotOptimize(piece);
  }
  ::close(fd);
  return done == kLastPrefix;
}

void BM_FileLookupLastFloor(benchmark::State& state) {
  const std::string& path = LargestTable();
  for (auto _ : state) {
    if (!FloorReadLast(path)) state.SkipWithError("short read");
  }
}

void BM_FileLookupAt(benchmark::State& state) {
  LookUpInFile(state, static_cast<int16_t>(state.range(0)));
}

void LookUpInCache(benchmark::State& state, int records) {
  const std::string& path = records == kLargestTable ? LargestTable() : TableOfSize(records);
  if (!UseCachedTable(state, path)) return;
  const HCTL hctl = BenchControl::Get().Hctl();
  const std::vector<int16_t> wanted = WantedNumbers(records);
  size_t next = 0;
  int found = 0;
  MessageRecord record{};
  for (auto _ : state) {
    found += LookupMessageInCache(hctl, wanted[next++ & (kWantedCount - 1)], &record);
    benchmark::DoNotOptimize(record);
  }
  FreeTableCache(0);
  if (found != static_cast<int>(state.iterations())) state.SkipWithError("a number was missed");
}

void BM_CacheLookup(benchmark::State& state) {
  LookUpInCache(state, kLargestTable);
}

// A binary search for each number over the table's 16-bit numbers.
void BM_CacheLookupFloor(benchmark::State& state) {
  std::vector<int16_t> numbers(kLargestTable);
  for (int i = 0; i < kLargestTable; ++i) numbers[i] = static_cast<int16_t>(i + 1);
  const std::vector<int16_t> wanted = WantedNumbers(kLargestTable);
  size_t next = 0;
  int found = 0;
  for (auto _ : state) {
    const int16_t number = wanted[next++ & (kWantedCount - 1)];
    const auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
    found += at != numbers.end() && *at == number;
    benchmark::DoNotOptimize(found);
  }
}

void BM_CacheLookupIn(benchmark::State& state) {
  LookUpInCache(state, static_cast<int>(state.range(0)));
}

// The targets, in alternating batches: the file look-up of the last record
// against its floor, and a cache look-up against a binary
// search, over the same random numbers.
void BM_PairedFileLookup(benchmark::State& state) {
  UseTable(LargestTable());
  const HCTL hctl = BenchControl::Get().Hctl();
  const std::string& path = LargestTable();
  int found = 0;
  double ratio = 0;
  for (auto _ : state) {
    ratio = PairedRatio(
        100, 1, [&] { 
          MessageRecord record{};
          found += LookupMessageInFile(hctl, kLargestTable, &record);
        },
        [&] { found += FloorReadLast(path); }, [] {});
  }
  if (found != 200) state.SkipWithError("a look-up or a read missed");
  state.counters["ratio"] = ratio;
  SetFigure("file_lookup_last_of_32767", ratio);
}

void BM_PairedCacheLookup(benchmark::State& state) {
  const std::string& path = LargestTable();
  if (!UseCachedTable(state, path)) return;
  const HCTL hctl = BenchControl::Get().Hctl();
  std::vector<int16_t> numbers(kLargestTable);
  for (int i = 0; i < kLargestTable; ++i) numbers[i] = static_cast<int16_t>(i + 1);
  const std::vector<int16_t> wanted = WantedNumbers(kLargestTable);
  size_t next = 0, nextFloor = 0;
  int found = 0;
  MessageRecord record{};
  double ratio = 0;
  for (auto _ : state) {
    ratio = PairedRatio(
        300, 2048,
        [&] {
          found += LookupMessageInCache(hctl, wanted[next++ & (kWantedCount - 1)], &record);
          benchmark::DoNotOptimize(record);
        },
        [&] {
          const int16_t number = wanted[nextFloor++ & (kWantedCount - 1)];
          const auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
          found += at != numbers.end() && *at == number;
          benchmark::DoNotOptimize(found);
        },
        [] {});
  }
  FreeTableCache(0);
  if (found != 2 * 300 * 2048) state.SkipWithError("a number was missed");
  state.counters["ratio"] = ratio;
  SetFigure("cache_lookup_any_of_32767", ratio);
}

// What a loaded cache costs: its blocks' sizes against the file's size.
void BM_CacheMemory(benchmark::State& state) {
  const std::string& path = LargestTable();
  FreeTableCache(0);
  double extra = 0;
  for (auto _ : state) {
    if (LoadTableCache(path.c_str()) != 1) state.SkipWithError("the cache did not load");
    win::HGLOBAL image = 0, index = 0;
    TableCacheBlocks(&image, &index);
    const double held = double(win::GlobalSize(image)) + double(win::GlobalSize(index));
    extra = (held - double(SizeOf(path))) / kLargestTable;
    FreeTableCache(0);
  }
  state.counters["extra_bytes_per_record"] = extra;
  SetFigure("cache_memory_extra_bytes_per_record", extra);
}

BENCHMARK(BM_FileLookupLast)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_FileLookupLastFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CacheLookup)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CacheLookupFloor)->Apply([](auto* b) { Measured(b)->Unit(benchmark::kNanosecond); });
BENCHMARK(BM_CacheMemory)->Iterations(1);
BENCHMARK(BM_PairedFileLookup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedCacheLookup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileLookupAt)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->Arg(32767)->Apply([](auto* b) {
  Measured(b);
});
BENCHMARK(BM_CacheLookupIn)->Arg(1024)->Arg(4096)->Arg(32767)->Apply([](auto* b) {
  Measured(b)->Unit(benchmark::kNanosecond);
});

const Targets kTargets([] {
  AddFigureTarget("file_lookup_last_of_32767", "BM_PairedFileLookup", 1.3);
  AddFigureTarget("cache_lookup_any_of_32767", "BM_PairedCacheLookup", 2.0);
  AddFigureTarget("cache_memory_extra_bytes_per_record", "BM_CacheMemory", 2.0);
  // A look-up in 32 times as large a cache: a walk would take 32 times as long.
  AddRatioTarget("cache_growth_32767_vs_1024", "BM_CacheLookupIn/32767", "BM_CacheLookupIn/1024",
                 3.0);
});

}  // namespace
}  // namespace bench
