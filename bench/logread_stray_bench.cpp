// Reading a text log with another program's lines between its entries, as
// `echo >>` leaves them while the writers append (docs/RELIABILITY.md's outside
// appender: a line after three entries in eight): `dizez log show` over it,
// as JSON Lines (read on several threads) and as the table (one pass),
// against the same programs over a clean log of the same size, per byte,
// and against `wc -l`. The logs are made once in build-bench/logs from the
// real writer's entries.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench_support.h"
#include "dizez/logreader.h"
#include "log/log.h"
#include "record/errctl.h"

namespace bench {
namespace {

constexpr uint64_t kLogSize = uint64_t{256} << 20;
constexpr int kSeedEntries = 1000;
constexpr int kPairs = 5;
// Lines of the other program: after entries 0, 3 and 5 of every eight.
constexpr unsigned kStrayMask = (1u << 0) | (1u << 3) | (1u << 5);

[[noreturn]] void Fail(const std::string& what) {
  EndRun("stray logread", what);
}

// The k-th entry of the seed: texts of a few bytes to a few kilobytes,
// some with line breaks.
void Describe(int k) {
  BenchControl& c = BenchControl::Get();
  std::string message = "Order record " + std::to_string(k) + " is locked by another user.";
  if (k % 5 == 1) message += "\r\nDetails: the lock is held by " + std::string(k % 300, 'x');
  c.SetText(kOffErrorUserID, k % 2 ? "JSMITH" : "ADOE");
  c.SetText(kOffErrorEXEName, "C:\\ORDERS\\ORDERS.EXE");
  c.SetText(kOffErrorModule, k % 3 ? "frmOrder" : "modBatch");
  c.SetText(kOffErrorProcedure, "cmdSave_Click");
  c.SetText(kOffErrorMessage, message);
  c.SetText(kOffErrorLogText, std::string(k % 7 == 0 ? 4000 : 40, 'o'));
  c.SetText(kOffUserLogTitle1, "Customer");
  c.SetText(kOffUserLogField1, k % 3 == 0 ? "Acme Hardware" : "");
  ErrCtlData* record = ErrCtl(c.Hctl());
  record->ErrorNumber = static_cast<int16_t>(1000 + k % 37);
  record->ErrorLevel = static_cast<int16_t>((k * 7) % 100);
  record->ErrorLine = 100 + k;
  record->ErrorLevelOVD = 0;
  record->ErrorBoxResponse = static_cast<int16_t>(1 + k % 7);
  record->LogEnabled = 1;
  record->BypassLog = 0;
}

// The seed's entries, each as written.
std::vector<std::string> SeedEntries() {
  const std::string seedPath = ScratchPath("stray-seed.log");
  std::remove(seedPath.c_str());
  for (int k = 0; k < kSeedEntries; ++k) {
    Describe(k);
    AppendEntry(WriteTextLog, seedPath);
  }
  const std::string seed = ReadWhole(seedPath);
  std::vector<std::string> entries;
  dizez::logs::LogParser parser(
      [&](const dizez::logs::Entry& e) { entries.push_back(seed.substr(e.offset, e.size)); },
      [&](const dizez::logs::Problem& p) { Fail("seed: " + p.reason); });
  parser.Feed(seed);
  parser.Finish();
  if (entries.size() != kSeedEntries) Fail("seed: not every entry read back");
  return entries;
}

// Writes the seed's entries over and over to path up to size bytes, with
// the other program's lines between them when stray is set.
void WriteLog(const std::string& path, const std::vector<std::string>& entries, bool stray,
              uint64_t size) {
  WriteWholeOnce(
      path,
      [&](FILE* out) {
        uint64_t written = 0;
        for (unsigned n = 0; written < size; ++n) {
          const std::string& entry = entries[n % entries.size()];
          written += std::fwrite(entry.data(), 1, entry.size(), out);
          if (stray && (kStrayMask >> (n % 8) & 1u) != 0) {
            char line[32];
            const int length = std::snprintf(line, sizeof line, "outside line %07u\n", n);
            written += std::fwrite(line, 1, static_cast<size_t>(length), out);
          }
        }
      },
      Fail);
}

std::string LogPath(const char* name) {
  return std::string(DIZEZ_BENCH_LOGS) + "/" + name;
}

// Kept between runs.
void MakeLogs(const std::string& stray, const std::string& clean) {
  if (Kept(stray, kLogSize) && Kept(clean, kLogSize)) return;
  const std::vector<std::string> entries = SeedEntries();
  WriteLog(stray, entries, true, kLogSize);
  WriteLog(clean, entries, false, kLogSize);
}

// The fastest of kPairs runs of args over path, the runs of the other log
// between them.
void StrayVsClean(benchmark::State& state, const std::vector<std::string>& args,
                  const std::string& figure, const std::string& wcInfo) {
  const std::string stray = LogPath("stray.log"), clean = LogPath("stray-clean.log");
  MakeLogs(stray, clean);
  auto with = [&](const std::string& path) {
    std::vector<std::string> run = args;
    run.push_back(path);
    return run;
  };
  double straySeconds = 1e9, cleanSeconds = 1e9, wcSeconds = 1e9;
  for (auto _ : state) {
    RunProgram({"wc", "-l", stray});  // both into the page cache
    RunProgram({"wc", "-l", clean});
    for (int pair = 0; pair < kPairs; ++pair) {
      // Its stray reports written, to /dev/null.
      straySeconds = std::min(straySeconds, RunProgram(with(stray), true).seconds);
      cleanSeconds = std::min(cleanSeconds, RunProgram(with(clean), true).seconds);
      wcSeconds = std::min(wcSeconds, RunProgram({"wc", "-l", stray}).seconds);
    }
  }
  const double perByte = (straySeconds / static_cast<double>(std::filesystem::file_size(stray))) /
                         (cleanSeconds / static_cast<double>(std::filesystem::file_size(clean)));
  state.counters["ratio"] = perByte;
  state.counters["stray_s"] = straySeconds;
  state.counters["clean_s"] = cleanSeconds;
  state.counters["wc_s"] = wcSeconds;
  SetFigure(figure, perByte);
  SetInfo(wcInfo, straySeconds / wcSeconds);
}

void BM_LogShowJsonStrayLines(benchmark::State& state) {
  StrayVsClean(state, {DIZEZ_BENCH_TOOL, "log", "show", "--format", "json"},
               "log_show_json_stray_vs_clean", "log_show_json_stray_256MB_vs_wc");
}
void BM_LogShowTableStrayLines(benchmark::State& state) {
  StrayVsClean(state, {DIZEZ_BENCH_TOOL, "log", "show", "--no-pager"},
               "log_show_table_stray_vs_clean", "log_show_table_stray_256MB_vs_wc");
}

BENCHMARK(BM_LogShowJsonStrayLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogShowTableStrayLines)->Iterations(1)->Unit(benchmark::kMillisecond);

const Targets kTargets([] {
  // A line of another program after three entries in eight costs the
  // reader at most three times what the same bytes of clean log cost: the
  // parser stays linear (logreader/parser.cpp).
  AddFigureTarget("log_show_json_stray_vs_clean", "BM_LogShowJsonStrayLines", 3);
  AddFigureTarget("log_show_table_stray_vs_clean", "BM_LogShowTableStrayLines", 3);
});

}  // namespace
}  // namespace bench
