// The file look-up: every outcome for the table file as it lies on disk,
// the built-in texts byte for byte, the failing desktop and system calls,
// and the file closed on every path.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "builtin_texts.h"
#include "support/odd_paths.h"
#include "table_fixture.h"
#include "win/syscall_faults.h"
#include "win/testing.h"

namespace table_test {
namespace {

// Sets up a path in one of four states, points the control at it and compares the record returned
// by the file look-up. Most outcomes are rows of one table run by a single test; permissions, read
// errors and paths that are no regular files need their own preparation and have separate tests.
// Descriptors are counted before and after the look-up, since a stream left open would not show in
// the record.
enum class Where { File, Missing, Directory, EmptyName };

struct FileCase {
  std::string label;
  Where where;
  std::string bytes;  // the file's content, for Where::File
  int16_t wanted;
  MessageRecord expected;
  bool enabled = true;
  // 0 leaves the stored level as it is.
  int16_t override = 0;
};

std::string Header(uint16_t number, uint16_t level, std::string_view text) {
  return RecordBytes(number, level, text);
}

std::vector<FileCase> FileCases() {
  const std::string tens = TableOf({{10, 3}, {20, 13}, {30, 23}});
  const MessageRecord ten = Expected(10, 3, MessageText(10));
  const MessageRecord twenty = Expected(20, 13, MessageText(20));
  const MessageRecord thirty = Expected(30, 23, MessageText(30));
  // The header is returned as a record when nothing follows it, as it is then the last one read.
  const MessageRecord header = Expected(0, 0, "JX DIZ entry.");
  const MessageRecord notFound = Expected(0, 0, "");
  // A failure carries the wanted number, level 40 and a built-in text. The override does not
  // apply, so the cases with 55 expect 40 too.
  const auto failure = [](int16_t number, const std::string& text) {
    return Expected(number, kFailureLevel, text);
  };
  // A trailing piece whose first two bytes hold the wanted number 25.
  const std::string trailing =
      TableOf({{10, 3}, {20, 13}}) + RecordBytes(25, 7, "Piece").substr(0, 100);
  // One byte short of a whole record, the longest piece that must still be ignored. The answer
  // stays at record 10, the last complete one.
  const std::string almostRecord = TableOf({{10, 3}}) + RecordBytes(25, 7, "Piece").substr(0, 203);

  // Three kinds of miss differ in what they return. Without a name or with the table disabled, the
  // record is empty and its number is 0. An unusable table gives the wanted number with a failure
  // text. In a valid table the last record read comes back: 25 stops at 30 because 30 is greater,
  // and 40 runs to the end and also gives 30. Only the first 17 bytes of the header are checked,
  // so a longer text passes and a file cut to 16 bytes does not.
  return {
      {"empty name", Where::EmptyName, "", 20, notFound},
      {"disabled with a valid table", Where::File, tens, 20, notFound, false},
      {"disabled with no file at all", Where::Missing, "", 20, notFound, false},
      {"missing file", Where::Missing, "", 20, failure(20, kOpenFailure)},
      {"missing file, override ignored", Where::Missing, "", 20, failure(20, kOpenFailure), true,
       55},
      {"directory", Where::Directory, "", 7, failure(7, kOpenFailure)},
      {"empty file", Where::File, "", 20, failure(20, kInvalidTable)},
      {"ten bytes", Where::File, HeaderBytes().substr(0, 10), 20, failure(20, kInvalidTable)},
      {"header cut to 16 bytes", Where::File, HeaderBytes().substr(0, 16), 20,
       failure(20, kInvalidTable)},
      {"header level 1", Where::File, Header(0, 1, "JX DIZ entry.") + RecordBytes(20, 13, "x"), 20,
       failure(20, kInvalidTable)},
      {"header number 1", Where::File, Header(1, 0, "JX DIZ entry."), 20,
       failure(20, kInvalidTable)},
      {"header without the full stop", Where::File, Header(0, 0, "JX DIZ entry"), 20,
       failure(20, kInvalidTable)},
      {"header in lower case", Where::File, Header(0, 0, "jx diz entry."), 20,
       failure(20, kInvalidTable)},
      {"header in upper case", Where::File, Header(0, 0, "JX DIZ ENTRY."), 20,
       failure(20, kInvalidTable)},
      {"invalid header, override ignored", Where::File, Header(0, 0, "JX DIZ entry"), 20,
       failure(20, kInvalidTable), true, 55},
      {"header text continues", Where::File, Header(0, 0, "JX DIZ entry. Version 2"), 20,
       Expected(0, 0, "JX DIZ entry. Version 2")},
      {"only the 17 header bytes", Where::File, HeaderBytes().substr(0, 17), 20,
       Expected(0, 0, "JX DIZ entry.")},
      {"header only", Where::File, HeaderBytes(), 20, header},
      {"finds 20", Where::File, tens, 20, twenty},
      {"finds the first record", Where::File, tens, 10, ten},
      {"finds the last record", Where::File, tens, 30, thirty},
      {"25 stops at 30", Where::File, tens, 25, thirty},
      {"5 stops at 10", Where::File, tens, 5, ten},
      {"40 reaches the end at 30", Where::File, tens, 40, thirty},
      {"override applies to a found record", Where::File, tens, 20,
       Expected(20, 55, MessageText(20)), true, 55},
      {"override 0 keeps the stored level", Where::File, tens, 20, twenty, true, 0},
      {"override not applied to a greater record", Where::File, tens, 25, thirty, true, 55},
      {"out of order: 20 after 30 is never found", Where::File, TableOf({{30, 23}, {20, 13}}), 20,
       thirty},
      {"duplicates: the first is found", Where::File,
       HeaderBytes() + RecordBytes(20, 11, "first") + RecordBytes(20, 12, "second"), 20,
       Expected(20, 11, "first")},
      {"trailing piece never compared", Where::File, trailing, 25, twenty},
      {"trailing piece of 203 bytes", Where::File, almostRecord, 25, ten},
      {"record 0 is passed over", Where::File, TableOf({{0, 9}, {20, 13}}), 20, twenty},
      {"0x8000 and above read as negative", Where::File,
       TableOf({{0x8000, 1}, {0xFFFF, 2}, {20, 13}}), 20, twenty},
      {"0x9000 does not stop a positive search", Where::File, TableOf({{0x9000, 1}, {20, 13}}), 20,
       twenty},
      {"a negative number can be found", Where::File, TableOf({{0x8000, 1}, {0xFFFF, 2}, {20, 13}}),
       -1, Expected(-1, 2, MessageText(-1))},
  };
}

class FileLookupTest : public TableTest {};

TEST_F(FileLookupTest, EveryOutcomeOfTheTable) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.label);
    std::string path;
    switch (c.where) {
      case Where::File:
        path = WriteFile("table.dat", c.bytes);
        break;
      case Where::Missing:
        path = PathOf("missing.dat");
        std::filesystem::remove(path);
        break;
      case Where::Directory:
        path = PathOf("a-directory");
        std::filesystem::create_directories(path);
        break;
      case Where::EmptyName:
        break;
    }
    UseTable(path, c.enabled);
    SetOverride(c.override);
    const size_t descriptors = OpenDescriptors();
    const MessageRecord result = FileLookup(c.wanted);
    EXPECT_TRUE(SameRecord(c.expected, result));
    EXPECT_EQ(descriptors, OpenDescriptors()) << "the file is left open";
  }
}

