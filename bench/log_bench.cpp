// Whole log entries through the real writers beside their floor (probe,
// open, one write of the same bytes, close): the 1,800-byte text entry of
// the worked example and its comma record; and an append to logs of growing
// size, which must cost the same.
#include "bench_support.h"
#include "control/errctl.h"
#include "log/log.h"

namespace bench {
namespace {

// The log is cut back to its starting size every so many entries, outside
// the timing, so that it does not grow without end.
constexpr int64_t kCutEvery = 1024;
constexpr int16_t kActionDefault = 1;
constexpr size_t kWorkedEntrySize = 1800;

// The worked example's properties, straight into the control's record.
void DescribeWorkedExample() {
  BenchControl& c = BenchControl::Get();
  c.SetText(kOffErrorUserID, "JSMITH");
  c.SetText(kOffErrorEXEName, "C:\\ORDERS\\ORDERS.EXE");
  c.SetText(kOffErrorModule, "frmOrder");
  c.SetText(kOffErrorProcedure, "cmdSave_Click");
  c.SetText(kOffErrorMessage, "Order record is locked by another user.");
  c.SetText(kOffErrorLogText, "Order 55812, customer 0093");
  c.SetText(kOffUserLogTitle1, "Customer");
  c.SetText(kOffUserLogField1, "Acme Hardware");
  for (uint16_t field :
       {kOffUserLogField2, kOffUserLogField3, kOffUserLogField4, kOffUserLogField5}) {
    c.SetText(field, "");
  }
  ErrCtlData* record = ErrCtl(c.Hctl());
  record->ErrorNumber = 1042;
  record->ErrorLevel = 30;
  record->ErrorLine = 220;
  record->ErrorLevelOVD = 0;
  record->ErrorBoxResponse = 4;
  record->LogEnabled = 1;
  record->BypassLog = 0;
}

using Writer = int16_t (*)(HCTL, const char*, int16_t);

// A log holding one entry, and the bytes one more entry appends.
struct LogOf {
  std::string path;
  size_t base;
  std::string entry;
};

LogOf Prepare(const std::string& name, Writer writer) {
  DescribeWorkedExample();
  LogOf log{ScratchPath(name), 0, ""};
  std::remove(log.path.c_str());
  writer(BenchControl::Get().Hctl(), log.path.c_str(), kActionDefault);
  log.base = SizeOf(log.path);
  writer(BenchControl::Get().Hctl(), log.path.c_str(), kActionDefault);
  log.entry = ReadWhole(log.path).substr(log.base);
  CutTo(log.path, log.base);
  return log;
}

void CutNowAndThen(benchmark::State& state, const LogOf& log, int64_t& written) {
  if (++written % kCutEvery != 0) return;
  state.PauseTiming();
  CutTo(log.path, log.base);
  state.ResumeTiming();
}

void Write(benchmark::State& state, const std::string& name, Writer writer, size_t expected) {
  const LogOf log = Prepare(name, writer);
  if (expected != 0 && log.entry.size() != expected) {
    state.SkipWithError("the entry is not the worked example's size");
    return;
  }
  const HCTL hctl = BenchControl::Get().Hctl();
  int64_t written = 0;
  int failed = 0;
  for (auto _ : state) {
    failed += writer(hctl, log.path.c_str(), kActionDefault) != 1;
    CutNowAndThen(state, log, written);
  }
  if (failed != 0) state.SkipWithError("a write failed");
  state.counters["entry_bytes"] = double(log.entry.size());
}

using Floor = void (*)(const char*, const std::string&);

void WriteFloor(benchmark::State& state, const std::string& name, Writer writer,
                Floor floor = FloorAppend) {
  const LogOf log = Prepare(name, writer);
  int64_t written = 0;
  for (auto _ : state) {
    floor(log.path.c_str(), log.entry);
    CutNowAndThen(state, log, written);
  }
  state.counters["entry_bytes"] = double(log.entry.size());
}

void BM_TextEntry(benchmark::State& state) {
  Write(state, "text.log", WriteTextLog, kWorkedEntrySize);
}
void BM_TextEntryFloor(benchmark::State& state) {
  WriteFloor(state, "text-floor.log", WriteTextLog);
}
void BM_TextEntryLockedFloor(benchmark::State& state) {
  WriteFloor(state, "text-locked-floor.log", WriteTextLog, LockedFloorAppend);
}
void BM_CommaRecordLockedFloor(benchmark::State& state) {
  WriteFloor(state, "comma-locked-floor.log", WriteCommaLog, LockedFloorAppend);
}
void BM_CommaRecord(benchmark::State& state) {
  Write(state, "comma.log", WriteCommaLog, 0);
}
void BM_CommaRecordFloor(benchmark::State& state) {
  WriteFloor(state, "comma-floor.log", WriteCommaLog);
}

// A comma record appended to a log of range(0) bytes (a sparse file: the
// writer only seeks to its end and takes its length).
void BM_AppendAt(benchmark::State& state) {
  DescribeWorkedExample();
  const LogOf log{ScratchPath("grown.log"), static_cast<size_t>(state.range(0)), ""};
  WriteWhole(log.path, "");
  CutTo(log.path, log.base);
  const HCTL hctl = BenchControl::Get().Hctl();
  int64_t written = 0;
  for (auto _ : state) {
    WriteCommaLog(hctl, log.path.c_str(), kActionDefault);
    CutNowAndThen(state, log, written);
  }
  std::remove(log.path.c_str());
}

BENCHMARK(BM_TextEntry)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_TextEntryFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_TextEntryLockedFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CommaRecord)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CommaRecordFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CommaRecordLockedFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_AppendAt)
    ->Arg(int64_t{1} << 10)
    ->Arg(int64_t{1} << 20)
    ->Arg(int64_t{1} << 26)
    ->Arg(int64_t{1} << 30)
    ->Apply([](auto* b) { Measured(b); });

const Targets kTargets([] {
  AddRatioTarget("text_entry_1800_bytes", "BM_TextEntry", "BM_TextEntryFloor", 1.3);
  AddRatioTarget("comma_record", "BM_CommaRecord", "BM_CommaRecordFloor", 1.3);
  // Against a floor that takes the same lock: the writers' own cost.
  AddInfoRatio("text_entry_vs_locked_floor", "BM_TextEntry", "BM_TextEntryLockedFloor");
  AddInfoRatio("comma_record_vs_locked_floor", "BM_CommaRecord", "BM_CommaRecordLockedFloor");
  // An append to a 1 GB log against one to a 1 KB log: it must not grow.
  AddRatioTarget("append_growth_1GB_vs_1KB", "BM_AppendAt/1073741824", "BM_AppendAt/1024", 1.25);
});

}  // namespace
}  // namespace bench
