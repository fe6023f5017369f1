// The desktop's whole-file lock (OpenFile with OF_SHARE_DENY_WRITE) and its
// creation that keeps an existing file (OF_CREATE with OF_CREATE_KEEP): a
// second locker in another process waits, one in this process is refused,
// a reader is never held up, and creating never empties what exists.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/fixture.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace concurrency_test {
namespace {

using win::HFILE;
using win::HFILE_ERROR;
using win::OF_CREATE;
using win::OF_CREATE_KEEP;
using win::OF_READ;
using win::OF_SHARE_DENY_WRITE;
using win::OF_WRITE;

constexpr win::UINT kLockedWrite = OF_WRITE | OF_SHARE_DENY_WRITE;
// How long the other process keeps the lock after saying it has it: long
// enough that an appender which did not wait would write first.
constexpr auto kHoldFor = std::chrono::milliseconds(300);

class LocksTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.Path("locked.log"); }
  void Append(HFILE file, const std::string& text) {
    ASSERT_NE(win::_llseek(file, 0, 2), HFILE_ERROR);
    ASSERT_EQ(win::_lwrite(file, text.data(), static_cast<win::UINT>(text.size())), text.size());
  }
  dizez_test::TempDir dir_;
};

TEST_F(LocksTest, ASecondLockInTheSameProcessIsRefusedAndReadersGoOn) {
  dizez_test::WriteFile(Path(), "content");
  const HFILE first = win::OpenFile(Path().c_str(), nullptr, kLockedWrite);
  ASSERT_GT(first, 0);
  win::OFSTRUCT of{};
  EXPECT_EQ(win::OpenFile(Path().c_str(), &of, kLockedWrite), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, win::kErrorSharingViolation);
  // Readers and writers that ask for no lock are not held up.
  const HFILE reader = win::OpenFile(Path().c_str(), nullptr, OF_READ);
  char bytes[7] = {};
  EXPECT_EQ(win::_lread(reader, bytes, sizeof bytes), sizeof bytes);
  EXPECT_EQ(win::_lclose(reader), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "content");
  EXPECT_EQ(win::_lclose(first), 0);
  const HFILE again = win::OpenFile(Path().c_str(), nullptr, kLockedWrite);
  EXPECT_GT(again, 0) << "the lock goes with the close";
  EXPECT_EQ(win::_lclose(again), 0);
}

TEST_F(LocksTest, ALockerInAnotherProcessWaitsForTheClose) {
  dizez_test::WriteFile(Path(), "");
  int locked[2];
  ASSERT_EQ(::pipe(locked), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(locked[0]);
    const HFILE file = win::OpenFile(Path().c_str(), nullptr, kLockedWrite);
    if (file <= 0) ::_exit(1);
    win::_lwrite(file, "first;", 6);
    ::close(locked[1]);  // tells the parent it holds the lock
    std::this_thread::sleep_for(kHoldFor);
    win::_lwrite(file, "first-done;", 11);
    ::_exit(win::_lclose(file) == 0 ? 0 : 1);
  }
  ::close(locked[1]);
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 0);
  ::close(locked[0]);
  // A reader goes on while the other process holds the lock.
  EXPECT_EQ(dizez_test::ReadFile(Path()).find("first-done"), std::string::npos);
  const HFILE file = win::OpenFile(Path().c_str(), nullptr, kLockedWrite);
  ASSERT_GT(file, 0);
  Append(file, "second;");
  EXPECT_EQ(win::_lclose(file), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "first;first-done;second;");
}

TEST_F(LocksTest, CreatingKeepsAFileThatExists) {
  dizez_test::WriteFile(Path(), "earlier");
  HFILE file = win::OpenFile(Path().c_str(), nullptr, OF_CREATE | OF_CREATE_KEEP);
  ASSERT_GT(file, 0);
  EXPECT_EQ(win::_llseek(file, 0, 1), 0) << "opened at the start, content in place";
  Append(file, ",later");
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "earlier,later");

  const std::string fresh = dir_.Path("fresh.log");
  file = win::OpenFile(fresh.c_str(), nullptr, OF_CREATE | OF_CREATE_KEEP | OF_SHARE_DENY_WRITE);
  ASSERT_GT(file, 0);
  Append(file, "new");
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(fresh), "new");

  // Without OF_CREATE_KEEP a creation still empties the file.
  file = win::OpenFile(Path().c_str(), nullptr, OF_CREATE);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "");
}

}  // namespace
}  // namespace concurrency_test
