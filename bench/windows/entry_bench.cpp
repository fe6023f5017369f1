// Log entries on the real desktop (under Wine): the control's whole
// log-only pass through the host, beside the Win32 floor that appends the
// same bytes with the least the desktop offers for one appender at a time
// (CreateFile sharing only reading, WriteFile, CloseHandle an entry), and
// the peer that keeps appenders apart with a lock instead (CreateFile,
// LockFileEx, WriteFile, CloseHandle).
//   entry_bench product FORMAT N LOG      N passes into LOG
//   entry_bench floor|peer FORMAT N LOG   N floor or peer entries into LOG
//   entry_bench time DIR                  all three, timed; the target lines
// FORMAT is comma or text. scripts/windows-bench counts the system calls
// of the first two under strace and runs the third.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../target_line.h"
#include "dizez/host.h"
#undef LoadLibrary  // the host's, not the desktop's

namespace {

constexpr int64_t kExplicitLevel = 75;  // logged, no box
constexpr int64_t kLine = 220;
constexpr int kRounds = 31;             // alternating pairs
constexpr int kEntriesARound = 200;
// The product within this of the floor.
constexpr double kFloorTarget = 1.30;

// The control on a form, describing errors the way the whole-process
// benchmark's application does (bench/whole/app.lua), one pass an entry.
class Product {
 public:
  Product(const std::string& format, const std::string& log)
      : library_(dizez::LoadLibrary("RAZIZ100", {DIZEZ_MODULE_DIR})), host_(dizez::HostOptions{}) {
    host_.Use(library_);
    control_ = &host_.CreateForm("Main").AddControl("DIzez", "Err");
    control_->Set("ErrorLogName", log);
    control_->Set("LogEnabled", true);
    control_->Set("LogFormat", int64_t{format == "text" ? 0 : 1});
    control_->Set("ErrorUserID", std::string("JSMITH"));
  }

  // One pass, logged; every entry the same size.
  void Entry() {
    control_->Set("ErrorModule", std::string("frmOrder"));
    control_->Set("ErrorProcedure", std::string("cmdSave_Click"));
    control_->Set("ErrorLine", kLine);
    control_->Set("ErrorLogText", std::string("Order 55812, customer 0093"));
    control_->Set("ErrorMessageVB", std::string("Order record is locked by another user."));
    control_->Set("ErrorLevelOVD", kExplicitLevel);
    control_->Set("ErrorNumber", int64_t{1042});
  }

 private:
  std::shared_ptr<dizez::Library> library_;
  dizez::Host host_;
  dizez::Control* control_ = nullptr;
};

// The floor: the entry's bytes appended whole by the one appender the
// share mode lets in, as the control's own open does (another opens for
// writing only once this one is closed).
bool FloorEntry(const std::string& log, const std::string& bytes) {
  const HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  return CloseHandle(file) && ok;
}

// The peer: the same append, appenders kept apart by a lock on the file
// instead (shared for writing, locked whole), as a program that does not
// know the share modes would.
bool LockingEntry(const std::string& log, const std::string& bytes) {
  const HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED whole{};
  DWORD written = 0;
  const bool ok = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) &&
                  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr) &&
                  written == bytes.size();
  return CloseHandle(file) && ok;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts the file back to size bytes.
void CutTo(const std::string& path, LONGLONG size) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER at;
  at.QuadPart = size;
  SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
}

// The bytes of the product's first entry in a new log, and of each entry
// after it (a comma record after the first begins with its separator).
struct EntrySample {
  std::string first;
  std::string next;
};

