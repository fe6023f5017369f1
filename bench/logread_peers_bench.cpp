// The log reader beside what a user would run instead on the big comma log
// (100 MB, or --log_mb=N): miller (`mlr --icsv --ojsonl cat`) and Python's
// csv module (bench/peers/csv_to_jsonl.py) turning its cleaned CSV copy
// into JSON Lines, against `dizez log show --format json` of the log itself,
// in CPU time with every program pinned to one processor; and `dizez log
// show --sqlite` against `sqlite3 .import` of the cleaned copy plus the
// same two indexes (number, time), in wall time. Medians of alternating
// pairs.
#include <cstdio>

#include "bench_support.h"
#include "logread_logs.h"

namespace bench {
namespace {

constexpr int kPairs = 3;
constexpr char kPython[] = "/usr/bin/python3";  // Debian's, not a wrapper

// The median over alternating pairs of product's measure over peer's.
template <typename Measure>
double PairedRuns(const std::vector<std::string>& product, const std::vector<std::string>& peer,
                  Measure measure) {
  std::vector<double> ratios;
  for (int pair = 0; pair < kPairs; ++pair) {
    double productTime = 0, peerTime = 0;
    if (pair % 2 == 0) {
      productTime = measure(product);
      peerTime = measure(peer);
    } else {
      peerTime = measure(peer);
      productTime = measure(product);
    }
    ratios.push_back(productTime / peerTime);
  }
  return Median(ratios);
}

double PinnedCpu(const std::vector<std::string>& args) {
  return RunPinned(args).cpuSeconds;
}

std::string BigCommaLog() {
  return MadeLog("month-" + BigLogName() + ".csv", true, BigLogBytes());
}

void BM_LogShowVsMiller(benchmark::State& state) {
  const std::string log = BigCommaLog();
  const std::string clean = CleanedCsvOf(log);
  const std::vector<std::string> show = {DIZEZ_BENCH_TOOL, "log", "show", "--format", "json", log};
  double ratio = 0;
  for (auto _ : state) {
    ratio = PairedRuns(show, {"mlr", "--icsv", "--ojsonl", "cat", clean}, PinnedCpu);
  }
  state.counters["ratio"] = ratio;
  SetFigure("log_show_json_comma_cpu_pinned_vs_miller", ratio);
}

void BM_LogShowVsPython(benchmark::State& state) {
  const std::string log = BigCommaLog();
  const std::string clean = CleanedCsvOf(log);
  const std::vector<std::string> show = {DIZEZ_BENCH_TOOL, "log", "show", "--format", "json", log};
  const std::string script = std::string(DIZEZ_BENCH_PEERS_DIR) + "/csv_to_jsonl.py";
  double ratio = 0;
  for (auto _ : state) {
    ratio = PairedRuns(show, {kPython, script, clean}, PinnedCpu);
  }
  state.counters["ratio"] = ratio;
  SetFigure("log_show_json_comma_cpu_pinned_vs_python_csv", ratio);
}

void BM_LogSqliteVsImport(benchmark::State& state) {
  const std::string log = BigCommaLog();
  const std::string clean = CleanedCsvOf(log);
  const std::string productDb = ScratchPath("show.db"), peerDb = ScratchPath("import.db");
  const std::vector<std::string> product = {DIZEZ_BENCH_TOOL, "log", "show", "--sqlite",
                                            productDb, log};
  const std::vector<std::string> peer = {
      "sqlite3", peerDb, ".import --csv '" + clean + "' entries",
      "CREATE INDEX entries_number ON entries(number)",
      "CREATE INDEX entries_time ON entries(timestamp)"};
  const auto wall = [&](const std::vector<std::string>& args) {
    std::remove(productDb.c_str());
    std::remove(peerDb.c_str());
    return RunProgram(args).seconds;
  };
  double ratio = 0;
  for (auto _ : state) ratio = PairedRuns(product, peer, wall);
  std::remove(productDb.c_str());
  std::remove(peerDb.c_str());
  state.counters["ratio"] = ratio;
  SetFigure("log_sqlite_vs_sqlite3_import_and_index", ratio);
}

BENCHMARK(BM_LogShowVsMiller)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogShowVsPython)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogSqliteVsImport)->Iterations(1)->Unit(benchmark::kMillisecond);

const Targets kTargets([] {
  AddFigureTarget("log_show_json_comma_cpu_pinned_vs_miller", "BM_LogShowVsMiller", 0.15);
  AddFigureTarget("log_show_json_comma_cpu_pinned_vs_python_csv", "BM_LogShowVsPython", 0.15);
  AddFigureTarget("log_sqlite_vs_sqlite3_import_and_index", "BM_LogSqliteVsImport", 1.3);
});

}  // namespace
}  // namespace bench
