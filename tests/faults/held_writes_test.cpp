// The desktop holds the writes of an open file and passes them on when the
// handle is next moved, read, measured or closed: the same bytes in the same
// order, and the same failures. A write the fault switch fails still fails
// at that call; a write the file refuses when it is passed on makes _lclose
// fail, and so the log writers answer 0.
#include <algorithm>
#include <filesystem>
#include <string>

#include "log/log.h"
#include "support/fixture.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace faults_test {
namespace {

using win::HFILE;
using win::HFILE_ERROR;
using win::UINT;
using win::fault::Service;

constexpr UINT kFailed = static_cast<UINT>(HFILE_ERROR);
// A device on which every write fails for want of space.
constexpr char kFullDevice[] = "/dev/full";

bool HaveFullDevice() {
  return std::filesystem::exists(kFullDevice);
}

class HeldWritesTest : public dizez_test::ControlTest {
 protected:
  std::string Path() const { return dir.Path("held.txt"); }
  HFILE OpenForWriting(const std::string& path) {
    return win::OpenFile(path.c_str(), nullptr, win::OF_WRITE);
  }
};

TEST_F(HeldWritesTest, BytesArriveInOrderWhenTheHandleIsUsedOrClosed) {
  dizez_test::WriteFile(Path(), "start:");
  const HFILE file = OpenForWriting(Path());
  ASSERT_GT(file, 0);
  EXPECT_EQ(win::_llseek(file, 0, 2), 6);
  std::string expected = "start:";
  for (int i = 0; i < 1000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    ASSERT_EQ(win::_lwrite(file, piece.data(), static_cast<UINT>(piece.size())), piece.size());
    expected += piece;
  }
  // Measuring and moving see every byte written so far.
  EXPECT_EQ(win::_filelength(file), static_cast<long>(expected.size()));
  EXPECT_EQ(win::_llseek(file, 0, 1), static_cast<win::LONG>(expected.size()));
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
  const HFILE file = win::OpenFile(Path().c_str(), nullptr, win::OF_READWRITE);
  ASSERT_GT(file, 0);
  char read[3] = {};
  EXPECT_EQ(win::_llseek(file, 3, 0), 3);
  ASSERT_EQ(win::_lwrite(file, "ab", 2), 2u);
  EXPECT_EQ(win::_lread(file, read, 2), 2u);
  EXPECT_STREQ(read, "56");
  ASSERT_EQ(win::_lwrite(file, "c", 1), 1u);
  EXPECT_EQ(win::_llseek(file, 0, 1), 8);
  ASSERT_EQ(win::_lwrite(file, "defg", 4), 4u);
  EXPECT_EQ(win::_filelength(file), 12);
  EXPECT_EQ(win::_llseek(file, 1, 0), 1);
  ASSERT_EQ(win::_lwrite(file, "Z", 1), 1u);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "0Z2ab56cdefg");
}

// Writes of every length up to past the short-copy size, through two
// handles open at once (one takes the room a closed handle left, the other
// needs its own), both held past the room's first size: each file gets its
// bytes in order. Then pieces that bring the held bytes to just under, to
// exactly and to just over the holding limit, and one at the limit.
TEST_F(HeldWritesTest, EveryLengthArrivesWholeThroughTwoHandlesAtOnce) {
  const std::string first = dir.Path("first.txt"), second = dir.Path("second.txt");
  const HFILE a = win::OpenFile(first.c_str(), nullptr, win::OF_CREATE);
  const HFILE b = win::OpenFile(second.c_str(), nullptr, win::OF_CREATE);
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
  const HFILE file = win::OpenFile(Path().c_str(), nullptr, win::OF_CREATE);
  ASSERT_GT(file, 0);
  win::fault::FailNth(Service::Write, 2);
  EXPECT_EQ(win::_lwrite(file, "one ", 4), 4u);
  EXPECT_EQ(win::_lwrite(file, "two ", 4), kFailed) << "fails at the call it was armed for";
  EXPECT_EQ(win::_lwrite(file, "three", 5), 5u);
  EXPECT_EQ(win::_lclose(file), 0) << "the held writes that succeeded are no failure";
  EXPECT_EQ(dizez_test::ReadFile(Path()), "one three");
}

TEST_F(HeldWritesTest, HeldBytesStillReachTheFileWhenTheCloseIsMadeToFail) {
  const HFILE file = win::OpenFile(Path().c_str(), nullptr, win::OF_CREATE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(win::_lwrite(file, "kept", 4), 4u);
  win::fault::FailNth(Service::Close, 1);
  EXPECT_EQ(win::_lclose(file), HFILE_ERROR);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "kept");
}

TEST_F(HeldWritesTest, AWriteTheFileRefusesMakesTheCloseFail) {
  if (!HaveFullDevice()) GTEST_SKIP() << "no " << kFullDevice;
  // Held: the failure shows at the close.
  HFILE file = OpenForWriting(kFullDevice);
  ASSERT_GT(file, 0);
  EXPECT_EQ(win::_lwrite(file, "abc", 3), 3u);
  EXPECT_EQ(win::_lclose(file), HFILE_ERROR);
  // Passed on by a move: the move itself goes ahead, the close fails.
  file = OpenForWriting(kFullDevice);
  EXPECT_EQ(win::_lwrite(file, "abc", 3), 3u);
  EXPECT_NE(win::_llseek(file, 0, 0), HFILE_ERROR);
  EXPECT_EQ(win::_lclose(file), HFILE_ERROR);
  // Too large to hold: it fails at its call.
  file = OpenForWriting(kFullDevice);
  const std::string big(100 * 1024, 'b');
  EXPECT_EQ(win::_lwrite(file, big.data(), static_cast<UINT>(big.size())), kFailed);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
}

TEST_F(HeldWritesTest, BothLogWritersAnswerZeroWhenTheFileRefusesTheEntry) {
  if (!HaveFullDevice()) GTEST_SKIP() << "no " << kFullDevice;
  ctl().Set("LogEnabled", true);
  ctl().Set("ErrorModule", "frmOrder");
  EXPECT_EQ(WriteTextLog(hctl(), kFullDevice, 1), 0);
  EXPECT_EQ(WriteCommaLog(hctl(), kFullDevice, 1), 0);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
  // The same entry to a file that takes it: 1.
  EXPECT_EQ(WriteTextLog(hctl(), Path().c_str(), 1), 1);
  EXPECT_EQ(WriteCommaLog(hctl(), Path().c_str(), 1), 1);
}

}  // namespace
}  // namespace faults_test
