// Whole log entries through the real writers beside their floors: the
// 1,800-byte text entry of the worked example and its comma record against
// the same-calls floor (the writer's five system calls, nothing else), the
// fstat peer and the 4-call floor; and an append to logs of growing size,
// which must cost the same.
#include <chrono>

#include "bench_support.h"
#include "log/log.h"
#include "record/errctl.h"

namespace bench {
namespace {

// The log is cut back to its starting size every so many entries, outside
// the timing, so that it does not grow without end.
constexpr int64_t kCutEvery = 1024;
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

// A log holding one entry, and the bytes one more entry appends.
struct LogOf {
  std::string path;
  size_t base;
  std::string entry;
};

LogOf Prepare(const std::string& name, LogWriter writer) {
  DescribeWorkedExample();
  LogOf log{ScratchPath(name), 0, ""};
  std::remove(log.path.c_str());
  AppendEntry(writer, log.path);
  log.base = SizeOf(log.path);
  AppendEntry(writer, log.path);
  log.entry = ReadWhole(log.path).substr(log.base);
  CutTo(log.path, log.base);
  LetNewFilesAge();
  return log;
}

void CutNowAndThen(benchmark::State& state, const LogOf& log, int64_t& written) {
  if (++written % kCutEvery != 0) return;
  state.PauseTiming();
  CutTo(log.path, log.base);
  state.ResumeTiming();
}

void Write(benchmark::State& state, const std::string& name, LogWriter writer, size_t expected) {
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

void WriteFloor(benchmark::State& state, const std::string& name, LogWriter writer,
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
void BM_TextEntryUnlockedFloor(benchmark::State& state) {
  WriteFloor(state, "text-unlocked-floor.log", WriteTextLog, UnlockedFloorAppend);
}
void BM_CommaRecordUnlockedFloor(benchmark::State& state) {
  WriteFloor(state, "comma-unlocked-floor.log", WriteCommaLog, UnlockedFloorAppend);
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

// The targets: each writer against the same-calls floor and the fstat peer
// in alternating batches, and (for information) against the 4-call floor
// (open for appending, flock, write, close) and the same without the lock. The logs grow
// through a whole run (a few megabytes) and are cut back only before it:
// a log cut behind the writer between its entries makes the next entry
// look at the log's end again, which is not the entry measured here.
constexpr int kPairs = 300;
constexpr int kBatch = 8;

void Paired(benchmark::State& state, const std::string& name, LogWriter writer,
            const std::string& figure) {
  const LogOf log = Prepare(name + ".log", writer);
  const LogOf floorLog = Prepare(name + "-floor.log", writer);
  const HCTL hctl = BenchControl::Get().Hctl();
  const auto product = [&] { writer(hctl, log.path.c_str(), kActionDefault); };
  const auto cut = [&] {
    CutTo(log.path, log.base);
    CutTo(floorLog.path, floorLog.base);
  };
  const auto nothing = [] {};
  const auto against = [&](Floor floor) {
    cut();
    return PairedRatio(
        kPairs, kBatch, product, [&] { floor(floorLog.path.c_str(), floorLog.entry); }, nothing);
  };
  double same = 0, fstatPeer = 0, fourCalls = 0, unlocked = 0;
  for (auto _ : state) {
    same = against(SameCallsFloorAppend);
    fstatPeer = against(FstatPeerAppend);
    fourCalls = against(FloorAppend);
    unlocked = against(UnlockedFloorAppend);
  }
  cut();
  state.counters["ratio"] = same;
  state.counters["vs_fstat_peer"] = fstatPeer;
  state.counters["vs_4_call_floor"] = fourCalls;
  SetFigure(figure + "_vs_same_calls_floor", same);
  SetFigure(figure + "_vs_fstat_peer", fstatPeer);
  SetInfo(figure + "_vs_4_call_floor", fourCalls);
  SetInfo(figure + "_vs_unlocked_floor", unlocked);
}

void BM_PairedTextEntry(benchmark::State& state) {
  Paired(state, "paired-text", WriteTextLog, "text_entry_1800_bytes");
}
void BM_PairedCommaRecord(benchmark::State& state) {
  Paired(state, "paired-comma", WriteCommaLog, "comma_record");
}

// An append to a 1 GB log against one to a 1 KB log, alternating.
void BM_PairedAppendGrowth(benchmark::State& state) {
  DescribeWorkedExample();
  constexpr size_t kSmall = size_t{1} << 10, kLarge = size_t{1} << 30;
  const std::string small = ScratchPath("grown-small.log"), large = ScratchPath("grown-large.log");
  WriteWhole(small, "");
  WriteWhole(large, "");
  CutTo(small, kSmall);
  CutTo(large, kLarge);
  const HCTL hctl = BenchControl::Get().Hctl();
  double ratio = 0;
  for (auto _ : state) {
    ratio = PairedRatio(
        kPairs, kBatch, [&] { WriteCommaLog(hctl, large.c_str(), kActionDefault); },
        [&] { WriteCommaLog(hctl, small.c_str(), kActionDefault); },
        [&] {
          CutTo(small, kSmall);
          CutTo(large, kLarge);
        });
  }
  std::remove(small.c_str());
  std::remove(large.c_str());
  state.counters["ratio"] = ratio;
  SetFigure("append_growth_1GB_vs_1KB", ratio);
}

// Durable logs (HostOptions::durableLogs, DIZEZ_DURABLE_LOGS for `dizez
// run`): the comma record synced to the disk before the log is let go,
// against the same record without the sync, alternating; and the durable
// record's own time. For information: what it costs is the disk's flush.
constexpr int kDurablePairs = 40;

void BM_PairedDurableCommaRecord(benchmark::State& state) {
  const LogOf durable = Prepare("durable-comma.log", WriteCommaLog);
  const LogOf plain = Prepare("plain-comma.log", WriteCommaLog);
  const HCTL hctl = BenchControl::Get().Hctl();
  double ratio = 0;
  double durableSeconds = 0;
  int durableEntries = 0;
  for (auto _ : state) {
    ratio = PairedRatio(
        kDurablePairs, kBatch,
        [&] {
          const auto began = std::chrono::steady_clock::now();
          win::SetDurableWrites(true);
          if (WriteCommaLog(hctl, durable.path.c_str(), kActionDefault) != 1) {
            state.SkipWithError("a durable write failed");
          }
          win::SetDurableWrites(false);
          durableSeconds +=
              std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
          ++durableEntries;
        },
        [&] { WriteCommaLog(hctl, plain.path.c_str(), kActionDefault); },
        [&] {
          CutTo(durable.path, durable.base);
          CutTo(plain.path, plain.base);
        });
  }
  const double microseconds = durableEntries != 0 ? 1e6 * durableSeconds / durableEntries : 0;
  state.counters["ratio"] = ratio;
  state.counters["durable_us"] = microseconds;
  SetInfo("comma_record_durable_vs_not", ratio);
  SetInfo("comma_record_durable_microseconds", microseconds);
}

// System calls per entry: the writer's less the 4-call floor's.
void CountSyscalls(benchmark::State& state, const std::string& name, LogWriter writer,
                   const char* figure) {
  const LogOf log = Prepare(name + ".log", writer);
  const LogOf floorLog = Prepare(name + "-floor.log", writer);
  const HCTL hctl = BenchControl::Get().Hctl();
  double product = 0, floor = 0;
  for (auto _ : state) {
    product = SyscallsPerCall([&] { writer(hctl, log.path.c_str(), kActionDefault); });
    floor = SyscallsPerCall([&] { FloorAppend(floorLog.path.c_str(), floorLog.entry); });
  }
  if (product < 0 || floor < 0) {
    state.SkipWithError("the system calls could not be counted");
    return;
  }
  state.counters["syscalls"] = product;
  state.counters["floor_syscalls"] = floor;
  SetFigure(figure, product - floor);
}

void BM_SyscallsTextEntry(benchmark::State& state) {
  CountSyscalls(state, "syscalls-text", WriteTextLog, "syscalls_text_entry_over_floor");
}
void BM_SyscallsCommaRecord(benchmark::State& state) {
  CountSyscalls(state, "syscalls-comma", WriteCommaLog, "syscalls_comma_record_over_floor");
}

BENCHMARK(BM_TextEntry)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_TextEntryFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_TextEntryUnlockedFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CommaRecord)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CommaRecordFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_CommaRecordUnlockedFloor)->Apply([](auto* b) { Measured(b); });
BENCHMARK(BM_AppendAt)
    ->Arg(int64_t{1} << 10)
    ->Arg(int64_t{1} << 20)
    ->Arg(int64_t{1} << 26)
    ->Arg(int64_t{1} << 30)
    ->Apply([](auto* b) { Measured(b); });

BENCHMARK(BM_PairedTextEntry)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedCommaRecord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedAppendGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedDurableCommaRecord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyscallsTextEntry)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyscallsCommaRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

const Targets kTargets([] {
  AddFigureTarget("text_entry_1800_bytes_vs_same_calls_floor", "BM_PairedTextEntry", 1.05);
  AddFigureTarget("comma_record_vs_same_calls_floor", "BM_PairedCommaRecord", 1.05);
  AddFigureTarget("text_entry_1800_bytes_vs_fstat_peer", "BM_PairedTextEntry", 1.00);
  AddFigureTarget("comma_record_vs_fstat_peer", "BM_PairedCommaRecord", 1.00);
  // An append to a 1 GB log against one to a 1 KB log: it must not grow.
  AddFigureTarget("append_growth_1GB_vs_1KB", "BM_PairedAppendGrowth", 1.25);
  // At most one system call more than the 4-call floor's: the statx.
  AddFigureTarget("syscalls_text_entry_over_floor", "BM_SyscallsTextEntry", 1);
  AddFigureTarget("syscalls_comma_record_over_floor", "BM_SyscallsCommaRecord", 1);
});

}  // namespace
}  // namespace bench
