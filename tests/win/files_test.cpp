// The desktop's file services: every open mode, the error codes of a failed
// open, positions, long reads, and handles that are not open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_files.h"
#include "support/odd_paths.h"
#include "test_support.h"

namespace {

using namespace win;
using wintest::ReadFile;
using wintest::WriteFile;

// Adds nothing to the base fixture; it gives these tests their suite name. The base supplies dir_,
// the directory most of them make their files in.
class FilesTest : public wintest::DesktopTest {};

// Six bytes, and the length matters: AccessFollowsTheMode overwrites the first two and expects
// exactly four more, "cdef", from the read that follows.
constexpr const char* kContent = "abcdef";

// What stands at the path before the open. NoParent differs from Missing in that the directory is
// absent too, which is what separates the path-not-found code from the file-not-found one.
enum class Setup { Missing, Existing, ReadOnly, Directory, NoParent };

// One open and its outcome. A null afterward also fits a directory, because the check asks for a
// regular file and not merely for something at that path.
struct OpenCase {
  const char* label;
  Setup setup;
  UINT style;
  WORD errorCode;         // 0: the open succeeds
  const char* afterward;  // the file's content after open and close; null: no such file
};

// Refused rows state the content too: a create of a read-only file, or one with an unknown style,
// must leave "abcdef" behind, so the refusal has to come before any truncation.
const OpenCase kOpenCases[] = {
    {"probe of an existing file", Setup::Existing, OF_EXIST, 0, kContent},
    {"probe of a missing file", Setup::Missing, OF_EXIST, kErrorFileNotFound, nullptr},
    {"probe of a directory", Setup::Directory, OF_EXIST, kErrorAccessDenied, nullptr},
    {"read of an existing file", Setup::Existing, OF_READ, 0, kContent},
    {"read of a missing file", Setup::Missing, OF_READ, kErrorFileNotFound, nullptr},
    {"read of a read-only file", Setup::ReadOnly, OF_READ, 0, kContent},
    {"read in a missing directory", Setup::NoParent, OF_READ, kErrorPathNotFound, nullptr},
    {"write keeps the content", Setup::Existing, OF_WRITE, 0, kContent},
    {"write does not create", Setup::Missing, OF_WRITE, kErrorFileNotFound, nullptr},
    {"write of a read-only file", Setup::ReadOnly, OF_WRITE, kErrorAccessDenied, kContent},
    {"write of a directory", Setup::Directory, OF_WRITE, kErrorAccessDenied, nullptr},
    {"read-write keeps the content", Setup::Existing, OF_READWRITE, 0, kContent},
    {"create truncates", Setup::Existing, OF_CREATE, 0, ""},
    {"create makes a new file", Setup::Missing, OF_CREATE, 0, ""},
    {"create of a read-only file", Setup::ReadOnly, OF_CREATE, kErrorAccessDenied, kContent},
    {"create of a directory", Setup::Directory, OF_CREATE, kErrorAccessDenied, nullptr},
    {"create in a missing directory", Setup::NoParent, OF_CREATE, kErrorPathNotFound, nullptr},
    // 0x0080 is no style of the desktop's: refused, whatever it is added to.
    {"create with a style the desktop lacks", Setup::Existing, OF_CREATE | 0x0080, kErrorGeneral,
     kContent},
    {"write with a style the desktop lacks", Setup::Missing, OF_WRITE | 0x0080, kErrorGeneral,
     nullptr},
};

// A plain function rather than a test body, so the same table can run both normally and with statx
// refused. Each case gets a new temporary directory, so a file made or truncated by one row can't
// affect the next. A failing ASSERT here ends only this function, skipping the remaining rows but
// not the caller's later steps.
void CheckEveryOpenCase() {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.label);
    const wintest::TempDir dir;
    std::string name = dir.Path("file.txt");
    switch (c.setup) {
      case Setup::Missing:
        break;
      case Setup::Existing:
        WriteFile(name, kContent);
        break;
      case Setup::ReadOnly:
        // The content goes in before the mode is changed, while the file can still be written.
        WriteFile(name, kContent);
        ::chmod(name.c_str(), 0444);
        break;
      case Setup::Directory:
        ::mkdir(name.c_str(), 0755);
        break;
      case Setup::NoParent:
        // The directory "missing" is never made, so the open fails on the path before the file
        // itself comes into question.
        name = dir.Path("missing/file.txt");
        break;
    }
    OFSTRUCT of{};
    const HFILE file = OpenFile(name.c_str(), &of, c.style);
    EXPECT_EQ(of.nErrCode, c.errorCode);
    // Checked ahead of the branches below because the name is filled in for failed opens as well
    // as successful ones.
    EXPECT_STREQ(of.szPathName, name.c_str());
    if (c.errorCode != 0) {
      EXPECT_EQ(file, HFILE_ERROR);
    } else if (c.style == OF_EXIST) {
      // A successful probe answers a number that is not negative, yet the file is already closed
      // again, so closing that number has to fail.
      EXPECT_GE(file, 0);
      EXPECT_EQ(_lclose(file), HFILE_ERROR) << "a probe leaves no open handle";
    } else {
      // Zero is not a usable handle, hence greater than 0 here, where the probe above accepts 0 as
      // well.
      ASSERT_GT(file, 0);
      EXPECT_EQ(_lclose(file), 0);
    }
    const bool isFile = std::filesystem::is_regular_file(name);
    // Stops here on a mismatch, so that the content is read, and compared with a non-null text,
    // only when the file is really there.
    ASSERT_EQ(isFile, c.afterward != nullptr);
    if (isFile) {
      EXPECT_EQ(ReadFile(name), c.afterward);
    }
  }
}

