// The desktop holds the writes of an open file and passes them on when the
// handle is next moved, read, measured or closed: the same bytes in the same
// order, and the same failures. A write the fault switch fails still fails
// at that call; a write the file refuses when it is passed on makes _lclose
// fail, and so the log writers answer 0.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "log/log.h"
#include "support/desktop_files.h"
#include "support/fixture.h"
#include "win/desktop.h"
#include "win/syscall_faults.h"
#include "win/testing.h"
#include "win/ui.h"

namespace faults_test {
namespace {

using win::HFILE;
using win::HFILE_ERROR;
using win::UINT;
using win::fault::Service;

constexpr UINT kFailed = static_cast<UINT>(HFILE_ERROR);
class HeldWritesTest : public dizez_test::ControlTest {
 protected:
  std::string Path() const { return dir.Path("held.txt"); }
  HFILE OpenForWriting(const std::string& path) {
    return dizez_test::Open(path.c_str(), win::OF_WRITE);
  }
};

TEST_F(HeldWritesTest, BytesArriveInOrderWhenTheHandleIsUsedOrClosed) {
  dizez_test::WriteFile(Path(), "start:");
  const HFILE file = OpenForWriting(Path());
  ASSERT_GT(file, 0);
  EXPECT_EQ(win::_llseek(file, 0, win::FILE_END), 6);
  std::string expected = "start:";
  for (int i = 0; i < 1000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    ASSERT_EQ(win::_lwrite(file, piece.data(), static_cast<UINT>(piece.size())), piece.size());
    expected += piece;
  }
  // Measuring and moving see every byte written so far.
  EXPECT_EQ(dizez_test::LengthOf(file), static_cast<long>(expected.size()));
  EXPECT_EQ(win::_llseek(file, 0, win::FILE_CURRENT), static_cast<win::LONG>(expected.size()));
  const std::string big(200 * 1024, 'b');  // more than is ever held
  ASSERT_EQ(win::_lwrite(file, big.data(), static_cast<UINT>(big.size())), big.size());
  ASSERT_EQ(win::_lwrite(file, "end", 3), 3u);
  expected += big + "end";
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), expected);
}

// Held bytes go where the position stood when they were written: a read
// after them starts past them, and a write after a seek lands at the seek.
TEST_F(HeldWritesTest, HeldBytesLandAtThePositionAndMoveIt) {
  dizez_test::WriteFile(Path(), "0123456789");
  const HFILE file = dizez_test::Open(Path().c_str(), win::OF_READWRITE);
  ASSERT_GT(file, 0);
  char read[3] = {};
  EXPECT_EQ(win::_llseek(file, 3, win::FILE_BEGIN), 3);
  ASSERT_EQ(win::_lwrite(file, "ab", 2), 2u);
  EXPECT_EQ(win::_lread(file, read, 2), 2u);
  EXPECT_STREQ(read, "56");
  ASSERT_EQ(win::_lwrite(file, "c", 1), 1u);
  EXPECT_EQ(win::_llseek(file, 0, win::FILE_CURRENT), 8);
  ASSERT_EQ(win::_lwrite(file, "defg", 4), 4u);
  EXPECT_EQ(dizez_test::LengthOf(file), 12);
  EXPECT_EQ(win::_llseek(file, 1, win::FILE_BEGIN), 1);
  ASSERT_EQ(win::_lwrite(file, "Z", 1), 1u);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "0Z2ab56cdefg");
}

// Writes of every length up to past the short-copy size, through two
// handles open at once (one takes the block a closed handle left, the other
// needs its own), both held past the block's first size: each file gets its
// bytes in order. Then pieces that bring the held bytes to just under, to
// exactly and to just over the holding limit, and one at the limit.
TEST_F(HeldWritesTest, EveryLengthArrivesWholeThroughTwoHandlesAtOnce) {
  const std::string first = dir.Path("first.txt"), second = dir.Path("second.txt");
  const HFILE a = dizez_test::Open(first.c_str(), win::OF_CREATE);
  const HFILE b = dizez_test::Open(second.c_str(), win::OF_CREATE);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  std::string expectA, expectB;
  constexpr size_t kLongest = 300;
  for (size_t length = 0; length <= kLongest; ++length) {
    std::string piece(length, '\0');
    for (size_t i = 0; i < length; ++i) piece[i] = static_cast<char>('a' + (length + i) % 26);
    ASSERT_EQ(win::_lwrite(a, piece.data(), static_cast<UINT>(length)), length);
    expectA += piece;
    std::reverse(piece.begin(), piece.end());
    ASSERT_EQ(win::_lwrite(b, piece.data(), static_cast<UINT>(length)), length);
    expectB += piece;
  }
  EXPECT_EQ(win::_lclose(b), 0);
  EXPECT_EQ(dizez_test::ReadFile(second), expectB);

  constexpr size_t kLimit = 64 * 1024;
  for (const size_t length : {kLimit - expectA.size() % kLimit - 1, size_t{1}, size_t{2},
                              kLimit - 2, size_t{5}, kLimit}) {
    const std::string piece(length, static_cast<char>('A' + length % 26));
    ASSERT_EQ(win::_lwrite(a, piece.data(), static_cast<UINT>(length)), length);
    expectA += piece;
  }
  EXPECT_EQ(win::_lclose(a), 0);
  EXPECT_EQ(dizez_test::ReadFile(first), expectA);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
}