TEST_F(FileLookupTest, BuiltInTextsAreTwoLinesJoinedByCrLf) {
  const std::string secondLine = "\r\nNotify an application design person.";
  for (const std::string* text : {&kOpenFailure, &kReadFailure, &kInvalidTable}) {
    // Guards the unsigned subtractions below, which would wrap for a shorter text.
    ASSERT_GE(text->size(), secondLine.size() + 2);
    EXPECT_EQ(text->substr(text->size() - 2), std::string(2, '\0'));
    EXPECT_EQ(text->substr(text->size() - 2 - secondLine.size(), secondLine.size()), secondLine);
  }
  // The two zero bytes belong to the strings but not to the text. The first text is 76 characters,
  // CR LF and 36 characters: 114 in all. The second has "accessing" for "opening", two more.
  EXPECT_EQ(kOpenFailure.size() - 2, 114u);
  EXPECT_EQ(kReadFailure.size() - 2, 116u);
  EXPECT_EQ(kInvalidTable.size() - 2, 94u);
}

TEST_F(FileLookupTest, SeesTheFileAsItIsAtEachLookUp) {
  const std::string path = WriteFile("table.dat", TableOf({{10, 3}}));
  UseTable(path);
  EXPECT_TRUE(SameRecord(Expected(10, 3, MessageText(10)), FileLookup(10)));
  WriteFile("table.dat", TableOf({{10, 44}}));
  EXPECT_TRUE(SameRecord(Expected(10, 44, MessageText(10)), FileLookup(10)));
  std::filesystem::remove(path);
  EXPECT_TRUE(
      SameRecord(Expected(10, kFailureLevel, kOpenFailure), FileLookup(10)));
}

