// Both writers on logs of 2 and 4 GB and a few bytes either side (sparse
// files): the entry goes at the log's end, after the separator or fence
// that the log's real end asks for, and a refused write (a full disk, a
// file-size limit) leaves the log at exactly the length it had, nothing
// before that end cut off. Before, the log's length came back wrapped to 32
// bits: a log of 2 to 4 GB read 2 GB into a 2-byte buffer, a comma log of
// 4 GB took itself for empty (no CR LF between records), and a refused
// write cut a log of 4 GB and more back to its wrapped length.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "log_fixture.h"
#include "win/syscall_faults.h"

namespace log_test {
namespace {

using win::sys::Call;

constexpr int64_t kTwoGigabytes = int64_t{1} << 31;
constexpr int64_t kFourGigabytes = int64_t{1} << 32;

// The bytes of path from offset to its end (the tail of a large log).
std::string ReadFrom(const std::string& path, int64_t offset) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(offset);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int64_t SizeOf(const std::string& path) {
  return static_cast<int64_t>(std::filesystem::file_size(path));
}

// A file system that takes capacity bytes of what is appended, then refuses
// every write with error.
struct RefusingDisk {
  size_t capacity;
  int error;
  size_t taken = 0;
};

int Refuse(Call call, size_t* count, void* context) {
  auto* disk = static_cast<RefusingDisk*>(context);
  if (call != Call::Pwritev2 && call != Call::Write) return 0;
  if (disk->taken == disk->capacity) return disk->error;
  if (*count > disk->capacity - disk->taken) *count = disk->capacity - disk->taken;
  disk->taken += *count;
  return 0;
}

struct Format {
  const char* name;
  int16_t (LogTest::*write)(int16_t);
  std::string wholeEnd;  // a log that ends where a whole entry ends
  // What goes before the entry, after a whole end and after zero bytes
  // (what `truncate -s` leaves: a torn end).
  std::string afterWhole;
  std::string afterZeros;
  size_t timestampInEntry;
};

class LargeLogTest : public LogTest, public testing::WithParamInterface<Format> {
 protected:
  int16_t Write() {
    SetExample();
    return (this->*GetParam().write)(kActionDefault);
  }
  // The example's entry, as the one at the start of appended.
  std::string Entry(const std::string& appended) {
    const bool text = GetParam().write == &LogTest::WriteText;
    return Join(text ? ExampleTextWrites(TimestampAt(appended, GetParam().timestampInEntry))
                     : ExampleCommaWrites(TimestampAt(appended, GetParam().timestampInEntry)));
  }
  // A sparse log of size bytes that ends in end.
  void MakeLog(int64_t size, const std::string& end) {
    PutLog("");
    ASSERT_EQ(::truncate(LogPath().c_str(), static_cast<off_t>(size) - end.size()), 0);
    std::ofstream file(LogPath(), std::ios::binary | std::ios::app);
    file << end;
  }
};

TEST_P(LargeLogTest, AnEntryGoesAtTheEndOfALogOfAnySizeAndARefusedOneLeavesItsLength) {
  const Format& format = GetParam();
  struct Case {
    int64_t size;
    bool zeros;  // the log ends in zero bytes, not a whole entry
  };
  const Case cases[] = {
      {kTwoGigabytes - 3, false},  {kTwoGigabytes - 1, false}, {kTwoGigabytes, false},
      {kTwoGigabytes + 3, false},  {2200000000, true},         {kFourGigabytes - 2, false},
      {kFourGigabytes, false},     {kFourGigabytes + 5, false}, {4305000000, true},
  };
  struct Refusal {
    size_t capacity;
    int error;
  };
  const Refusal refusals[] = {{0, EFBIG}, {100, ENOSPC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << format.name << ", " << c.size << " bytes"
                                    << (c.zeros ? ", ending in zero bytes" : ""));
    const std::string end = c.zeros ? std::string(4, '\0') : format.wholeEnd;
    const std::string fence = c.zeros ? format.afterZeros : format.afterWhole;
    MakeLog(c.size, end);
    for (const Refusal& refusal : refusals) {
      RefusingDisk disk{refusal.capacity, refusal.error};
      win::sys::SetChooser(Refuse, &disk);
      EXPECT_EQ(Write(), 0);
      win::sys::Reset();
      EXPECT_EQ(disk.taken, refusal.capacity);
      EXPECT_EQ(SizeOf(LogPath()), c.size) << "cut back to exactly where the entry began";
      EXPECT_EQ(ReadFrom(LogPath(), c.size - end.size()), end);
    }
    ASSERT_EQ(Write(), 1);
    const std::string appended = ReadFrom(LogPath(), c.size);
    ASSERT_GT(appended.size(), fence.size());
    EXPECT_EQ(appended.substr(0, fence.size()), fence);
    EXPECT_EQ(appended.substr(fence.size()), Entry(appended.substr(fence.size())));
    EXPECT_EQ(ReadFrom(LogPath(), c.size - end.size()).substr(0, end.size()), end);
    // The next entry follows this one directly: its end is known now.
    const int64_t first = SizeOf(LogPath());
    ASSERT_EQ(Write(), 1);
    const std::string next = ReadFrom(LogPath(), first);
    const std::string separator = format.afterWhole;
    ASSERT_GT(next.size(), separator.size());
    EXPECT_EQ(next.substr(0, separator.size()), separator);
    EXPECT_EQ(next.substr(separator.size()), Entry(next.substr(separator.size())));
  }
  std::filesystem::remove(LogPath());
}

INSTANTIATE_TEST_SUITE_P(Writers, LargeLogTest,
                         testing::Values(Format{"Text", &LogTest::WriteText, "earlier\r\n", "",
                                                kCrLf, 80 + 11},
                                         Format{"Comma", &LogTest::WriteComma, "\"earlier\"",
                                                kCrLf, "\"" + kCrLf, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace log_test