TEST_F(HeldWritesTest, AnInjectedWriteFailureFailsAtItsCall) {
  const HFILE file = dizez_test::Open(Path().c_str(), win::OF_CREATE);
  ASSERT_GT(file, 0);
  win::fault::FailNth(Service::Write, 2);
  EXPECT_EQ(win::_lwrite(file, "one ", 4), 4u);
  EXPECT_EQ(win::_lwrite(file, "two ", 4), kFailed) << "fails at the call it was armed for";
  EXPECT_EQ(win::_lwrite(file, "three", 5), 5u);
  EXPECT_EQ(win::_lclose(file), 0) << "the held writes that succeeded are no failure";
  EXPECT_EQ(dizez_test::ReadFile(Path()), "one three");
}

TEST_F(HeldWritesTest, HeldBytesStillReachTheFileWhenTheCloseIsMadeToFail) {
  const HFILE file = dizez_test::Open(Path().c_str(), win::OF_CREATE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(win::_lwrite(file, "kept", 4), 4u);
  win::fault::FailNth(Service::Close, 1);
  EXPECT_EQ(win::_lclose(file), HFILE_ERROR);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "kept");
}

// The file refuses a write (a full disk): held, the failure shows at the
// next move and at the close; too large to hold, at its call. Either way
// the position moves past the bytes that reached the file and no further,
// as the desktop reports it, so that what follows lands right after them.
TEST_F(HeldWritesTest, AWriteTheFileRefusesFailsTheNextMoveAndTheClose) {
  const std::string big(100 * 1024, 'b');
  struct Case {
    const char* what;
    bool large;
    size_t reached;  // bytes of the refused write that reach the file
  };
  for (const Case& c :
       {Case{"held, refused whole", false, 0}, Case{"held, cut short", false, 2},
        Case{"large, refused whole", true, 0}, Case{"large, cut short", true, 70000}}) {
    SCOPED_TRACE(c.what);
    dizez_test::WriteFile(Path(), "start:");
    const HFILE file = OpenForWriting(Path());
    ASSERT_GT(file, 0);
    ASSERT_EQ(win::_llseek(file, 6, win::FILE_BEGIN), 6);
    const std::string piece = c.large ? big : std::string("abc");
    if (c.reached != 0) win::sys::ShortenNth(win::sys::Call::Pwrite, 1, c.reached);
    win::sys::FailNth(win::sys::Call::Pwrite, c.reached != 0 ? 2 : 1, ENOSPC);
    const UINT put = win::_lwrite(file, piece.data(), static_cast<UINT>(piece.size()));
    if (c.large) {
      EXPECT_EQ(put, kFailed) << "fails at its call";
      EXPECT_EQ(win::_llseek(file, 0, win::FILE_CURRENT), static_cast<win::LONG>(6 + c.reached));
    } else {
      EXPECT_EQ(put, piece.size());
      EXPECT_EQ(win::_llseek(file, 0, win::FILE_CURRENT), HFILE_ERROR)
          << "the move that passed them on";
      EXPECT_EQ(win::_llseek(file, 0, win::FILE_CURRENT), static_cast<win::LONG>(6 + c.reached));
    }
    ASSERT_EQ(win::_lwrite(file, "end", 3), 3u);
    EXPECT_EQ(win::_lclose(file), c.large ? 0 : HFILE_ERROR);
    win::sys::Reset();
    EXPECT_EQ(dizez_test::ReadFile(Path()), "start:" + piece.substr(0, c.reached) + "end");
  }
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
}

// A write of no bytes ends the file at the position: cut, or grown.
TEST_F(HeldWritesTest, AWriteOfNoBytesEndsTheFileAtThePosition) {
  dizez_test::WriteFile(Path(), "0123456789");
  const HFILE file = dizez_test::Open(Path(), win::OF_READWRITE);
  ASSERT_GT(file, 0);
  ASSERT_EQ(win::_llseek(file, 4, win::FILE_BEGIN), 4);
  ASSERT_EQ(win::_lwrite(file, "ab", 2), 2u);
  EXPECT_EQ(win::_lwrite(file, "", 0), 0u) << "the held bytes go first";
  EXPECT_EQ(dizez_test::LengthOf(file), 6);
  ASSERT_EQ(win::_llseek(file, 8, win::FILE_BEGIN), 8);
  EXPECT_EQ(win::_lwrite(file, "", 0), 0u);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), std::string("0123ab\0\0", 8));
}

// After a move to the end, bytes go to the end as it is when they reach the
// file: what another program appended meanwhile is kept, and a cut made
// meanwhile leaves no hole.
TEST_F(HeldWritesTest, AfterAMoveToTheEndBytesGoToTheEndAsItIsThen) {
  dizez_test::WriteFile(Path(), "start:");
  HFILE file = OpenForWriting(Path());
  ASSERT_EQ(win::_llseek(file, 0, win::FILE_END), 6);
  ASSERT_EQ(win::_lwrite(file, "mine;", 5), 5u);
  {
    std::FILE* other = std::fopen(Path().c_str(), "a");
    std::fputs("theirs;", other);
    std::fclose(other);
  }
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "start:theirs;mine;");

  file = OpenForWriting(Path());
  ASSERT_EQ(win::_llseek(file, 0, win::FILE_END), 18);
  ASSERT_EQ(win::_lwrite(file, "after the cut", 13), 13u);
  std::filesystem::resize_file(Path(), 0);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "after the cut");
}

}  // namespace
}  // namespace faults_test
