// The log rotated while writers append to it, as logrotate does it: by
// rename (the log moved to log.N, the writers' next entries start a new
// log), and by copy and truncate (the log copied to log.N, then cut to
// nothing in place). A rename loses nothing; copy and truncate loses only
// what was appended between the copy's last read and the cut; neither
// leaves a NUL byte (a write at the length measured at the open, rather
// than at the end, left a hole of NULs after each cut).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scenario.h"
#include "support/scratch.h"

namespace reliability {
namespace {

constexpr int kWriters = 4;
constexpr int kEntriesEach = 600;
constexpr unsigned kWriterPause = 300;  // microseconds after each entry
constexpr int kRotations = 100;
constexpr auto kBetweenRotations = std::chrono::microseconds(1500);
// Every fifth entry is longer than 64 KB and goes in several writes.
constexpr EntryShape kShape{5, 66 * 1024};
// The shortest entry of the shape (a comma record of the small filler).
constexpr size_t kShortestEntry = kSmallFiller;

enum class Rotation { Rename, CopyTruncate };

struct RotationCase {
  Rotation rotation;
  int format;
};

std::string NameOf(const RotationCase& c) {
  return std::string(c.rotation == Rotation::Rename ? "Rename" : "CopyTruncate") +
         (c.format == kTextFormat ? "Text" : "Comma");
}

void PrintTo(const RotationCase& c, std::ostream* out) {
  *out << NameOf(c);
}

// Copies the log to copy and cuts it to nothing, as logrotate's
// copytruncate does (no lock: it knows none). The bytes that reached the
// log after the copy's last read and before the cut are lost; how many
// there were at least (the length just before the cut less what was
// copied) is returned.
size_t CopyAndTruncate(const std::string& log, const std::string& copy) {
  const int from = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
  if (from < 0) return 0;
  const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  size_t copied = 0;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0; copied += got) {
    EXPECT_EQ(::write(to, buffer, got), got);
  }
  struct stat info {};
  ::fstat(from, &info);
  EXPECT_EQ(::ftruncate(from, 0), 0);
  ::close(from);
  ::close(to);
  return static_cast<size_t>(info.st_size) - copied;
}

class RotationUnderLoad : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationUnderLoad, LosesNothingBeyondWhatTheRotationItselfLosesAndLeavesNoNul) {
  const RotationCase& c = GetParam();
  dizez_test::TempDir dir;
  const std::string log = dir.Path("app.log");
  WriterGroup group;
  for (int w = 0; w < kWriters; ++w)
    group.Start(log, c.format, w, kEntriesEach, kShape, kWriterPause);
  group.Go();

  std::vector<std::string> files;  // oldest first; the log itself last
  size_t lostBound = 0;            // entries that copy and truncate may lose
  int rotations = 0;
  for (; rotations < kRotations; ++rotations) {
    std::this_thread::sleep_for(kBetweenRotations);
    const std::string rotated = log + "." + std::to_string(rotations + 1);
    if (c.rotation == Rotation::Rename) {
      if (::rename(log.c_str(), rotated.c_str()) != 0) continue;
    } else {
      const size_t lost = CopyAndTruncate(log, rotated);
      lostBound += (lost + kShortestEntry - 1) / kShortestEntry + 1;
    }
    files.push_back(rotated);
  }
  ASSERT_TRUE(group.ReapAll());
  files.push_back(log);

  Found found;
  size_t torn = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    if (!std::filesystem::exists(files[i])) continue;
    const ReadBack back = ReadLog(files[i]);
    EXPECT_EQ(FirstNul(back.bytes), std::string::npos) << "a hole in the log";
    ASSERT_TRUE(CheckEntries(back, kShape, &found));
    for (const dizez::logs::Problem& problem : back.problems) {
      // Copy and truncate may catch an entry in the middle: its first
      // bytes end a copy, or its last bytes (after the cut) start the log.
      const bool atTheStart = problem.offset <= 2;
      const bool atTheEnd = problem.offset + problem.size == back.bytes.size();
      EXPECT_TRUE(c.rotation == Rotation::CopyTruncate && (atTheStart || atTheEnd))
          << problem.reason << " at " << problem.offset << " of " << back.bytes.size();
      ++torn;
    }
  }
  size_t entries = 0;
  for (const auto& [writer, ks] : found) {
    entries += ks.size();
    for (size_t i = 1; i < ks.size(); ++i) {
      EXPECT_LT(ks[i - 1], ks[i]) << "writer " << writer << ": entries repeated or out of order";
    }
  }
  const size_t written = size_t{kWriters} * kEntriesEach;
  if (c.rotation == Rotation::Rename) {
    EXPECT_TRUE(InOrderWithoutGaps(found));
    EXPECT_EQ(entries, written);
  } else {
    EXPECT_LE(written - entries, lostBound);
  }
  std::printf("rotation (%s): %d rotations, %zu of %zu entries read whole, %zu pieces torn\n",
              NameOf(c).c_str(), rotations, entries, written, torn);
}

INSTANTIATE_TEST_SUITE_P(BothWaysBothFormats, RotationUnderLoad,
                         ::testing::Values(RotationCase{Rotation::Rename, kTextFormat},
                                           RotationCase{Rotation::Rename, kCommaFormat},
                                           RotationCase{Rotation::CopyTruncate, kTextFormat},
                                           RotationCase{Rotation::CopyTruncate, kCommaFormat}),
                         [](const ::testing::TestParamInfo<RotationCase>& info) {
                           return NameOf(info.param);
                         });

}  // namespace
}  // namespace reliability