EntrySample EntryBytes(const std::string& format, const std::string& dir) {
  const std::string log = dir + "\\sample-" + format + ".log";
  DeleteFileA(log.c_str());
  Product product(format, log);
  product.Entry();
  EntrySample sample{ReadWhole(log), ""};
  product.Entry();
  sample.next = ReadWhole(log).substr(sample.first.size());
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// One way of appending, timed round by round into a log of its own that
// is cut back to its first entry before each round.
struct Contender {
  const char* name;
  std::string log;
  std::function<bool()> entry;
  LONGLONG base = 0;
  std::vector<double> times;  // seconds an entry, a round each
};

// Rounds of the product, the floor and the peer, each round started by the
// next of them in turn; the medians of the product's time over each
// other's, round by round. The product's bytes are checked against the
// sample the others write.
int Time(const std::string& format, const std::string& dir) {
  const std::string bytes = EntryBytes(format, dir).next;
  const std::string prefix = dir + "\\" + format + "-";
  Product product(format, prefix + "product.log");
  std::vector<Contender> contenders;
  contenders.push_back({"product", prefix + "product.log", [&] {
                          product.Entry();
                          return true;
                        }, 0, {}});
  contenders.push_back({"floor", prefix + "floor.log", [&] {
                          return FloorEntry(prefix + "floor.log", bytes);
                        }, 0, {}});
  contenders.push_back({"LockFileEx peer", prefix + "peer.log", [&] {
                          return LockingEntry(prefix + "peer.log", bytes);
                        }, 0, {}});
  for (Contender& c : contenders) {
    DeleteFileA(c.log.c_str());
    c.entry();
    c.base = static_cast<LONGLONG>(ReadWhole(c.log).size());
  }
  for (int round = 0; round < kRounds; ++round) {
    for (size_t turn = 0; turn < contenders.size(); ++turn) {
      Contender& c = contenders[(round + turn) % contenders.size()];
      CutTo(c.log, c.base);
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kEntriesARound; ++i) {
        if (!c.entry()) {
          std::fprintf(stderr, "entry_bench: the %s cannot write %s\n", c.name, c.log.c_str());
          return 2;
        }
      }
      c.times.push_back(Seconds(start) / kEntriesARound);
    }
  }
  const size_t grown = ReadWhole(contenders[0].log).size() - static_cast<size_t>(contenders[0].base);
  if (grown != bytes.size() * kEntriesARound) {
    std::fprintf(stderr, "entry_bench: the product wrote %zu bytes a round, not %zu\n", grown,
                 bytes.size() * kEntriesARound);
    return 2;
  }
  auto ratioTo = [&](const Contender& other) {
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      ratios.push_back(contenders[0].times[round] / other.times[round]);
    }
    return Median(ratios);
  };
  std::printf("info windows_%s_entry_us %.1f floor %.1f LockFileEx peer %.1f (%zu bytes)\n",
              format.c_str(), Median(contenders[0].times) * 1e6, Median(contenders[1].times) * 1e6,
              Median(contenders[2].times) * 1e6, bytes.size());
  std::printf("info windows_%s_entry_vs_lockfileex_peer %.2f\n", format.c_str(),
              ratioTo(contenders[2]));
  const std::string name = "windows_" + format + "_entry_vs_win32_floor";
  return bench::PrintTargetLine(name.c_str(), ratioTo(contenders[1]), kFloorTarget);
}

int Usage() {
  std::fprintf(stderr,
               "usage: entry_bench product|floor|peer comma|text N LOG\n"
               "       entry_bench time DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "time") {
      int missed = 0;
      for (const char* format : {"comma", "text"}) missed |= Time(format, args[1]);
      return missed;
    }
    if (args.size() != 4 || (args[1] != "comma" && args[1] != "text")) return Usage();
    const std::string& format = args[1];
    const int count = std::atoi(args[2].c_str());
    const std::string& log = args[3];
    if (args[0] == "product") {
      Product product(format, log);
      for (int i = 0; i < count; ++i) product.Entry();
      return 0;
    }
    if (args[0] == "floor" || args[0] == "peer") {
      const auto entry = args[0] == "floor" ? FloorEntry : LockingEntry;
      const std::string dir = log.substr(0, log.find_last_of("\\/"));
      const EntrySample sample = EntryBytes(format, dir.empty() ? "." : dir);
      const bool fresh = GetFileAttributesA(log.c_str()) == INVALID_FILE_ATTRIBUTES;
      for (int i = 0; i < count; ++i) {
        if (!entry(log, i == 0 && fresh ? sample.first : sample.next)) return 1;
      }
      return 0;
    }
    return Usage();
  } catch (const dizez::Error& error) {
    std::fprintf(stderr, "entry_bench: %s\n", error.what());
    return 1;
  }
}
