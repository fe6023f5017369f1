// The benchmarks' host task, scratch files and the floor's file work.
#include "bench_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "control/control.h"
#include "library/library.h"
#include "record/hoststr.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace bench {
namespace {

constexpr size_t kTextBytes = 200;
constexpr char kHeaderText[] = "JX DIZ entry.";

[[noreturn]] void Die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(2);
}

void AppendRecord(std::string* out, int16_t number, int16_t level, const std::string& text) {
  for (int16_t value : {number, level}) {
    const auto bits = static_cast<uint16_t>(value);
    out->push_back(static_cast<char>(bits & 0xFF));
    out->push_back(static_cast<char>(bits >> 8));
  }
  std::string field = text.substr(0, kTextBytes);
  field.resize(kTextBytes, ' ');
  out->append(field);
}

constexpr int kRepetitions = 5;

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

long gSoakPasses = 10000000;

}  // namespace

long SoakPasses() {
  return gSoakPasses;
}

void SetSoakPasses(long passes) {
  gSoakPasses = passes;
}

benchmark::internal::Benchmark* Measured(benchmark::internal::Benchmark* b) {
  return b->UseRealTime()
      ->Repetitions(kRepetitions)
      ->ComputeStatistics("min", Fastest)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond);
}

const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "dizez-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Die("mkdtemp");
    std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
    return pattern;
  }();
  return dir;
}

std::string ScratchPath(const std::string& name) {
  return ScratchDir() + "/" + name;
}

BenchControl& BenchControl::Get() {
  // Kept for the life of the process, like the library it uses.
  static BenchControl* control = new BenchControl();
  return *control;
}

BenchControl::BenchControl() {
  static auto library = dizez::RegisterStaticLibrary(
      kModuleName, dizez::StaticEntryPoints{LibMain, VBINITCC, VBTERMCC, WEP, &kLibraryResources});
  dizez::HostOptions options;
  options.mode = dizez::Mode::Run;
  host_ = std::make_unique<dizez::Host>(options);
  host_->Use(library);
  form_ = &host_->CreateForm("Form1");
  ctl_ = &form_->AddControl("DIzez", "DIzez1");
}

void BenchControl::Saved(const std::string& name, const dizez::Value& value) {
  form_->SetSavedProperty(*ctl_, name, value);
}

void BenchControl::SetText(uint16_t offset, const std::string& text) {
  ReplaceStringProperty(Hctl(), offset, text.c_str());
}

namespace {

template <typename LevelOf>
std::string WriteTableOf(const std::string& name, int records, LevelOf levelOf) {
  std::string bytes;
  AppendRecord(&bytes, 0, 0, kHeaderText);
  for (int n = 1; n <= records; ++n) {
    AppendRecord(&bytes, static_cast<int16_t>(n), levelOf(n), "Message " + std::to_string(n));
  }
  const std::string path = ScratchPath(name);
  WriteWhole(path, bytes);
  return path;
}

}  // namespace

std::string WriteTable(const std::string& name, int records, int levelOf, int16_t level) {
  return WriteTableOf(name, records,
                      [&](int n) { return n == levelOf ? level : static_cast<int16_t>(n % 100); });
}

std::string WriteLevelTable(const std::string& name, int records, int16_t level) {
  return WriteTableOf(name, records, [&](int) { return level; });
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Die("write " + path);
}

void CutTo(const std::string& path, size_t size) {
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) Die("truncate " + path);
}

size_t SizeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Die("stat " + path);
  return static_cast<size_t>(info.st_size);
}

void LetNewFilesAge() {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

void FloorAppend(const char* path, const std::string& bytes) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) Die("open and lock");
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Die("write");
  if (::close(fd) != 0) Die("close");
}

void UnlockedFloorAppend(const char* path, const std::string& bytes) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) Die("open");
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Die("write");
  if (::close(fd) != 0) Die("close");
}

}  // namespace bench
