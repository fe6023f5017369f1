// What the benchmarks share: the control on a run-mode host task, a scratch
// directory, message tables of any size, the floor's plain POSIX file work,
// and the targets that `make bench` checks at the end of the run.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "host/vbapi.h"
#include "support/harness.h"
#include "support/scratch.h"

namespace bench {

// The largest table: every positive message number once.
constexpr int kLargestTable = 32767;

// The settings of every timed benchmark: real time, several repetitions,
// the fastest of them kept ("min") for the targets.
benchmark::internal::Benchmark* Measured(benchmark::internal::Benchmark* b);

// A scratch directory for the run, removed at exit.
const std::string& ScratchDir();
std::string ScratchPath(const std::string& name);

// A host task in run mode with form "Form1" and control "DIzez1" placed,
// the control linked into the program. One per process, made on first use.
// Records stay put: the control is timed as it runs in a host.
class BenchControl {
 public:
  static BenchControl& Get();
  dizez::Control& Ctl() { return task_.ctl(); }
  dizez::Form& Form() { return task_.form(); }
  HCTL Hctl() const { return task_.hctl(); }
  // Sets a property as a saved form does, past the run-time access rules.
  void Saved(const std::string& name, const dizez::Value& value);
  // Replaces a string property straight in the control's record.
  void SetText(uint16_t offset, const std::string& text);

 private:
  BenchControl();
  dizez_test::HostTask task_;
};

// Ends the run when its set-up fails: "<bench> bench: <what>" on standard
// error, and the exit status. Each benchmark's own Fail (a Failure) calls it.
[[noreturn]] void EndRun(const char* bench, const std::string& what, int status = 2);
using Failure = void (*)(const std::string& what);

// A log writer of the control (log/log.h: WriteTextLog, WriteCommaLog).
using LogWriter = int (*)(HCTL, const char*, int16_t);
// What the benchmarks' entries are written with: ActionDefault.
inline constexpr int16_t kActionDefault = 1;
// Appends the entry the control's record describes to path through
// writer; the writer's answer (1 when written).
int AppendEntry(LogWriter writer, const std::string& path);

// Whether a file made once and kept between runs (in build-bench/logs) is
// there with at least size bytes.
bool Kept(const std::string& path, uint64_t size);
// Makes path whole or not at all: its directory, then fill writes it to
// path.part, which is renamed to path once closed. A file that cannot be
// opened or closed is told to fail, which ends the run.
void WriteWholeOnce(const std::string& path, const std::function<void(FILE*)>& fill, Failure fail);

// A child running args (args[0] looked up in PATH) with its standard output
// a pipe to this process, whose reading end out is. A child that cannot be
// started is told to fail, which ends the run.
struct PipedChild {
  pid_t pid = -1;
  int out = -1;
};
PipedChild StartPiped(const std::vector<std::string>& args, Failure fail);

// Writes a table of records numbered 1 to records (level: number % 100,
// except the record whose level is given), returns its path.
std::string WriteTable(const std::string& name, int records, int levelOf = 0, int16_t level = 0);
// The same with every record at level.
std::string WriteLevelTable(const std::string& name, int records, int16_t level);
// Whole-file helpers for set-up (not timed): the harness's.
inline constexpr auto& ReadWhole = dizez_test::ReadFile;
inline constexpr auto& WriteWhole = dizez_test::WriteFile;
void CutTo(const std::string& path, size_t size);
size_t SizeOf(const std::string& path);

// Waits until files made now are older than the youngest whose end the
// desktop's file services keep (a hundredth of a second): a log is measured as
// a log that has been there a while, not as one made that instant.
void LetNewFilesAge();

// The floor of an appended entry: open for appending, the whole-file lock
// that the log writer takes too (flock, held until the close), one write of
// bytes, close. Aborts the run when a call fails.
void FloorAppend(const char* path, const std::string& bytes);

// The same without the lock: what appending costs when no other process
// may append. Shown for information.
void UnlockedFloorAppend(const char* path, const std::string& bytes);

// The same-calls floor: the five system calls a log entry makes, with the
// log writer's own flags and nothing else: open (read and write, create,
// append, no blocking, no controlling terminal), flock without blocking
// (blocking only if another holds it), statx of the open file asking for
// type, mode, identity, size and birth only (no times), one write, close.
// Five is the least for the entry's guarantees: no open flag refuses a FIFO
// with a reader or a device, and the statx tells that with the length and
// the file's identity.
void SameCallsFloorAppend(const char* path, const std::string& bytes);

// The same calls with a plain fstat for the statx: what a program that
// checks the file in the usual way makes. It asks for the file's times,
// which makes the next write update the inode, so the log writer is faster:
// a peer, not a floor.
void FstatPeerAppend(const char* path, const std::string& bytes);

// The system calls that one call of call makes, counted in a child process
// traced by this one (the difference between two runs of different
// lengths, so that start and exit do not count); -1 when the child cannot
// be traced.
double SyscallsPerCall(const std::function<void()>& call);

// A whole program run as a child (args[0] looked up in PATH), its standard
// output (and with quiet its standard error) to /dev/null, waited for: its
// wall time, user and system time and peak memory. Ends the run when it
// cannot start or does not exit 0.
struct ProgramRun {
  double seconds = 0;
  double cpuSeconds = 0;
  long maxRssKb = 0;
};
ProgramRun RunProgram(const std::vector<std::string>& args, bool quiet = false);

// Targets checked at the end of the run; a target whose benchmarks were not
// run (filtered out) is left out. A ratio target compares the fastest
// repetition of two benchmarks run in this process; a figure is a number
// that a benchmark measures itself and reports with SetFigure.
void AddRatioTarget(const std::string& name, const std::string& product, const std::string& floor,
                    double limit);
void AddFigureTarget(const std::string& name, const std::string& benchmark, double limit);
void SetFigure(const std::string& name, double measured);
// A figure shown for information ("info <name> <measured>"), never a target.
void SetInfo(const std::string& name, double measured);

// How many passes the long run makes (--soak_passes=N, default ten million).
long SoakPasses();
void SetSoakPasses(long passes);

// The ratio of product to floor measured in alternating batches of calls,
// each batch timed by itself, so that a machine whose load changes during
// the run slows both alike: the median, over the pairs of neighbouring
// batches, of the product's time over the floor's. between runs after each
// pair, untimed.
template <typename Product, typename Floor, typename Between>
double PairedRatio(int pairs, int batch, Product&& product, Floor&& floor, Between&& between) {
  using Clock = std::chrono::steady_clock;
  const auto timed = [batch](auto&& calls) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < batch; ++i) calls();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ratios;
  ratios.reserve(static_cast<size_t>(pairs));
  for (int pair = 0; pair < pairs; ++pair) {
    // Each goes first in every other pair, so that neither gains from its
    // place.
    double productTime = 0, floorTime = 0;
    if (pair % 2 == 0) {
      productTime = timed(product);
      floorTime = timed(floor);
    } else {
      floorTime = timed(floor);
      productTime = timed(product);
    }
    if (floorTime > 0) ratios.push_back(productTime / floorTime);
    between();
  }
  if (ratios.empty()) return 0;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  return ratios[ratios.size() / 2];
}

// Registers targets from a file's static initialisation.
struct Targets {
  template <typename Register>
  explicit Targets(Register add) {
    add();
  }
};

}  // namespace bench
