// The benchmarks' host task, scratch files and the floor's file work.
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "record/hoststr.h"

// Gives the benchmarks one shared control, scratch files and message tables, child processes, and
// bare system-call appends to set beside the log writers. The control and the scratch directory
// are made on first use and then shared, so a property that one benchmark sets stays set for the
// next. The append functions open, write and close on each call and keep no descriptor in between.
// Where a function takes a Failure, that callback must not return: the code after it goes on as if
// the call had worked.
extern char** environ;

namespace bench {
namespace {

// Prints the text of errno, so it suits calls that set errno and has to come straight after the
// one that failed. posix_spawnp returns its error instead, which is why its failures are reported
// in other ways.
[[noreturn]] void Die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(2);
}

constexpr int kRepetitions = 5;

// Needs at least one time, since the end iterator of an empty vector must not be read; the library
// passes one time per repetition, here five.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

long g_soakPasses = 10000000;

}  // namespace

long SoakPasses() {
  return g_soakPasses;
}

void SetSoakPasses(long passes) {
  g_soakPasses = passes;
}

benchmark::internal::Benchmark* Measured(benchmark::internal::Benchmark* b) {
  return b->UseRealTime()
      ->Repetitions(kRepetitions)
      ->ComputeStatistics("min", Fastest)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond);
}

// The directory lasts until static objects are destroyed, which std::exit also does, so a run
// ended by Die or EndRun still removes it.
const std::string& ScratchDir() {
  static const dizez_test::TempDir dir;  // removed at exit
  return dir.Root();
}

std::string ScratchPath(const std::string& name) {
  return ScratchDir() + "/" + name;
}

BenchControl& BenchControl::Get() {
  // Kept for the life of the process, like the library it uses.
  static BenchControl* control = new BenchControl();
  return *control;
}

namespace {

dizez_test::TaskSettings BenchSettings() {
  dizez_test::TaskSettings settings;
  settings.checkRecordPointers = false;
  return settings;
}

}  // namespace

BenchControl::BenchControl() : task_(BenchSettings()) {}

void BenchControl::Saved(const std::string& name, const dizez::Value& value) {
  task_.form().SetSavedProperty(task_.ctl(), name, value);
}

// The text is passed as a C string, so it ends at its first zero byte.
void BenchControl::SetText(uint16_t offset, const std::string& text) {
  ReplaceStringProperty(Hctl(), offset, text.c_str());
}

namespace {

// Texts padded with blanks, as a table compiled from a source would be.
template <typename LevelOf>
std::string WriteTableOf(const std::string& name, int records, LevelOf levelOf) {
  std::vector<dizez_test::TableRow> rows;
  rows.reserve(static_cast<size_t>(records));
  for (int n = 1; n <= records; ++n) {
    // Numbers are 16-bit and signed, so records may be at most 32767; number 32768 would wrap to
    // -32768.
    rows.push_back({static_cast<int16_t>(n), levelOf(n), "Message " + std::to_string(n)});
  }
  const std::string path = ScratchPath(name);
  WriteWhole(path, dizez_test::TableBytes(rows, true, ' '));
  return path;
}

}  // namespace

// Numbering starts at 1, so the default levelOf of 0 matches no record and each level is n % 100:
// record 250 gets level 50.
std::string WriteTable(const std::string& name, int records, int levelOf, int16_t level) {
  return WriteTableOf(name, records,
                      [&](int n) { return n == levelOf ? level : static_cast<int16_t>(n % 100); });
}

std::string WriteLevelTable(const std::string& name, int records, int16_t level) {
  return WriteTableOf(name, records, [&](int) { return level; });
}

void EndRun(const char* bench, const std::string& what, int status) {
  std::fprintf(stderr, "%s bench: %s\n", bench, what.c_str());
  std::exit(status);
}

int AppendEntry(LogWriter writer, const std::string& path) {
  return writer(BenchControl::Get().Hctl(), path.c_str(), kActionDefault);
}

// A file shorter than size counts as not kept. The existence test comes first because file_size
// throws for a missing file.
bool Kept(const std::string& path, uint64_t size) {
  return std::filesystem::exists(path) && std::filesystem::file_size(path) >= size;
}

