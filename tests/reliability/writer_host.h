// The writers of the reliability scenarios: one host task per process with
// the control placed, appending log-only entries whose every byte follows
// from the writer's number and the entry's, so that a log read back after
// kills, full disks and rotations can be checked entry by entry.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "dizez/host.h"
#include "dizez/logreader.h"
#include "support/harness.h"

namespace reliability {

constexpr int kTextFormat = 0;
constexpr int kCommaFormat = 1;
// No writer process makes a file larger than this: one that ran away stops
// there rather than fill the disk.
constexpr size_t kLargestFile = size_t{1} << 30;
// The filler of an ordinary entry: the entry is one write of some 2 KB.
constexpr size_t kSmallFiller = 1500;

// How a writer's entries are made: every largeEvery-th entry (0: none)
// carries largeBytes of filler, the others kSmallFiller.
struct EntryShape {
  size_t largeEvery = 0;
  size_t largeBytes = 0;
  size_t FillerOf(int k) const {
    return largeEvery != 0 && k % static_cast<int>(largeEvery) == 0 ? largeBytes : kSmallFiller;
  }
};

// ErrorModule and ErrorLogText of writer w's k-th entry.
std::string ModuleOf(int writer);
std::string LogTextOf(int writer, int k, const EntryShape& shape);

// Writer and entry numbers of an entry read back, when the entry is one a
// writer of this shape wrote, byte for byte; nullopt (with why) otherwise.
struct Who {
  int writer = 0;
  int k = 0;
};
std::optional<Who> WhoWrote(const dizez::logs::Entry& entry, const EntryShape& shape,
                            std::string* why);
// The writer and entry numbers named in bytes that hold "entry W K " (a
// torn entry's), if any.
std::optional<Who> WhoIsNamedIn(const std::string& bytes);

class WriterHost {
 public:
  // format: kTextFormat or kCommaFormat.
  WriterHost(const std::string& logPath, int format);
  ~WriterHost();
  // Runs one log-only pass that appends writer w's entry k.
  void Append(int writer, int k, const EntryShape& shape);
  // Appends through the writer itself, as the pass would, and returns the
  // writer's answer (1 written, 0 not).
  int WriteDirect(int writer, int k, const EntryShape& shape);

 private:
  void SetEntry(int writer, int k, const EntryShape& shape);
  int format_;
  dizez_test::HostTask task_;
  dizez::Control* ctl_ = nullptr;
};

}  // namespace reliability
