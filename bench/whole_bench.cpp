// Whole processes: `dizez run` of an application (bench/whole/app.lua)
// against the lean script a user would write instead (bench/whole/lean.lua:
// constants composed once, one write an entry, no seek), run by lua5.4 and
// by luajit; with a table, against the same script reading the table once
// into a Lua table. The two run in alternating pairs; each figure is the
// median, over the pairs, of the product's time over the script's. The
// first pair's logs and box traces must be the same bytes, the timestamps
// masked. Each path's CPU time (user and system, from wait4) is given
// beside its wall time as an info line: on a loaded machine it moves less.
// Start-up is `dizez run` of a script that does nothing against
// `lua5.4 -e ''`, and `dizez --version` against that empty script.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace bench {
namespace {

constexpr int kPairs = 11;  // at least 10, odd for a plain median
constexpr char kLua[] = "lua5.4";
constexpr char kLuaJit[] = "luajit";
// Every table record's level: an entry in the log, no box.
constexpr int16_t kLogOnlyLevel = 75;

std::string WholeScript(const std::string& name) {
  return std::string(DIZEZ_BENCH_WHOLE_DIR) + "/" + name;
}

// Runs argv (searched in PATH) with standard output to /dev/null and
// standard error to errPath; its wall time in seconds, or -1 when it could
// not be started or did not exit 0; its CPU time (user and system) in
// *cpuSeconds when asked.
double TimedRun(const std::vector<std::string>& argv, const std::string& errPath,
                double* cpuSeconds = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (cpuSeconds != nullptr) {
    *cpuSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
                  1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// True at the start of a timestamp: "Tue Dec 22 08:36:40 2026".
bool TimestampAt(const std::string& s, size_t at) {
  constexpr char kShape[] = "Aaa Aaa #9 99:99:99 9999";
  constexpr size_t kLength = sizeof kShape - 1;
  if (at + kLength > s.size()) return false;
  for (size_t i = 0; i < kLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[at + i]);
    const bool fits = kShape[i] == 'A'   ? (c >= 'A' && c <= 'Z')
                      : kShape[i] == 'a' ? (c >= 'a' && c <= 'z')
                      : kShape[i] == '9' ? (c >= '0' && c <= '9')
                      : kShape[i] == '#' ? (c == ' ' || (c >= '0' && c <= '9'))
                                         : c == static_cast<unsigned char>(kShape[i]);
    if (!fits) return false;
  }
  return true;
}

std::string MaskTimestamps(std::string s) {
  constexpr size_t kLength = 24;
  for (size_t at = 0; at < s.size(); ++at) {
    if (s[at] >= 'A' && s[at] <= 'Z' && TimestampAt(s, at)) {
      std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(at), kLength, '#');
      at += kLength - 1;
    }
  }
  return s;
}

// One path: what the application does, how many passes, the table's size
// (0: none), whether the boxes are answered, the peer's interpreter and the
// target.
struct WholePath {
  const char* figure;
  const char* kind;
  int passes;
  int records;
  bool boxes;
  const char* interpreter;
  double limit;
};

const std::string& TableOf(int records) {
  static std::map<int, std::string> paths;
  std::string& path = paths[records];
  if (path.empty()) {
    path = WriteLevelTable("whole-" + std::to_string(records) + ".dat", records, kLogOnlyLevel);
  }
  return path;
}

// Answers for every box: Retry and Ignore in turn.
std::string Answers(int boxes) {
  std::string answers;
  for (int i = 0; i < boxes; ++i) answers += i == 0 ? "4" : i % 2 ? ",5" : ",4";
  return answers;
}

void RunWholePath(benchmark::State& state, const WholePath& path) {
  const std::string app = WholeScript("app.lua");
  const std::string productLog = ScratchPath(std::string("whole-") + path.kind + ".log");
  const std::string plainLog = ScratchPath(std::string("whole-") + path.kind + "-peer.log");
  const std::string productErr = productLog + ".err", plainErr = plainLog + ".err";
  const std::string passes = std::to_string(path.passes);
  const std::string answers = path.boxes ? Answers(path.passes) : "";

  std::vector<std::string> product = {DIZEZ_BENCH_TOOL, "run"};
  if (path.boxes) product.insert(product.end(), {"--answers", answers});
  product.insert(product.end(), {app, path.kind, productLog, passes});
  std::vector<std::string> plain = {
      path.interpreter, WholeScript("lean.lua"), path.kind, plainLog, passes, app, answers};
  if (path.records != 0) {
    const std::string& table = TableOf(path.records);
    for (auto* argv : {&product, &plain}) {
      argv->insert(argv->end(), {table, std::to_string(path.records)});
    }
  }

  std::vector<double> ratios, cpuRatios;
  double productTime = 0, plainTime = 0, productCpu = 0, plainCpu = 0;
  bool failed = false, same = true;
  for (auto _ : state) {
    for (int pair = 0; pair < kPairs && !failed; ++pair) {
      std::remove(productLog.c_str());
      std::remove(plainLog.c_str());
      // Each goes first in every other pair.
      if (pair % 2 == 0) {
        productTime = TimedRun(product, productErr, &productCpu);
        plainTime = TimedRun(plain, plainErr, &plainCpu);
      } else {
        plainTime = TimedRun(plain, plainErr, &plainCpu);
        productTime = TimedRun(product, productErr, &productCpu);
      }
      failed = productTime <= 0 || plainTime <= 0;
      if (!failed && pair == 0) {
        same = MaskTimestamps(ReadWhole(productLog)) == MaskTimestamps(ReadWhole(plainLog)) &&
               ReadWhole(productErr) == ReadWhole(plainErr);
        failed = !same;
      }
      if (!failed) {
        ratios.push_back(productTime / plainTime);
        if (plainCpu > 0) cpuRatios.push_back(productCpu / plainCpu);
      }
    }
  }
  for (const std::string& file : {productLog, plainLog, productErr, plainErr}) {
    std::remove(file.c_str());
  }
  if (failed) {
    state.SkipWithError(same ? "a run failed" : "the logs or the box traces differ");
    return;
  }
  std::nth_element(ratios.begin(), ratios.begin() + kPairs / 2, ratios.end());
  const double ratio = ratios[kPairs / 2];
  state.counters["ratio"] = ratio;
  state.counters["passes"] = path.passes;
  SetFigure(path.figure, ratio);
  if (!cpuRatios.empty()) {
    std::nth_element(cpuRatios.begin(), cpuRatios.begin() + cpuRatios.size() / 2, cpuRatios.end());
    SetInfo(std::string(path.figure) + "_cpu", cpuRatios[cpuRatios.size() / 2]);
  }
}

constexpr WholePath kPaths[] = {
    {"whole_comma_log_only_vs_lean_lua", "comma", 20000, 0, false, kLua, 0.75},
    {"whole_comma_log_only_vs_luajit", "comma", 20000, 0, false, kLuaJit, 0.9},
    {"whole_text_log_only_vs_lean_lua", "text", 20000, 0, false, kLua, 0.75},
    {"whole_text_log_only_vs_luajit", "text", 20000, 0, false, kLuaJit, 0.9},
    {"whole_box_scripted_answers_vs_lean_lua", "box", 5000, 0, true, kLua, 0.75},
    {"whole_box_scripted_answers_vs_luajit", "box", 5000, 0, true, kLuaJit, 0.9},
    {"whole_file_lookup_1000_vs_table_once_lua", "file", 500, 1000, false, kLua, 0.8},
    {"whole_file_lookup_32767_vs_table_once_lua", "file", 20, kLargestTable, false, kLua, 0.8},
    {"whole_cache_1000_vs_table_once_lua", "cache", 20000, 1000, false, kLua, 0.8},
    {"whole_cache_32767_vs_table_once_lua", "cache", 20000, kLargestTable, false, kLua, 0.8},
};

void BM_Whole(benchmark::State& state) {
  RunWholePath(state, kPaths[state.range(0)]);
}

// Batches of runs of product against batches of runs of floor,
// alternating; the median of the product's time over the floor's, or -1
// when a run failed; the same of their CPU times in *cpuRatio.
double PairedStarts(const std::vector<std::string>& product,
                    const std::vector<std::string>& floor, double* cpuRatio) {
  constexpr int kBatch = 20;
  const std::string err = ScratchPath("start-up.err");
  bool failed = false;
  struct Batch {
    double seconds = 0, cpuSeconds = 0;
  };
  const auto batch = [&](const std::vector<std::string>& argv) {
    Batch total;
    for (int i = 0; i < kBatch; ++i) {
      double cpu = 0;
      const double time = TimedRun(argv, err, &cpu);
      failed = failed || time <= 0;
      total.seconds += time;
      total.cpuSeconds += cpu;
    }
    return total;
  };
  std::vector<double> ratios, cpuRatios;
  for (int pair = 0; pair < kPairs; ++pair) {
    Batch productTime, floorTime;
    if (pair % 2 == 0) {
      productTime = batch(product);
      floorTime = batch(floor);
    } else {
      floorTime = batch(floor);
      productTime = batch(product);
    }
    ratios.push_back(productTime.seconds / floorTime.seconds);
    if (floorTime.cpuSeconds > 0) cpuRatios.push_back(productTime.cpuSeconds / floorTime.cpuSeconds);
  }
  std::remove(err.c_str());
  if (failed) return -1;
  std::nth_element(ratios.begin(), ratios.begin() + kPairs / 2, ratios.end());
  *cpuRatio = 0;
  if (!cpuRatios.empty()) {
    std::nth_element(cpuRatios.begin(), cpuRatios.begin() + cpuRatios.size() / 2, cpuRatios.end());
    *cpuRatio = cpuRatios[cpuRatios.size() / 2];
  }
  return ratios[kPairs / 2];
}

// Start-up: `dizez run` of an application that does nothing against
// `lua5.4 -e ''`; and `dizez --version` against that empty application.
void BM_WholeStartUp(benchmark::State& state) {
  const std::vector<std::string> empty = {DIZEZ_BENCH_TOOL, "run", WholeScript("empty.lua")};
  double startUp = 0, version = 0, startUpCpu = 0, versionCpu = 0;
  for (auto _ : state) {
    startUp = PairedStarts(empty, {kLua, "-e", ""}, &startUpCpu);
    version = PairedStarts({DIZEZ_BENCH_TOOL, "--version"}, empty, &versionCpu);
  }
  if (startUp < 0 || version < 0) {
    state.SkipWithError("a run failed");
    return;
  }
  state.counters["ratio"] = startUp;
  state.counters["version_vs_empty_script"] = version;
  SetFigure("start_up_empty_script_vs_lua", startUp);
  SetFigure("version_vs_empty_script", version);
  SetInfo("start_up_empty_script_vs_lua_cpu", startUpCpu);
  SetInfo("version_vs_empty_script_cpu", versionCpu);
}

BENCHMARK(BM_Whole)
    ->DenseRange(0, static_cast<int>(std::size(kPaths)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_WholeStartUp)->Iterations(1)->Unit(benchmark::kSecond);

const Targets kTargets([] {
  // The product knows its format; a script only composes strings.
  for (size_t i = 0; i < std::size(kPaths); ++i) {
    AddFigureTarget(kPaths[i].figure, "BM_Whole/" + std::to_string(i), kPaths[i].limit);
  }
  AddFigureTarget("start_up_empty_script_vs_lua", "BM_WholeStartUp", 1.1);
  AddFigureTarget("version_vs_empty_script", "BM_WholeStartUp", 1.0);
});

}  // namespace
}  // namespace bench
