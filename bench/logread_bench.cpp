// Reading the logs back: `dizez log show --format json` over a big log of
// each format (100 MB, or --log_mb=N) beside `wc -l` on the same file in CPU
// time, every program pinned to one processor, and in wall time with the
// reader's threads (for information); its memory on the big log against a
// 10 MB one (it streams); CSV and a filtered show (for information); and how
// soon `dizez log follow` prints an entry after the writer has closed the
// log. Every program runs whole as a child, output to /dev/null, the file in
// the page cache; each figure is the median over alternating pairs.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "bench_support.h"
#include "log/log.h"
#include "logread_logs.h"

namespace bench {
namespace {

constexpr uint64_t kSmallLog = uint64_t{10} << 20;
constexpr int kPairs = 5;
constexpr int kFollowEntries = 40;

[[noreturn]] void Fail(const std::string& what) {
  EndRun("logread", what);
}

std::string BigLog(bool comma) {
  return MadeLog("month-" + BigLogName() + (comma ? ".csv" : ".log"), comma, BigLogBytes());
}

void ShowVsWc(benchmark::State& state, bool comma, const std::string& prefix) {
  const std::string bigPath = BigLog(comma);
  const std::string smallPath = MadeLog(comma ? "month-10MB.csv" : "month-10MB.log", comma,
                                        kSmallLog);
  const std::vector<std::string> wc = {"wc", "-l", bigPath};
  const std::vector<std::string> show = {DIZEZ_BENCH_TOOL, "log",  "show",
                                         "--format",       "json", bigPath};
  double cpu = 0, wall = 0, memory = 0;
  for (auto _ : state) {
    RunProgram(wc);  // into the page cache
    std::vector<double> cpuRatios, wallRatios;
    for (int pair = 0; pair < kPairs; ++pair) {
      // Each goes first in every other pair.
      const bool showFirst = pair % 2 == 0;
      const ProgramRun first = RunPinned(showFirst ? show : wc);
      const ProgramRun second = RunPinned(showFirst ? wc : show);
      const ProgramRun& s = showFirst ? first : second;
      const ProgramRun& w = showFirst ? second : first;
      cpuRatios.push_back(s.cpuSeconds / std::max(w.cpuSeconds, 1e-3));
      // Memory with the reader's threads (pinned it reads in one pass):
      // the 10 MB show below runs with them too.
      const ProgramRun threaded = RunProgram(show);
      memory = std::max(memory, static_cast<double>(threaded.maxRssKb));
      const ProgramRun single = RunProgram(wc);
      wallRatios.push_back(threaded.seconds / single.seconds);
    }
    cpu = Median(cpuRatios);
    wall = Median(wallRatios);
    const ProgramRun smallShow =
        RunProgram({DIZEZ_BENCH_TOOL, "log", "show", "--format", "json", smallPath});
    memory /= static_cast<double>(smallShow.maxRssKb);
  }
  state.counters["cpu_vs_wc"] = cpu;
  state.counters["wall_vs_wc"] = wall;
  state.counters["rss_vs_10MB"] = memory;
  SetFigure(prefix + "_cpu_pinned_vs_wc", cpu);
  SetInfo(prefix + "_wall_threads_vs_wc", wall);
  SetFigure(prefix + "_memory_big_vs_10MB", memory);
}

// The other ways a month is read, once each on the big log, beside wc -l in
// wall time: CSV, and JSON Lines of a filtered few; and the table that
// `log show` prints when no format is asked for, in CPU time pinned.
void Exports(benchmark::State& state, bool comma, const std::string& prefix) {
  const std::string path = BigLog(comma);
  double wc = 0, csv = 0, filtered = 0, table = 0;
  for (auto _ : state) {
    RunProgram({"wc", "-l", path});  // into the page cache
    wc = RunProgram({"wc", "-l", path}).seconds;
    csv = RunProgram({DIZEZ_BENCH_TOOL, "log", "show", "--format", "csv", path}).seconds;
    filtered = RunProgram({DIZEZ_BENCH_TOOL, "log", "show", "--format", "json", "--number",
                           "1007", "--level-min", "60", "--since", "1994-03-10", "--until",
                           "1994-03-20", path})
                   .seconds;
    const double wcCpu = RunPinned({"wc", "-l", path}).cpuSeconds;
    table = RunPinned({DIZEZ_BENCH_TOOL, "log", "show", path}).cpuSeconds / std::max(wcCpu, 1e-3);
  }
  state.counters["wc_s"] = wc;
  state.counters["csv_s"] = csv;
  state.counters["filtered_s"] = filtered;
  SetInfo(prefix + "_csv_wall_vs_wc", csv / wc);
  SetInfo(prefix + "_filtered_json_wall_vs_wc", filtered / wc);
  SetInfo(prefix + "_table_cpu_pinned_vs_wc", table);
}

void BM_LogExportText(benchmark::State& state) {
  Exports(state, false, "log_show_text");
}
void BM_LogExportComma(benchmark::State& state) {
  Exports(state, true, "log_show_comma");
}
void BM_LogShowText(benchmark::State& state) {
  ShowVsWc(state, false, "log_show_json_text");
}
void BM_LogShowComma(benchmark::State& state) {
  ShowVsWc(state, true, "log_show_json_comma");
}

// The longest time, over entries written one by one, from the writer's
// return (the log closed) to the follower's line of that entry.
void FollowLatency(benchmark::State& state, LogWriter writer, const char* name,
                   const std::string& figure) {
  const std::string path = ScratchPath(name);
  double longest = 0;
  for (auto _ : state) {
    std::remove(path.c_str());
    DescribeVaried(0);
    AppendEntry(writer, path);
    const PipedChild follower = StartPiped({DIZEZ_BENCH_TOOL, "log", "follow", path, "--from-start",
                                            "--count", std::to_string(kFollowEntries + 1)},
                                           Fail);
    FILE* lines = fdopen(follower.out, "r");
    char* line = nullptr;
    size_t capacity = 0;
    // The entry already there: the follower is running.
    if (getline(&line, &capacity, lines) < 0) Fail("the follower printed nothing");
    for (int k = 1; k <= kFollowEntries; ++k) {
      DescribeVaried(k);
      AppendEntry(writer, path);
      const auto closed = std::chrono::steady_clock::now();
      if (getline(&line, &capacity, lines) < 0) Fail("the follower stopped");
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closed)
              .count();
      longest = std::max(longest, ms);
      // Entries come apart in time, as an application's errors do.
      usleep(5000);
    }
    free(line);
    fclose(lines);
    int status = 0;
    waitpid(follower.pid, &status, 0);
  }
  state.counters["longest_ms"] = longest;
  SetFigure(figure, longest);
}

void BM_LogFollowText(benchmark::State& state) {
  FollowLatency(state, WriteTextLog, "follow.log", "log_follow_text_latency_ms");
}
void BM_LogFollowComma(benchmark::State& state) {
  FollowLatency(state, WriteCommaLog, "follow.csv", "log_follow_comma_latency_ms");
}

BENCHMARK(BM_LogShowText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogShowComma)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogExportText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogExportComma)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFollowText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFollowComma)->Iterations(1)->Unit(benchmark::kMillisecond);

const Targets kTargets([] {
  // show --format json in CPU time, pinned to one processor, against wc -l
  // on the same file.
  AddFigureTarget("log_show_json_text_cpu_pinned_vs_wc", "BM_LogShowText", 6);
  AddFigureTarget("log_show_json_comma_cpu_pinned_vs_wc", "BM_LogShowComma", 8);
  // Streaming: reading the big log takes hardly more memory than 10 MB.
  AddFigureTarget("log_show_json_text_memory_big_vs_10MB", "BM_LogShowText", 1.5);
  AddFigureTarget("log_show_json_comma_memory_big_vs_10MB", "BM_LogShowComma", 1.5);
  AddFigureTarget("log_follow_text_latency_ms", "BM_LogFollowText", 100);
  AddFigureTarget("log_follow_comma_latency_ms", "BM_LogFollowComma", 100);
});

}  // namespace
}  // namespace bench