TEST_F(FilesTest, EachOpenModeOpensOrFailsWithTheDesktopsCode) {
  CheckEveryOpenCase();
}

// Where statx(2) is refused (a sandbox that does not know it), the plain
// stat calls answer: every open mode, and a locked append that finds the
// end, give what they give with statx.
TEST_F(FilesTest, WhereStatxIsRefusedEveryOpenAnswersTheSame) {
  // EPERM is what a sandbox's system call filter may answer, ENOSYS what a kernel without the call
  // answers; both have to lead to the same fallback.
  for (const int refusal : {EPERM, ENOSYS}) {
    SCOPED_TRACE(refusal);
    sys::FailNth(sys::Call::Statx, 1, refusal, true);
    CheckEveryOpenCase();
    const std::string name = dir_.Path("log.txt");
    // Both passes use the same name, so the file is set back to three bytes; otherwise the second
    // pass would find its end at 5 instead of 3.
    WriteFile(name, "abc");
    const HFILE file = dizez_test::Open(name, OF_WRITE | OF_SHARE_DENY_WRITE);
    EXPECT_GT(file, 0);
    EXPECT_EQ(_llseek(file, 0, FILE_END), 3);
    EXPECT_EQ(_lwrite(file, "de", 2), 2u);
    EXPECT_EQ(dizez_test::LengthOf(file), 5);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(name), "abcde");
    // These two counts keep the test honest: statx was really tried, and fstat really answered in
    // its place. Without them the test would also pass if the refusal never took effect.
    EXPECT_GT(sys::CountOf(sys::Call::Statx), 0u);
    EXPECT_GT(sys::CountOf(sys::Call::Fstat), 0u);
    // Ends the injected refusal before the next pass sets its own. The checks in this loop are
    // EXPECTs, so a failed one does not skip this call.
    sys::Reset();
  }
}