void WriteWholeOnce(const std::string& path, const std::function<void(FILE*)>& fill, Failure fail) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* out = std::fopen((path + ".part").c_str(), "wb");
  if (out == nullptr) fail("cannot write " + path);
  fill(out);
  // Closing writes out what stdio still buffers, so a full disk may show only here; the rename has
  // to wait for it, or a cut-off file could take the final name.
  if (std::fclose(out) != 0) fail("close " + path);
  std::filesystem::rename(path + ".part", path);
}

PipedChild StartPiped(const std::vector<std::string>& args, Failure fail) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the spawn returns.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // The child gives up its copy of the reading end; otherwise it would hold its own pipe open and
  // never learn that the parent had stopped reading.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  PipedChild child;
  const int spawned = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) fail("cannot run " + args[0]);
  ::close(fds[1]);
  // With the parent's writing end closed, reading out reaches end of file once the child's side is
  // closed. The caller now owns both the descriptor and the wait for pid.
  child.out = fds[0];
  return child;
}

// Also lengthens: an empty file cut to 1 << 30 becomes a sparse 1 GB log.
void CutTo(const std::string& path, size_t size) {
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) Die("truncate " + path);
}

size_t SizeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Die("stat " + path);
  return static_cast<size_t>(info.st_size);
}

void LetNewFilesAge() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

ProgramRun RunProgram(const std::vector<std::string>& args, bool quiet) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "bench: cannot run %s\n", args[0].c_str());
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this child, where getrusage for children would add up all those
  // waited for so far. A child killed by a signal counts as failed.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench: %s %s failed\n", args[0].c_str(),
                 args.size() > 1 ? args[1].c_str() : "");
    std::exit(2);
  }
  ProgramRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Whole seconds and microseconds are added apart: 1 s + 0 s and 700000 + 600000 us make 2.3 s.
  run.cpuSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
                   1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

void FloorAppend(const char* path, const std::string& bytes) {
  // Without O_CREAT the log must already exist.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) Die("open and lock");
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Die("write");
  // Closing the only descriptor of this open file also drops the flock.
  if (::close(fd) != 0) Die("close");
}

void UnlockedFloorAppend(const char* path, const std::string& bytes) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) Die("open");
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Die("write");
  if (::close(fd) != 0) Die("close");
}

namespace {

constexpr int kLogOpenFlags = O_RDWR | O_CREAT | O_NOCTTY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
constexpr unsigned kLogFactsMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_BTIME;

// Opens and locks as the log writer does; the descriptor.
int OpenLockedAsLog(const char* path) {
  const int fd = ::open(path, kLogOpenFlags, 0666);
  if (fd < 0) Die("open");
  // A free lock takes one call; the second, blocking one runs only when the first fails, so an
  // uncontended append stays at five calls.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && ::flock(fd, LOCK_EX) != 0) Die("lock");
  return fd;
}

void WriteAndClose(int fd, const std::string& bytes) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Die("write");
  if (::close(fd) != 0) Die("close");
}

// Whether statx takes a null name for the descriptor itself (Linux 6.11
// and later); an older kernel answers EFAULT and gets the empty name.
bool g_statxNullName = true;
// Called through a pointer, as the log writer calls it: the C library's
// declaration asks for a name.
int (*g_statx)(int, const char*, int, unsigned, struct statx*) = ::statx;

}  // namespace

void SameCallsFloorAppend(const char* path, const std::string& bytes) {
  const int fd = OpenLockedAsLog(path);
  struct statx info {};
  int got = -1;
  if (g_statxNullName) {
    got = g_statx(fd, nullptr, AT_EMPTY_PATH, kLogFactsMask, &info);
    // The flag stays false for the rest of the process, so an older kernel costs one extra statx
    // on the first append only. Any other error leaves it set and ends the run below.
    if (got != 0 && errno == EFAULT) g_statxNullName = false;
  }
  if (!g_statxNullName) got = g_statx(fd, "", AT_EMPTY_PATH, kLogFactsMask, &info);
  // The type is checked before the write, so nothing goes into a FIFO or a device.
  if (got != 0 || !S_ISREG(info.stx_mode)) Die("statx");
  WriteAndClose(fd, bytes);
}

void FstatPeerAppend(const char* path, const std::string& bytes) {
  const int fd = OpenLockedAsLog(path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) Die("fstat");
  WriteAndClose(fd, bytes);
}

}  // namespace bench
