// The whole processing pass through the host (cache, comma log, level 75 so
// no box is shown) beside the floor of the record it appends; and a long run
// of passes that must hold the process's memory and live handles flat.
#include <unistd.h>

#include <cstdio>

#include "bench_support.h"
#include "record/errctl.h"
#include "table/table.h"
#include "vbhost/testing.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace bench {
namespace {

constexpr int64_t kPassNumber = 1042;
constexpr int16_t kNoBoxLevel = 75;  // 60 to 99: a result chosen by the level
constexpr int64_t kCutEvery = 1024;
constexpr long kWarmUpPasses = 10000;
constexpr long kSoakCutEvery = 10000;

struct PassLog {
  std::string path;
  size_t base;
  std::string record;  // what one more pass appends, its CR LF included
};

// Configures the control once and runs two passes: the log then holds one
// record, and the second pass's bytes are the floor's.
const PassLog& PreparePass() {
  static const PassLog log = [] {
    BenchControl& c = BenchControl::Get();
    const std::string table = WriteTable("pass.dat", kLargestTable, kPassNumber, kNoBoxLevel);
    PassLog made{ScratchPath("pass.log"), 0, ""};
    c.Saved("ErrorTableName", table);
    c.Saved("TableEnabled", true);
    c.Saved("ErrorMemoryEnabled", true);
    c.Saved("ErrorLogName", made.path);
    c.Saved("LogEnabled", true);
    c.Saved("LogFormat", int64_t{1});
    std::remove(made.path.c_str());
    c.Ctl().Set("ErrorNumber", kPassNumber);
    made.base = SizeOf(made.path);
    c.Ctl().Set("ErrorNumber", kPassNumber);
    made.record = ReadWhole(made.path).substr(made.base);
    CutTo(made.path, made.base);
    LetNewFilesAge();
    return made;
  }();
  return log;
}

bool PassCameOut() {
  return std::get<int64_t>(BenchControl::Get().Ctl().Get("ErrorResult")) == kNoBoxLevel;
}

void BM_Pass(benchmark::State& state) {
  const PassLog& log = PreparePass();
  dizez::Control& ctl = BenchControl::Get().Ctl();
  int64_t passes = 0;
  for (auto _ : state) {
    ctl.Set("ErrorNumber", kPassNumber);
    if (++passes % kCutEvery == 0) {
      state.PauseTiming();
      CutTo(log.path, log.base);
      state.ResumeTiming();
    }
  }
  if (!PassCameOut() || !TableCacheLoaded()) state.SkipWithError("the pass did not run as set");
  state.counters["record_bytes"] = double(log.record.size());
}

void PassFloor(benchmark::State& state, const char* name,
               void (*floor)(const char*, const std::string&)) {
  const PassLog& log = PreparePass();
  const std::string path = ScratchPath(name);
  WriteWhole(path, log.record);
  const size_t base = SizeOf(path);
  int64_t written = 0;
  for (auto _ : state) {
    floor(path.c_str(), log.record);
    if (++written % kCutEvery == 0) {
      state.PauseTiming();
      CutTo(path, base);
      state.ResumeTiming();
    }
  }
}

void BM_PassFloor(benchmark::State& state) {
  PassFloor(state, "pass-floor.log", FloorAppend);
}

void BM_PassUnlockedFloor(benchmark::State& state) {
  PassFloor(state, "pass-unlocked-floor.log", UnlockedFloorAppend);
}

// The target: the pass against the same-calls floor of its record, in
// alternating batches; and (for information) against the 4-call floor.
void BM_PairedPass(benchmark::State& state) {
  constexpr int kPairs = 300;
  constexpr int kBatch = 8;
  const PassLog& log = PreparePass();
  const std::string floorPath = ScratchPath("pass-paired-floor.log");
  // Both logs start as new files written the same way: how a file came to
  // be (new, or emptied and written again) changes what appending to it
  // costs, by as much as a tenth.
  const std::string productBase = ReadWhole(log.path).substr(0, log.base);
  std::remove(log.path.c_str());
  std::remove(floorPath.c_str());
  WriteWhole(log.path, productBase);
  WriteWhole(floorPath, log.record);
  LetNewFilesAge();
  const size_t floorBase = SizeOf(floorPath);
  dizez::Control& ctl = BenchControl::Get().Ctl();
  const auto pass = [&] { ctl.Set("ErrorNumber", kPassNumber); };
  // Cut back before each run, not between its pairs (see the log entries'
  // targets).
  const auto cut = [&] {
    CutTo(log.path, log.base);
    CutTo(floorPath, floorBase);
  };
  const auto nothing = [] {};
  double ratio = 0, fourCalls = 0;
  for (auto _ : state) {
    cut();
    ratio = PairedRatio(
        kPairs, kBatch, pass, [&] { SameCallsFloorAppend(floorPath.c_str(), log.record); },
        nothing);
    cut();
    fourCalls = PairedRatio(
        kPairs, kBatch, pass, [&] { FloorAppend(floorPath.c_str(), log.record); }, nothing);
  }
  cut();
  if (!PassCameOut() || !TableCacheLoaded()) state.SkipWithError("the pass did not run as set");
  state.counters["ratio"] = ratio;
  state.counters["vs_4_call_floor"] = fourCalls;
  SetFigure("pass_cache_comma_level_75_vs_same_calls_floor", ratio);
  SetInfo("pass_vs_4_call_floor", fourCalls);
}

// System calls per pass, less the 4-call floor's of the record it appends.
void BM_SyscallsPass(benchmark::State& state) {
  const PassLog& log = PreparePass();
  const std::string floorPath = ScratchPath("pass-syscalls-floor.log");
  WriteWhole(floorPath, log.record);
  dizez::Control& ctl = BenchControl::Get().Ctl();
  double product = 0, floor = 0;
  for (auto _ : state) {
    product = SyscallsPerCall([&] { ctl.Set("ErrorNumber", kPassNumber); });
    floor = SyscallsPerCall([&] { FloorAppend(floorPath.c_str(), log.record); });
  }
  CutTo(log.path, log.base);
  if (product < 0 || floor < 0) {
    state.SkipWithError("the system calls could not be counted");
    return;
  }
  state.counters["syscalls"] = product;
  state.counters["floor_syscalls"] = floor;
  SetFigure("syscalls_pass_over_floor", product - floor);
}

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

size_t LiveHandles() {
  return dizez::diag::LiveStrings() + dizez::diag::LiveLanguageStrings() + win::diag::OpenFiles() +
         win::diag::LiveBlocks();
}

void RunPasses(long passes, const PassLog& log) {
  dizez::Control& ctl = BenchControl::Get().Ctl();
  for (long i = 1; i <= passes; ++i) {
    ctl.Set("ErrorNumber", kPassNumber);
    if (i % kSoakCutEvery == 0) CutTo(log.path, log.base);
  }
}

// Many passes after a warm-up: the resident memory and the live strings,
// language strings, open files and memory blocks before and after.
void BM_PassSoak(benchmark::State& state) {
  const PassLog& log = PreparePass();
  long grownKb = 0;
  long grownHandles = 0;
  long grownSlots = 0;
  for (auto _ : state) {
    RunPasses(kWarmUpPasses, log);
    const long residentBefore = ResidentKilobytes();
    const size_t handlesBefore = LiveHandles();
    const size_t slotsBefore = dizez::diag::StringTableSlots();
    RunPasses(SoakPasses(), log);
    grownKb = ResidentKilobytes() - residentBefore;
    grownHandles = static_cast<long>(LiveHandles()) - static_cast<long>(handlesBefore);
    grownSlots =
        static_cast<long>(dizez::diag::StringTableSlots()) - static_cast<long>(slotsBefore);
  }
  if (!PassCameOut()) state.SkipWithError("the pass did not run as set");
  state.counters["passes"] = double(SoakPasses());
  state.counters["rss_growth_kb"] = double(grownKb);
  state.counters["live_handle_growth"] = double(grownHandles);
  SetFigure("soak_rss_growth_kb", double(grownKb));
  SetFigure("soak_live_handle_growth", double(grownHandles));
  state.counters["string_slot_growth"] = double(grownSlots);
  SetFigure("soak_string_slot_growth", double(grownSlots));
}

BENCHMARK(BM_Pass)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_PassFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_PassUnlockedFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_PairedPass)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyscallsPass)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassSoak)->Iterations(1)->Unit(benchmark::kSecond);

const Targets kTargets([] {
  AddFigureTarget("pass_cache_comma_level_75_vs_same_calls_floor", "BM_PairedPass", 1.15);
  AddFigureTarget("syscalls_pass_over_floor", "BM_SyscallsPass", 1);
  // A leak of 1 byte a pass would show as about 10,000 KB in ten million passes.
  AddFigureTarget("soak_rss_growth_kb", "BM_PassSoak", 256);
  AddFigureTarget("soak_live_handle_growth", "BM_PassSoak", 0);
  // A string slot is retired after 32,767 handles; retired slots come back
  // a chunk (256) at a time, so the table grows by two chunks at most.
  AddFigureTarget("soak_string_slot_growth", "BM_PassSoak", 512);
});

}  // namespace
}  // namespace bench