// A kernel that takes no null name in statx(2) answers EFAULT: the open
// asks again with the empty name and answers as it would have, and later
// opens ask with the empty name at once.
TEST_F(FilesTest, WhereStatxTakesNoNullNameTheEmptyNameAnswers) {
  const std::string name = dir_.Path("log.txt");
  WriteFile(name, "abc");
  sys::FailNth(sys::Call::Statx, 1, EFAULT);
  // The order is essential, as the second pass depends on what the first one learned: two calls
  // (the refused null name, then the empty name), then one call with the empty name.
  for (const unsigned statxCalls : {2u, 1u}) {
    SCOPED_TRACE(statxCalls);
    // Only the difference across the open is compared, so calls counted earlier don't matter.
    const unsigned before = sys::CountOf(sys::Call::Statx);
    const HFILE file = dizez_test::Open(name, OF_WRITE | OF_SHARE_DENY_WRITE);
    ASSERT_GT(file, 0);
    EXPECT_EQ(sys::CountOf(sys::Call::Statx) - before, statxCalls);
    // The end is 3 in the first pass and 5 in the second, since the file is not rewritten in
    // between; the two appends add up to "abcdede".
    EXPECT_EQ(_llseek(file, 0, FILE_END), dizez_test::LengthOf(file));
    EXPECT_EQ(_lwrite(file, "de", 2), 2u);
    EXPECT_EQ(_lclose(file), 0);
  }
  EXPECT_EQ(ReadFile(name), "abcdede");
  sys::Reset();
}

// Paths that are no regular file: each open answers at once, without
// waiting for a FIFO's other end or a device, and a creation through a
// link to a missing file creates the file the link names.
struct OddCase {
  // Selects what OddPath builds in the temporary directory for the case.
  dizez_test::OddKind kind;
  WORD read, write, create;  // the error of OF_READ, OF_WRITE, OF_CREATE (0: opens)
};

