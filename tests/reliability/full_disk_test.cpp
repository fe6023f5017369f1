// A full disk, in both formats, with entries below and above the 64 KB the
// desktop holds back: a disk of its own (a small tmpfs, where this process
// may mount one) and a file-size limit (RLIMIT_FSIZE, everywhere). The log
// is written until the writer answers 0, written at again while full, then
// given space: every answer 1 added one whole entry, every answer 0 left the
// log byte for byte as it was, and the log reads back whole.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "scenario.h"
#include "support/scratch.h"

namespace reliability {
namespace {

enum class Disk { Tmpfs, FileSizeLimit };

struct FullDiskCase {
  Disk disk;
  int format;
  EntryShape shape;
  // Space on the disk beyond kCapacity, so that it fills at another place of an
  // entry.
  size_t extra;
};

constexpr size_t kCapacity = 512 * 1024;
// Passes made after the first refusal while the disk is still full.
constexpr int kRefusedAgain = 3;
// No case comes near this many entries (512 KB of 1.7 KB entries: 300).
constexpr int kMostPasses = 5000;
constexpr EntryShape kSmall{};
constexpr EntryShape kLarge{1, 100 * 1024};  // every entry over 64 KB

std::string NameOf(const FullDiskCase& c) {
  return std::string(c.disk == Disk::Tmpfs ? "Tmpfs" : "FileSizeLimit") +
         (c.format == kTextFormat ? "Text" : "Comma") +
         (c.shape.largeEvery != 0 ? "Large" : "Small") + std::to_string(c.extra);
}

void PrintTo(const FullDiskCase& c, std::ostream* out) {
  *out << NameOf(c);
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {
 protected:
  void SetUp() override {
    const FullDiskCase& c = GetParam();
    if (c.disk == Disk::Tmpfs) {
      mount_ = dir_.Path("disk");
      std::filesystem::create_directory(mount_);
      // In a mount namespace of this process's own, so that nothing is left
      // mounted whatever happens to the test.
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", mount_.c_str(), "tmpfs", 0, SizeOption(kCapacity + c.extra).c_str()) !=
              0) {
        GTEST_SKIP() << "no tmpfs may be mounted here (" << std::strerror(errno)
                     << "); the file-size limit cases stand in";
      }
      mounted_ = true;
      log_ = mount_ + "/full.log";
    } else {
      log_ = dir_.Path("full.log");
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before_), 0);
      Limit(kCapacity + c.extra);
    }
  }
  void TearDown() override {
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    if (GetParam().disk == Disk::FileSizeLimit) ::setrlimit(RLIMIT_FSIZE, &before_);
  }

  static std::string SizeOption(size_t bytes) { return "size=" + std::to_string(bytes); }
  void Limit(size_t bytes) {
    const rlimit limit{bytes, before_.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  // Gives the log space for more entries.
  void MakeSpace() {
    const FullDiskCase& c = GetParam();
    if (c.disk == Disk::Tmpfs) {
      ASSERT_EQ(::mount("tmpfs", mount_.c_str(), "tmpfs", MS_REMOUNT,
                        SizeOption(2 * (kCapacity + c.extra)).c_str()),
                0)
          << std::strerror(errno);
    } else {
      Limit(2 * (kCapacity + c.extra));
    }
  }
  std::string Log() const {
    std::error_code none;
    return std::filesystem::exists(log_, none) ? dizez_test::ReadFile(log_) : "";
  }

  dizez_test::TempDir dir_;
  std::string mount_;
  bool mounted_ = false;
  rlimit before_{};
  std::string log_;
};

TEST_P(FullDisk, AnEntryIsWholeOrAbsentAndTheLogReadsWhenThereIsSpaceAgain) {
  const FullDiskCase& c = GetParam();
  WriterHost host(log_, c.format);
  int k = 1;
  std::string log;
  // Until the disk is full.
  for (; k < kMostPasses; ++k) {
    const int answer = host.WriteDirect(1, k, c.shape);
    const std::string now = Log();
    if (answer == 0) {
      ASSERT_TRUE(now == log) << "a refused entry " << k << " left the log " << now.size()
                              << " bytes long, not " << log.size();
      break;
    }
    ASSERT_GT(now.size(), log.size());
    ASSERT_EQ(now.compare(0, log.size(), log), 0) << "entry " << k << " changed what stood";
    log = now;
  }
  ASSERT_LT(k, kMostPasses) << "the disk never filled";
  ASSERT_GT(k, 1) << "not even one entry fitted";
  const int whole = k - 1;
  for (int again = 0; again < kRefusedAgain; ++again) {
    EXPECT_EQ(host.WriteDirect(1, k, c.shape), 0);
    EXPECT_TRUE(Log() == log) << "a refused entry changed the log";
  }
  MakeSpace();
  ASSERT_EQ(host.WriteDirect(1, k, c.shape), 1);

  const ReadBack back = ReadLog(log_);
  EXPECT_EQ(FirstNul(back.bytes), std::string::npos);
  EXPECT_TRUE(back.problems.empty()) << back.problems.front().reason;
  Found found;
  ASSERT_TRUE(CheckEntries(back, c.shape, &found));
  EXPECT_TRUE(InOrderWithoutGaps(found));
  EXPECT_EQ(found[1].size(), static_cast<size_t>(k));
  std::printf(
      "full disk (%s): %d entries fitted in %zu bytes, the next refused %d times, "
      "then written\n",
      NameOf(c).c_str(), whole, kCapacity + c.extra, 1 + kRefusedAgain);
}

std::vector<FullDiskCase> Cases() {
  std::vector<FullDiskCase> cases;
  for (Disk disk : {Disk::Tmpfs, Disk::FileSizeLimit}) {
    for (int format : {kTextFormat, kCommaFormat}) {
      for (const EntryShape& shape : {kSmall, kLarge}) {
        // Filled at three places of an entry.
        for (size_t extra : {size_t{0}, size_t{20 * 1024}, size_t{45 * 1024 + 4096}}) {
          cases.push_back({disk, format, shape, extra});
        }
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BothFormatsBothSizes, FullDisk, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                           return NameOf(info.param);
                         });

}  // namespace
}  // namespace reliability
