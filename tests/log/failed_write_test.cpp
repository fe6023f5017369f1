// Both writers when the file refuses the entry's bytes (a full disk, an I/O
// error, a file-size limit): below and above 64 KB, refused whole or after a
// short write, the writer answers 0 and the log is as it was before the
// entry; the next entry reads. And when another program cut the log or
// appended to it between the open and the refused write, what that program
// left stays as it is: no hole, none of its lines cut off.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "log_fixture.h"
#include "win/syscall_faults.h"

namespace log_test {
namespace {

using win::sys::Call;

struct Writer {
  const char* name;
  int16_t (LogTest::*write)(int16_t);
  std::string before;  // the log's earlier content, whole entries
};

void PrintTo(const Writer& writer, std::ostream* out) {
  *out << writer.name;
}

// What another program does to the log between the open and the entry's
// first write.
enum class Meanwhile { Nothing, Cut, Append };

// A file system that takes `room` bytes of the entry, then refuses every
// write with error; another program may act first.
struct FillingDisk {
  std::string path;
  size_t room;
  int error;
  Meanwhile meanwhile = Meanwhile::Nothing;
  size_t taken = 0;
  bool acted = false;
};

constexpr char kOutsideLine[] = "an outside line\n";

int FillUp(Call call, size_t* count, void* context) {
  auto* disk = static_cast<FillingDisk*>(context);
  // The entry's bytes go in appending writes (pwritev2, or write after a
  // seek to the end where the flag is refused).
  if (call != Call::Pwritev2 && call != Call::Write) return 0;
  if (!disk->acted) {
    disk->acted = true;
    if (disk->meanwhile == Meanwhile::Cut) std::filesystem::resize_file(disk->path, 0);
    if (disk->meanwhile == Meanwhile::Append) {
      std::FILE* other = std::fopen(disk->path.c_str(), "ab");
      std::fputs(kOutsideLine, other);
      std::fclose(other);
    }
  }
  if (disk->taken == disk->room) return disk->error;
  if (*count > disk->room - disk->taken) *count = disk->room - disk->taken;
  disk->taken += *count;
  return 0;
}

class FailedWriteTest : public LogTest, public testing::WithParamInterface<Writer> {
 protected:
  int16_t Write() { return (this->*GetParam().write)(kActionDefault); }
  // The example, with a log text that makes the entry larger than 64 KB
  // when large.
  void SetEntry(bool large) {
    SetExample();
    if (large) Set("ErrorLogText", std::string(100 * 1024, 'L'));
  }
  // The size of the example's entry alone in a log.
  size_t EntryAlone() {
    const std::string alone = dir.Path("alone.log");
    std::filesystem::remove(alone);
    Set("ErrorLogName", alone);
    EXPECT_EQ(Write(), 1);
    Set("ErrorLogName", LogPath());
    return std::filesystem::file_size(alone);
  }
  // The next entry, once nothing fails, follows what the log holds at the
  // start of a line, fenced from a torn entry when there is one.
  void ExpectTheNextEntryReads(const std::string& before) {
    win::sys::Reset();
    SetEntry(false);
    const size_t alone = EntryAlone();
    ASSERT_EQ(Write(), 1);
    const std::string log = Log();
    ASSERT_GE(log.size(), before.size() + alone);
    EXPECT_EQ(log.substr(0, before.size()), before);
    const std::string fence = log.substr(before.size(), log.size() - alone - before.size());
    EXPECT_TRUE(fence.empty() || fence == kCrLf || fence == "\"" + kCrLf) << fence;
    if (log.size() > alone) {
      EXPECT_EQ(log.substr(log.size() - alone - 2, 2), kCrLf) << "the entry starts a line";
    }
    EXPECT_EQ(log.find('\0'), std::string::npos);
  }
};

TEST_P(FailedWriteTest, ARefusedEntryLeavesTheLogAsItWas) {
  struct Case {
    const char* what;
    bool large;
    size_t room;  // bytes of the entry the file takes before it refuses
    int error;
  };
  const Case cases[] = {
      {"held, refused whole", false, 0, ENOSPC},
      {"held, cut short", false, 100, ENOSPC},
      {"held, an I/O error", false, 0, EIO},
      {"large, refused whole", true, 0, ENOSPC},
      {"large, cut short past 64 KB", true, 70000, ENOSPC},
      {"large, past the file-size limit", true, 3000, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutLog(GetParam().before);
    SetEntry(c.large);
    FillingDisk disk{LogPath(), c.room, c.error};
    win::sys::SetChooser(FillUp, &disk);
    EXPECT_EQ(Write(), 0);
    win::sys::Reset();
    EXPECT_EQ(disk.taken, c.room);
    EXPECT_EQ(Log(), GetParam().before);
    ExpectTheNextEntryReads(GetParam().before);
  }
}

// The cut back would overwrite what another program appended meanwhile, or
// (after another program cut the log) grow the log with a hole: the log is
// then left as the refusal left it, and the next entry fences what the
// refused one tore.
TEST_P(FailedWriteTest, WhatAnotherProgramDidMeanwhileIsKept) {
  struct Case {
    const char* what;
    Meanwhile meanwhile;
    bool large;
    size_t room;
    bool withoutLocks;
  };
  const Case cases[] = {
      {"cut, then refused", Meanwhile::Cut, false, 0, false},
      {"cut, then cut short", Meanwhile::Cut, false, 100, false},
      {"cut, then a large entry cut short", Meanwhile::Cut, true, 70000, false},
      {"appended to, then refused", Meanwhile::Append, false, 0, false},
      {"appended to, then a large entry cut short", Meanwhile::Append, true, 70000, false},
      {"appended to without locks, then cut short", Meanwhile::Append, false, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutLog(GetParam().before);
    SetEntry(c.large);
    if (c.withoutLocks) win::sys::FailNth(Call::Flock, 1, ENOLCK, true);
    FillingDisk disk{LogPath(), c.room, ENOSPC, c.meanwhile};
    win::sys::SetChooser(FillUp, &disk);
    EXPECT_EQ(Write(), 0);
    win::sys::Reset();
    const std::string log = Log();
    EXPECT_EQ(log.find('\0'), std::string::npos) << "no hole";
    const std::string kept = c.meanwhile == Meanwhile::Cut ? "" : GetParam().before + kOutsideLine;
    EXPECT_EQ(log.substr(0, kept.size()), kept);
    EXPECT_EQ(log.size(), kept.size() + c.room) << "what is left is the torn entry's start";
    ExpectTheNextEntryReads(log);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedWriteTest,
                         testing::Values(Writer{"Text", &LogTest::WriteText, "earlier\r\n"},
                                         Writer{"Comma", &LogTest::WriteComma, "\"earlier\""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace log_test