using dizez_test::OddKind;
// The dangling link is the one row where an open can succeed, and only when creating. A link loop
// counts as an invalid name, and a path below a regular file as a missing path.
const OddCase kOddCases[] = {
    {OddKind::DanglingLink, kErrorFileNotFound, kErrorFileNotFound, 0},
    {OddKind::LinkLoop, kErrorInvalidName, kErrorInvalidName, kErrorInvalidName},
    {OddKind::Fifo, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {OddKind::Socket, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {OddKind::Device, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {OddKind::UnderAFile, kErrorPathNotFound, kErrorPathNotFound, kErrorPathNotFound},
    {OddKind::Directory, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
};

// Runs seven kinds of path against six styles. The path is built anew for each pair, because a
// create through the dangling link makes its target and the link would no longer dangle for the
// next style.
TEST_F(FilesTest, PathsThatAreNoFileAreRefusedAtOnce) {
  for (const OddCase& c : kOddCases) {
    SCOPED_TRACE(LabelOf(c.kind));
    for (const UINT style : {OF_EXIST, OF_READ, OF_WRITE, OF_READWRITE | OF_SHARE_DENY_WRITE,
                             OF_CREATE | OF_SHARE_DENY_WRITE, OF_CREATE}) {
      SCOPED_TRACE(style);
      const wintest::TempDir dir;
      const dizez_test::OddPath odd(dir, c.kind);
      const bool create = (style & OF_CREATE) != 0;
      const bool read = style == OF_EXIST || style == OF_READ;
      // Anything that neither creates nor only reads or probes goes by the write column, so
      // OF_READWRITE with a share mode is expected to fail as OF_WRITE does.
      const WORD expected = create ? c.create : read ? c.read : c.write;
      WORD error = 0;
      const auto began = std::chrono::steady_clock::now();
      const HFILE file = dizez_test::Open(odd.Path(), style, &error);
      // Measured with the steady clock, which a change of the system time doesn't move. One second
      // is a generous bound for an open that should not wait at all.
      EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
      EXPECT_EQ(error, expected);
      if (expected == 0) {
        ASSERT_GT(file, 0);
        EXPECT_EQ(_lwrite(file, "made", 4), 4u);
        EXPECT_EQ(_lclose(file), 0);
        // Reads the target rather than the link's own path, to show that the create followed the
        // link and did not replace it with a file.
        EXPECT_EQ(ReadFile(odd.Target()), "made") << "the file the link names";
      } else {
        EXPECT_EQ(file, HFILE_ERROR);
      }
    }
  }
}

// The same structure is passed to several calls, so each one has to set its own error code: the
// missing name gives an invalid-name error, the empty name file-not-found.
TEST_F(FilesTest, NamesThatAreNoFiles) {
  OFSTRUCT of{};
  EXPECT_EQ(OpenFile(nullptr, &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kErrorInvalidName);
  EXPECT_EQ(OpenFile("", &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kErrorFileNotFound);
  // 5000 characters exceed both the 255 bytes Linux file systems commonly allow a single name and
  // the 4096 allowed for a whole path.
  const std::string tooLong(5000, 'x');
  EXPECT_EQ(OpenFile(tooLong.c_str(), &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kErrorInvalidName);
  // The name is cut to fit the field with room for its terminating zero, so a field of n bytes
  // holds the first n - 1 characters.
  EXPECT_EQ(std::string(of.szPathName), tooLong.substr(0, sizeof of.szPathName - 1));
  EXPECT_EQ(OpenFile(tooLong.c_str(), nullptr, OF_READ), HFILE_ERROR) << "reOpen is required";
}

// Write mode neither truncates nor starts at the end: the position begins at 0, and appending
// takes an explicit seek to 3, after which two bytes bring it to 5.
TEST_F(FilesTest, WriteOpensInPlaceAndAppendsAtTheEnd) {
  const std::string name = dir_.Path("log.txt");
  WriteFile(name, "abc");
  const HFILE file = dizez_test::Open(name.c_str(), OF_WRITE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 0) << "opened at the start";
  EXPECT_EQ(_llseek(file, 0, FILE_END), 3);
  EXPECT_EQ(_lwrite(file, "de", 2), 2u);
  EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 5);
  // A write of no bytes sets the file's length to the current position, which the "cut here" case
  // further down relies on. The position is 5 here, already the end, so the length stays 5.
  EXPECT_EQ(_lwrite(file, "", 0), 0u);
  EXPECT_EQ(dizez_test::LengthOf(file), 5);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadFile(name), "abcde");
}

TEST_F(FilesTest, SeekOrigins) {
  const std::string name = dir_.Path("seek.bin");
  WriteFile(name, "0123456789");
  const HFILE file = dizez_test::Open(name.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  // The rows run in order on one handle, and those relative to the current position build on the
  // row before: 4, then 4 + 2 = 6, then 6 - 3 = 3. Moving past the end is allowed (10 + 5 = 15); a
  // position before the start or an unknown origin is refused.
  struct {
    LONG offset;
    int origin;
    LONG expected;
  } const kSeeks[] = {{4, FILE_BEGIN, 4},
                      {2, FILE_CURRENT, 6},
                      {-3, FILE_CURRENT, 3},
                      {-1, FILE_END, 9},
                      {5, FILE_END, 15},
                      {0, FILE_BEGIN, 0},
                      {-1, FILE_BEGIN, HFILE_ERROR},
                      {0, FILE_END + 1, HFILE_ERROR},
                      {0, -1, HFILE_ERROR}};
  for (const auto& seek : kSeeks) {
    EXPECT_EQ(_llseek(file, seek.offset, seek.origin), seek.expected)
        << seek.offset << " from " << seek.origin;
  }
  char byte = 0;
  // The digits make each byte equal to its offset, so reading '7' proves that the handle still
  // works and really moves after the refused seeks.
  EXPECT_EQ(_llseek(file, 7, FILE_BEGIN), 7);
  EXPECT_EQ(_lread(file, &byte, 1), 1u);
  EXPECT_EQ(byte, '7');
  EXPECT_EQ(_lclose(file), 0);
}

// Files of 2 GB and more (sparse): _llseek, whose LONG cannot name such a
// position, refuses it with HFILE_ERROR and leaves the handle where it was;
// SetFilePointerEx moves there and answers the whole position; a read there
// and a write there land at that position.
TEST_F(FilesTest, PositionsPastWhatALongHoldsAreRefusedByLlseekAndTakenBySetFilePointerEx) {
  constexpr int64_t kTwoGigabytes = int64_t{1} << 31;
  constexpr int64_t kFourGigabytes = int64_t{1} << 32;
  // The sizes lie on both sides of the two limits. 2^31 - 1 is the last one a LONG can hold; past
  // 2^32 a position cut to 32 bits would look plausible, as 2^32 + 612 would come out as 612.
  const int64_t sizes[] = {kTwoGigabytes - 3, kTwoGigabytes - 1, kTwoGigabytes,
                           kTwoGigabytes + 3, kFourGigabytes - 2, kFourGigabytes,
                           kFourGigabytes + 612};
  const std::string name = dir_.Path("large.bin");
  for (const int64_t size : sizes) {
    SCOPED_TRACE(size);
    WriteFile(name, "");
    // Stretches the empty file to two bytes short of the size, leaving a hole that takes no disk
    // space; the append of "yz" then makes up the exact size with known bytes at its end.
    ASSERT_EQ(::truncate(name.c_str(), size - 2), 0);
    {
      std::FILE* file = std::fopen(name.c_str(), "ab");
      ASSERT_NE(file, nullptr);
      std::fputs("yz", file);
      // Closing flushes the buffered bytes, so the file has its full size before the desktop opens
      // it.
      std::fclose(file);
    }
    const HFILE file = dizez_test::Open(name.c_str(), OF_READWRITE);
    ASSERT_GT(file, 0);
    // Parks the handle at a known place, so that a refused seek to the end can be recognised by
    // the position still being 5.
    EXPECT_EQ(_llseek(file, 5, FILE_BEGIN), 5);
    const bool fits = size <= INT32_MAX;
    EXPECT_EQ(_llseek(file, 0, FILE_END), fits ? static_cast<LONG>(size) : HFILE_ERROR);
    // Overflows from either starting point: from 5 the sum is 2^31 + 4, and from an end that fits
    // it is larger still. The answer must be the error and not a wrapped, negative number.
    EXPECT_EQ(_llseek(file, INT32_MAX, FILE_CURRENT), HFILE_ERROR) << "never wrapped";
    LARGE_INTEGER position{};
    // A move by 0 from the current position changes nothing and serves to ask where the handle is.
    ASSERT_TRUE(SetFilePointerEx(HandleOfFile(file), LARGE_INTEGER{}, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, fits ? size : 5) << "a refused move leaves the handle";
    ASSERT_TRUE(SetFilePointerEx(HandleOfFile(file), LARGE_INTEGER{}, &position, FILE_END));
    EXPECT_EQ(position.QuadPart, size);
    LARGE_INTEGER back{};
    back.QuadPart = -2;
    ASSERT_TRUE(SetFilePointerEx(HandleOfFile(file), back, &position, FILE_END));
    EXPECT_EQ(position.QuadPart, size - 2);
    char bytes[3] = {};
    // Three bytes are asked for but only two remain, so the count is 2 and the third byte of the
    // array stays zero, ending the string compared next.
    EXPECT_EQ(_lread(file, bytes, 3), 2u);
    EXPECT_STREQ(bytes, "yz");
    // The read left the position at the end, so this byte lands at offset size and the file grows
    // to size + 1.
    EXPECT_EQ(_lwrite(file, "!", 1), 1u);
    ASSERT_TRUE(SetFilePointerEx(HandleOfFile(file), LARGE_INTEGER{}, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, size + 1);
    LARGE_INTEGER before{};
    // Measured from the new end this gives size + 1 - size - 2 = -1, one byte before the start,
    // the nearest position that must be refused.
    before.QuadPart = -size - 2;
    EXPECT_FALSE(SetFilePointerEx(HandleOfFile(file), before, &position, FILE_END));
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(name)), size + 1);
  }
  std::filesystem::remove(name);
}

// The end this process appended under the lock is read from the file as it
// is at the read, whatever changed it meanwhile (another appender, a file
// made anew at the same length, a cut, a write in place).
TEST_F(FilesTest, TheEndAppendedUnderTheLockIsReadAsTheFileIsNow) {
  using Change = std::function<void(const std::string& name)>;
  // Opens for reading as well as writing, since the last bytes are read back through the same kind
  // of handle that appended them.
  const auto lockedOpen = [](const std::string& name) {
    return dizez_test::Open(name, OF_READWRITE | OF_SHARE_DENY_WRITE);
  };
  // Expects a file of exactly three bytes and a text of at least two, of which it writes two. The
  // ASSERT leaves only this lambda, not the test.
  const auto append = [&](const std::string& name, const char* bytes) {
    const HFILE file = lockedOpen(name);
    ASSERT_GT(file, 0);
    EXPECT_EQ(_llseek(file, 0, 2), 3);
    EXPECT_EQ(_lwrite(file, bytes, 2), 2u);
    EXPECT_EQ(_lclose(file), 0);
  };
  // Overwrites what follows "abc". An empty text makes it a write of no bytes at position 3, which
  // cuts the file there.
  const auto writeAt3 = [&](const std::string& name, const char* bytes) {
    const HFILE file = lockedOpen(name);
    EXPECT_EQ(_llseek(file, 3, 0), 3);
    EXPECT_EQ(_lwrite(file, bytes, static_cast<UINT>(std::strlen(bytes))), std::strlen(bytes));
    EXPECT_EQ(_lclose(file), 0);
  };
  struct Case {
    const char* change;
    Change apply;
    std::string tail;  // the last two bytes then
  };
  // Each change starts from "abcde". The outside append gives "abcdefg", the cut leaves "abc" and
  // the write in place gives "abcZZ". The remade file, "abcXY", is again five bytes long, so a
  // check of the length alone would not notice it.
  const Case kCases[] = {
      {"none", [](const std::string&) {}, "de"},
      {"appended outside",
       [](const std::string& name) {
         // Uses the system calls directly, so the desktop's own file functions take no part in
         // this change.
         const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "fg", 2), 2);
         ::close(fd);
       },
       "fg"},
      {"made anew at the same length",
       [](const std::string& name) {
         std::filesystem::remove(name);
         WriteFile(name, "abcXY");
       },
       "XY"},
      {"cut here", [&](const std::string& name) { writeAt3(name, ""); }, "bc"},
      {"written here in place", [&](const std::string& name) { writeAt3(name, "ZZ"); }, "ZZ"},
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    names.push_back(dir_.Path("end" + std::to_string(i) + ".log"));
    WriteFile(names.back(), "abc");
  }
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.change);
    // The append has to come before the change, as it is the end written here that the later read
    // must not take from memory.
    append(names[i], "de");
    c.apply(names[i]);

    const HFILE file = lockedOpen(names[i]);
    ASSERT_GT(file, 0);
    const LONG end = _llseek(file, 0, 2);
    char tail[2] = {};
    // Steps back from the end just found, not from a fixed offset, because the changes leave files
    // of 7, 5 and 3 bytes.
    EXPECT_EQ(_llseek(file, end - 2, 0), end - 2);
    EXPECT_EQ(_lread(file, tail, sizeof tail), 2u);
    EXPECT_EQ(_llseek(file, 0, 1), end) << "the read moves the position";
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(std::string(tail, sizeof tail), c.tail);
  }
}

TEST_F(FilesTest, HreadReadsPast64KilobytesInOneCall) {
  // 196,731 bytes: three full 64 KB blocks and a part of a fourth, so neither a 16-bit count nor a
  // whole number of blocks can give the right answer.
  constexpr size_t kSize = 3 * 65536 + 123;
  std::string bytes(kSize, '\0');
  // i * 7 alone repeats every 256 bytes and would look the same in each 64 KB block. The i / 251
  // term shifts the pattern by 261 or 262 from one block to the next, so a block read twice or out
  // of place shows up.
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::string name = dir_.Path("big.bin");
  WriteFile(name, bytes);
  const HFILE file = dizez_test::Open(name.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  EXPECT_EQ(dizez_test::LengthOf(file), static_cast<long>(kSize));
  // A hundred bytes more than the file holds, so the count returned has to come from the end of
  // the file and not from the size asked for.
  std::vector<char> buffer(kSize + 100);
  EXPECT_EQ(_hread(file, buffer.data(), static_cast<long>(buffer.size())), static_cast<long>(kSize))
      << "fewer only at the end of the file";
  EXPECT_EQ(std::string(buffer.data(), kSize), bytes);
  EXPECT_EQ(_hread(file, buffer.data(), 10), 0) << "at the end";
  EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
  // More than 65,535, so the count of _lread must not be cut to 16 bits either: 70,000 would
  // become 4,464.
  EXPECT_EQ(_lread(file, buffer.data(), 70000), 70000u);
  EXPECT_EQ(_hread(file, buffer.data(), -1), HFILE_ERROR);
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FilesTest, AccessFollowsTheMode) {
  const std::string name = dir_.Path("data.txt");
  WriteFile(name, kContent);
  char buffer[8] = {};
  const HFILE reader = dizez_test::Open(name.c_str(), OF_READ);
  // _lwrite and _lread return an unsigned count, so their failure is HFILE_ERROR converted to UINT
  // and has to be compared in that form.
  EXPECT_EQ(_lwrite(reader, "x", 1), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lclose(reader), 0);
  const HFILE writer = dizez_test::Open(name.c_str(), OF_WRITE);
  EXPECT_EQ(_lread(writer, buffer, 1), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lclose(writer), 0);
  const HFILE both = dizez_test::Open(name.c_str(), OF_READWRITE);
  EXPECT_EQ(_lwrite(both, "XY", 2), 2u);
  // Reading and writing share one position: after "XY" it is 2, so eight bytes asked for yield the
  // four that are left. The rest of the zeroed buffer ends the string.
  EXPECT_EQ(_lread(both, buffer, 8), 4u);
  EXPECT_STREQ(buffer, "cdef");
  EXPECT_EQ(_lclose(both), 0);
  const HFILE created = dizez_test::Open(name.c_str(), OF_CREATE);
  EXPECT_EQ(_lwrite(created, "new", 3), 3u);
  EXPECT_EQ(_lclose(created), 0);
  EXPECT_EQ(ReadFile(name), "new");
}

TEST_F(FilesTest, CreatedFilesFollowTheUmask) {
  // The umask belongs to the whole process, so it is put back right after the open, before any
  // ASSERT could leave the test and pass it on to others.
  const mode_t previous = ::umask(027);
  const std::string name = dir_.Path("made.txt");
  const HFILE file = dizez_test::Open(name.c_str(), OF_CREATE);
  ::umask(previous);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_lclose(file), 0);
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  // The usual 0666 for a new file, less the bits in 027, is 0640: the group loses writing and
  // others lose everything.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The descriptors of this process that refer to path.
std::vector<int> DescriptorsOf(const std::string& path) {
  std::vector<int> found;
  // Each entry here is a link named after a descriptor number and pointing to the file it has
  // open.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    // On an error the result is an empty path, which matches nothing, so an entry whose link
    // cannot be read is passed over without an exception. The path given must be spelled as the
    // kernel reports it, absolute and with links resolved.
    if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
      found.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return found;
}

TEST_F(FilesTest, OpenFilesAreNotInheritedByPrograms) {
  const std::string name = dir_.Path("private.txt");
  const HFILE created = dizez_test::Open(name.c_str(), OF_CREATE);
  const HFILE read = dizez_test::Open(name.c_str(), OF_READ);
  const std::vector<int> descriptors = DescriptorsOf(name);
  // Requires both descriptors to be found; with an empty list the loop below would check nothing
  // and still pass.
  ASSERT_EQ(descriptors.size(), 2u);
  for (int fd : descriptors) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
  EXPECT_EQ(_lclose(created), 0);
  EXPECT_EQ(_lclose(read), 0);
  EXPECT_TRUE(DescriptorsOf(name).empty()) << "closed for real";
}

TEST_F(FilesTest, HandlesThatAreNotOpenFail) {
  const std::string name = dir_.Path("once.txt");
  const HFILE file = dizez_test::Open(name.c_str(), OF_CREATE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_lclose(file), 0);
  char byte = 0;
  // Four ways of not being open: a number just closed, the error value, zero, and a number far
  // above those in use. Nothing may be opened inside this loop, or the closed number could become
  // valid again.
  for (const HFILE bad : {file, HFILE_ERROR, 0, 4096}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(_lclose(bad), HFILE_ERROR);
    EXPECT_EQ(_lread(bad, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_hread(bad, &byte, 1), HFILE_ERROR);
    EXPECT_EQ(_lwrite(bad, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_llseek(bad, 0, FILE_BEGIN), HFILE_ERROR);
    EXPECT_EQ(dizez_test::LengthOf(bad), -1);
  }
}

// A write goes to the file its handle has open now, whatever the handle
// wrote before: after the handle is closed and its number given to another
// open, and after other opens have grown the table of handles.
TEST_F(FilesTest, AWriteGoesToTheFileItsHandleHasOpenNow) {
  struct Case {
    const char* what;
    UINT reopenStyle;  // the second file's open under the first's number; 0: none
    int opensBetween;  // further handles opened (and closed) before the write
    UINT written;      // what the second write answers
    const char* first;
    const char* second;
  };
  const UINT failed = static_cast<UINT>(HFILE_ERROR);
  const Case cases[] = {
      {"closed", 0, 0, failed, "ab", "x"},
      {"reopened for reading", OF_READ, 0, failed, "ab", "x"},
      {"reopened for writing", OF_WRITE, 0, 2, "ab", "xcd"},
      {"kept while the table grows", 0, 200, 2, "abcd", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = dir_.Path("first.txt"), second = dir_.Path("second.txt");
    // Every case uses the same two names, so both files are set back to their starting content
    // first.
    WriteFile(first, "");
    WriteFile(second, "x");
    const HFILE file = dizez_test::Open(first.c_str(), OF_WRITE);
    ASSERT_GT(file, 0);
    ASSERT_EQ(_lwrite(file, "ab", 2), 2u);
    std::vector<HFILE> others;
    HFILE written = file;
    if (c.opensBetween == 0) {
      EXPECT_EQ(_lclose(file), 0);
      if (c.reopenStyle != 0) {
        written = dizez_test::Open(second.c_str(), c.reopenStyle);
        // The case only means something if the second file gets the very number the first one had,
        // so the test stops if it does not.
        ASSERT_EQ(written, file) << "the freed number is given again";
        EXPECT_EQ(_llseek(written, 0, FILE_END), 1);
      }
    }
    // These stay open until after the write, so the table is still at its grown size when the
    // first handle is used again.
    for (int i = 0; i < c.opensBetween; ++i) {
      others.push_back(dizez_test::Open(second.c_str(), OF_READ));
      ASSERT_GT(others.back(), 0);
    }
    // Goes through the number from the first open on purpose, even when that file has been closed:
    // the outcome depends on what the number stands for now.
    EXPECT_EQ(_lwrite(file, "cd", 2), c.written);
    for (const HFILE other : others) EXPECT_EQ(_lclose(other), 0);
    if (c.opensBetween != 0 || c.reopenStyle != 0) {
      EXPECT_EQ(_lclose(written), 0);
    }
    EXPECT_EQ(ReadFile(first), c.first);
    EXPECT_EQ(ReadFile(second), c.second);
  }
}

TEST_F(FilesTest, HandlesAreSmallAndCounted) {
  const std::string name = dir_.Path("many.txt");
  WriteFile(name, kContent);
  std::vector<HFILE> files;
  for (int i = 0; i < 5; ++i) files.push_back(dizez_test::Open(name.c_str(), OF_READ));
  // An exact count, so no other file may be open through the desktop when this test starts.
  EXPECT_EQ(diag::OpenFiles(), 5u);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_GT(files[i], 0);
    EXPECT_LT(files[i], 64);
    // Compares each handle with those before it, while all five are still open; a number may be
    // given again only after its close.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(files[i], files[j]);
  }
  for (HFILE file : files) EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(diag::OpenFiles(), 0u);
}

}  // namespace