// Takes the effective right to override file permissions away from this
// thread while it lives, so that a root test sees a read-only file as such.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    // Process id 0 means the calling thread.
    header_.pid = 0;
    // On failure dropped_ stays false, so the destructor does not write back a state that was
    // never read.
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    // Version 3 of the interface spreads the capabilities over two 32-bit words, hence two
    // elements. The change is made in a copy, as saved_ is needed for the way back.
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Only the effective bit is cleared. The permitted bit stays, and that is what lets the
    // destructor raise the effective one again.
    reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutPermissionOverride() {
    if (dropped_) syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

TEST_F(FileLookupTest, ReadOnlyTableIsRefusedBecauseItIsOpenedForUpdate) {
  const std::string path = WriteFile("readonly.dat", TableOf({{10, 3}}));
  ASSERT_EQ(0, chmod(path.c_str(), S_IRUSR | S_IRGRP | S_IROTH));
  UseTable(path);
  WithoutPermissionOverride guard;
  const int probe = open(path.c_str(), O_RDWR);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "this process may write a read-only file";
  }
  const int readable = open(path.c_str(), O_RDONLY);
  ASSERT_GE(readable, 0) << "the table must stay readable";
  close(readable);
  const size_t descriptors = OpenDescriptors();
  EXPECT_TRUE(
      SameRecord(Expected(10, kFailureLevel, kOpenFailure), FileLookup(10)));
  EXPECT_EQ(descriptors, OpenDescriptors());
}

