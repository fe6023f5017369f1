// Both writers when the file refuses the entry's bytes (a full disk, an I/O
// error, a file-size limit): below and above 64 KB, refused whole or after a
// short write, the writer answers 0 and the log is as it was before the
// entry; the next entry reads. When another program cut the log or
// appended to it between the open and the refused write, what that program
// left stays as it is: no hole, none of its lines cut off. And when the log
// is rotated, cut or appended to while an entry is written, the entry goes
// where the log is at the write.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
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

// What another program does to the log just before the open for writing,
// or between the open and the entry's first write.
enum class Meanwhile { Nothing, Cut, Append, Rename };

// A file system that takes `capacity` bytes of the entry, then refuses every
// write with error; another program may act first.
struct FillingDisk {
  std::string path;
  size_t capacity;
  int error;
  Meanwhile meanwhile = Meanwhile::Nothing;
  bool atTheOpen = false;  // acts before the open, else before the first write
  size_t taken = 0;
  bool acted = false;
};

constexpr char kOutsideLine[] = "an outside line\n";

// The rotated log's name.
std::string RotatedOf(const std::string& path) {
  return path + ".1";
}

void ActMeanwhile(const FillingDisk& disk) {
  switch (disk.meanwhile) {
    case Meanwhile::Nothing:
      break;
    case Meanwhile::Cut:
      std::filesystem::resize_file(disk.path, 0);
      break;
    case Meanwhile::Append: {
      std::FILE* other = std::fopen(disk.path.c_str(), "ab");
      std::fputs(kOutsideLine, other);
      std::fclose(other);
      break;
    }
    case Meanwhile::Rename:
      std::filesystem::rename(disk.path, RotatedOf(disk.path));
      break;
  }
}

int FillUp(Call call, size_t* count, void* context) {
  auto* disk = static_cast<FillingDisk*>(context);
  if (call == Call::Openat && disk->atTheOpen && !disk->acted) {
    disk->acted = true;
    ActMeanwhile(*disk);
  }
  // The entry's bytes go in appending writes (pwritev2, or write after a
  // seek to the end where the flag is refused).
  if (call != Call::Pwritev2 && call != Call::Write) return 0;
  if (!disk->acted) {
    disk->acted = true;
    ActMeanwhile(*disk);
  }
  if (disk->taken == disk->capacity) return disk->error;
  if (*count > disk->capacity - disk->taken) *count = disk->capacity - disk->taken;
  disk->taken += *count;
  return 0;
}

class EntryWriteTest : public LogTest, public testing::WithParamInterface<Writer> {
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

TEST_P(EntryWriteTest, ARefusedEntryLeavesTheLogAsItWas) {
  struct Case {
    const char* what;
    bool large;
    size_t capacity;  // bytes of the entry the file takes before it refuses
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
    FillingDisk disk{LogPath(), c.capacity, c.error};
    win::sys::SetChooser(FillUp, &disk);
    EXPECT_EQ(Write(), 0);
    win::sys::Reset();
    EXPECT_EQ(disk.taken, c.capacity);
    EXPECT_EQ(Log(), GetParam().before);
    ExpectTheNextEntryReads(GetParam().before);
  }
}

// The cut back would overwrite what another program appended meanwhile, or
// (after another program cut the log) grow the log with a hole: the log is
// then left as the refusal left it, and the next entry fences what the
// refused one tore.
TEST_P(EntryWriteTest, WhatAnotherProgramDidMeanwhileIsKept) {
  struct Case {
    const char* what;
    Meanwhile meanwhile;
    bool large;
    size_t capacity;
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
    FillingDisk disk{LogPath(), c.capacity, ENOSPC, c.meanwhile};
    win::sys::SetChooser(FillUp, &disk);
    EXPECT_EQ(Write(), 0);
    win::sys::Reset();
    const std::string log = Log();
    EXPECT_EQ(log.find('\0'), std::string::npos) << "no hole";
    const std::string kept = c.meanwhile == Meanwhile::Cut ? "" : GetParam().before + kOutsideLine;
    EXPECT_EQ(log.substr(0, kept.size()), kept);
    EXPECT_EQ(log.size(), kept.size() + c.capacity) << "what is left is the torn entry's start";
    ExpectTheNextEntryReads(log);
  }
}

// The entry goes where the log is when it is written, and a log rotated
// away just before the open is created again: nothing is lost, no byte of
// another program is overwritten, and a cut leaves no hole.
TEST_P(EntryWriteTest, TheEntryGoesWhereTheLogIsWhenItIsWritten) {
  struct Case {
    const char* what;
    Meanwhile meanwhile;
    bool atTheOpen;
  };
  const Case cases[] = {
      {"renamed away before the open", Meanwhile::Rename, true},
      {"renamed away before the write", Meanwhile::Rename, false},
      {"cut before the write", Meanwhile::Cut, false},
      {"appended to before the write", Meanwhile::Append, false},
  };
  const std::string& before = GetParam().before;
  const size_t separator = GetParam().write == &LogTest::WriteComma ? kCrLf.size() : 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(RotatedOf(LogPath()));
    SetEntry(false);
    const size_t alone = EntryAlone();
    PutLog(before);
    FillingDisk disk{LogPath(), SIZE_MAX, 0, c.meanwhile, c.atTheOpen};
    win::sys::SetChooser(FillUp, &disk);
    EXPECT_EQ(Write(), 1);
    win::sys::Reset();
    ASSERT_TRUE(disk.acted);
    const std::string log = LogExists() ? Log() : "";
    const std::string rotated = std::filesystem::exists(RotatedOf(LogPath()))
                                    ? dizez_test::ReadFile(RotatedOf(LogPath()))
                                    : "";
    EXPECT_EQ(log.find('\0'), std::string::npos);
    switch (c.meanwhile) {
      case Meanwhile::Rename:
        if (c.atTheOpen) {
          EXPECT_EQ(rotated, before) << "the rotated log is left as it was";
          EXPECT_EQ(log.size(), alone) << "the entry starts the new log";
        } else {
          EXPECT_FALSE(LogExists());
          EXPECT_EQ(rotated.substr(0, before.size()), before);
          EXPECT_EQ(rotated.size(), before.size() + separator + alone) << "the entry follows";
        }
        break;
      case Meanwhile::Cut:
        EXPECT_EQ(log.size(), separator + alone) << "at the start of the cut log";
        break;
      case Meanwhile::Append:
        EXPECT_EQ(log.substr(0, before.size() + sizeof kOutsideLine - 1), before + kOutsideLine);
        EXPECT_EQ(log.size(), before.size() + sizeof kOutsideLine - 1 + separator + alone);
        break;
      case Meanwhile::Nothing:
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, EntryWriteTest,
                         testing::Values(Writer{"Text", &LogTest::WriteText, "earlier\r\n"},
                                         Writer{"Comma", &LogTest::WriteComma, "\"earlier\""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace log_test