// A desktop call of the look-up that fails, or a system call under it,
// ends the look-up as a table that cannot be used does: an open that fails
// gives the first built-in text, a read or a move that fails the second
// (whatever the records read before it held, and whatever the override),
// and the file is closed; a short read is read on, and a failed close
// changes nothing.
TEST_F(FileLookupTest, AFailingCallGivesTheTextOfWhatFailed) {
  using win::fault::Service;
  using win::sys::Call;
  // Record 90 lies past the first piece the look-up reads.
  std::vector<Entry> entries;
  for (uint16_t number = 1; number <= 100; ++number) entries.push_back({number, 3});
  std::string bytes = HeaderBytes();
  for (const Entry& e : entries) bytes += RecordBytes(e.number, e.level, MessageText(e.number));
  UseTable(WriteFile("table.dat", bytes));
  SetOverride(55);
  const MessageRecord found = Expected(90, 55, MessageText(90));
  const MessageRecord openFailed = Expected(90, kFailureLevel, kOpenFailure);
  const MessageRecord readFailed = Expected(90, kFailureLevel, kReadFailure);
  // Whether the fault was reached: a desktop service's was injected; a
  // system call's changed the outcome, or (a short read) made one more read.
  const auto injected = [] { return win::fault::Injected() == 1; };
  const auto always = [] { return true; };
  win::sys::Watch();
  FileLookup(90);
  const unsigned reads = win::sys::CountOf(Call::Pread);
  win::sys::Reset();
  const auto oneMoreRead = [reads] { return win::sys::CountOf(Call::Pread) == reads + 1; };
  struct Case {
    const char* what;
    std::function<void()> arm;
    MessageRecord expected;
    std::function<bool()> reached;
  };
  const std::vector<Case> cases = {
      {"the open", [] { win::fault::FailNth(Service::Open, 1); }, openFailed, injected},
      {"the open's system call", [] { win::sys::FailNth(Call::Openat, 1, EACCES); }, openFailed,
       always},
      {"the move to the end", [] { win::fault::FailNth(Service::Seek, 1); }, readFailed, injected},
      {"the move back to the start", [] { win::fault::FailNth(Service::Seek, 2); }, readFailed,
       injected},
      {"the header's read", [] { win::fault::FailNth(Service::Read, 1); }, readFailed, injected},
      {"the header's system call", [] { win::sys::FailNth(Call::Pread, 1, EIO); }, readFailed,
       always},
      {"the second piece's read", [] { win::fault::FailNth(Service::Read, 2); }, readFailed,
       injected},
      {"the second piece's system call", [] { win::sys::FailNth(Call::Pread, 2, EIO); },
       readFailed, always},
      {"a short read", [] { win::sys::ShortenNth(Call::Pread, 1, 300); }, found, oneMoreRead},
      {"the close", [] { win::fault::FailNth(Service::Close, 1); }, found, injected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t descriptors = OpenDescriptors();
    win::fault::Reset();
    win::sys::Reset();
    win::sys::Watch();
    c.arm();
    EXPECT_TRUE(SameRecord(c.expected, FileLookup(90)));
    EXPECT_TRUE(c.reached()) << "the fault was not reached";
    win::fault::Reset();
    win::sys::Reset();
    EXPECT_EQ(win::diag::OpenFiles(), 0u) << "the file is left open";
    EXPECT_EQ(descriptors, OpenDescriptors());
  }
  EXPECT_TRUE(SameRecord(found, FileLookup(90))) << "after the faults";
}

// A table name that is no regular file is refused before anything is
// opened or read, whatever waits behind it: the look-up answers at once
// with the first built-in text, from the file as from the cache (which then
// holds nothing). A FIFO holding a valid table, its writer still there, is
// refused as well: nothing is read from it.
TEST_F(FileLookupTest, ATableNameThatIsNoFileIsRefusedAtOnce) {
  for (const dizez_test::OddKind kind : dizez_test::kEveryOddKind) {
    SCOPED_TRACE(dizez_test::LabelOf(kind));
    const dizez_test::TempDir where;
    const dizez_test::OddPath odd(where, kind);
    int writer = -1;
    if (kind == dizez_test::OddKind::Fifo) {
      writer = open(odd.Path().c_str(), O_RDWR | O_NONBLOCK);
      const std::string table = TableOf({{20, 13}});
      ASSERT_EQ(write(writer, table.data(), table.size()), static_cast<ssize_t>(table.size()));
    }
    UseTable(odd.Path());
    const size_t descriptors = OpenDescriptors();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        SameRecord(Expected(20, kFailureLevel, kOpenFailure), FileLookup(20)));
    SetMemoryEnabled(true);
    RefreshTableCache(Hctl());
    EXPECT_FALSE(TableCacheLoaded());
    SetMemoryEnabled(false);
    RefreshTableCache(Hctl());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    EXPECT_EQ(descriptors, OpenDescriptors());
    EXPECT_FALSE(std::filesystem::exists(odd.Target())) << "nothing is created";
    if (writer >= 0) close(writer);
  }
}

}  // namespace
}  // namespace table_test
