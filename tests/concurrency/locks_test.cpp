// The desktop's whole-file lock (OpenFile with OF_SHARE_DENY_WRITE): a second
// locker, in this process or another, is refused at once, a reader is never
// held up, and the log's opener waits for a held log, within its bound.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "support/desktop_files.h"
#include "support/fixture.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace concurrency_test {
namespace {

using win::HFILE;
using win::HFILE_ERROR;
using win::OF_CREATE;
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
    ASSERT_NE(win::_llseek(file, 0, win::FILE_END), HFILE_ERROR);
    ASSERT_EQ(win::_lwrite(file, text.data(), static_cast<win::UINT>(text.size())), text.size());
  }
  dizez_test::TempDir dir_;
};

TEST_F(LocksTest, ASecondLockInTheSameProcessIsRefusedAndReadersGoOn) {
  dizez_test::WriteFile(Path(), "content");
  const HFILE first = dizez_test::Open(Path().c_str(), kLockedWrite);
  ASSERT_GT(first, 0);
  win::OFSTRUCT of{};
  EXPECT_EQ(win::OpenFile(Path().c_str(), &of, kLockedWrite), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, win::kErrorSharingViolation);
  // Readers and writers that ask for no lock are not held up.
  const HFILE reader = dizez_test::Open(Path().c_str(), OF_READ);
  char bytes[7] = {};
  EXPECT_EQ(win::_lread(reader, bytes, sizeof bytes), sizeof bytes);
  EXPECT_EQ(win::_lclose(reader), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "content");
  EXPECT_EQ(win::_lclose(first), 0);
  const HFILE again = dizez_test::Open(Path().c_str(), kLockedWrite);
  EXPECT_GT(again, 0) << "the lock goes with the close";
  EXPECT_EQ(win::_lclose(again), 0);
}

// Holds the log's lock in a child process until the returned pipe is
// closed (or the child is killed); the child says when it has the lock.
struct Holder {
  pid_t pid = -1;
  int release = -1;
};

Holder HoldLockInChild(const std::string& path, const std::string& text) {
  int locked[2], release[2];
  if (::pipe(locked) != 0 || ::pipe(release) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(locked[0]);
    ::close(release[1]);
    const HFILE file = dizez_test::Open(path, kLockedWrite);
    if (file <= 0) ::_exit(1);
    win::_llseek(file, 0, win::FILE_END);
    win::_lwrite(file, text.data(), static_cast<win::UINT>(text.size()));
    win::_llseek(file, 0, win::FILE_CURRENT);  // on the disk while the lock is held
    ::close(locked[1]);
    char byte;
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(win::_lclose(file) == 0 ? 0 : 1);
  }
  ::close(locked[1]);
  ::close(release[0]);
  char byte = 0;
  if (::read(locked[0], &byte, 1) != 0) return {};
  ::close(locked[0]);
  return {child, release[1]};
}

bool Release(const Holder& holder) {
  ::close(holder.release);
  int status = 0;
  return ::waitpid(holder.pid, &status, 0) == holder.pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The desktop never waits for a lock: a second locker in another process
// fails at once with a sharing violation, and so does a creation, which
// empties nothing; readers go on.
TEST_F(LocksTest, ALockerInAnotherProcessIsRefusedAtOnce) {
  dizez_test::WriteFile(Path(), "");
  const Holder holder = HoldLockInChild(Path(), "first;");
  ASSERT_GT(holder.pid, 0);
  for (const win::UINT style : {kLockedWrite, OF_CREATE, OF_CREATE | OF_SHARE_DENY_WRITE}) {
    SCOPED_TRACE(style);
    win::WORD error = 0;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(dizez_test::Open(Path(), style, &error), HFILE_ERROR);
    EXPECT_EQ(error, win::kErrorSharingViolation);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
  }
  EXPECT_EQ(dizez_test::ReadFile(Path()), "first;") << "a reader goes on; nothing was emptied";
  ASSERT_TRUE(Release(holder));
  const HFILE file = dizez_test::Open(Path(), kLockedWrite);
  ASSERT_GT(file, 0) << "the lock goes with the close";
  Append(file, "second;");
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "first;second;");
}

// The log's opener retries a held log: it appends once the holder lets go,
// and gives the entry up (the writer answers 0, the log untouched) with a
// warning when the holder keeps it past the bound.
TEST_F(LocksTest, TheLogOpenerWaitsForAHeldLogWithABound) {
  dizez_test::WriteFile(Path(), "");
  Holder holder = HoldLockInChild(Path(), "first;");
  ASSERT_GT(holder.pid, 0);
  std::thread letGo([&] {
    std::this_thread::sleep_for(kHoldFor);
    ::close(holder.release);
  });
  int64_t end = 0;
  bool readable = false;
  std::vector<std::string> heard;
  dizez::SetWarningHandler([&](const std::string& text) { heard.push_back(text); });
  const HFILE file = OpenLogFile(Path().c_str(), &end, &readable);
  dizez::SetWarningHandler(nullptr);
  letGo.join();
  EXPECT_EQ(heard, std::vector<std::string>{}) << "a wait that ends in time is no failure";
  ASSERT_GT(file, 0);
  EXPECT_EQ(end, 6);
  EXPECT_TRUE(readable);
  Append(file, "second;");
  EXPECT_EQ(win::_lclose(file), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(holder.pid, &status, 0), holder.pid);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "first;second;");

  // A holder that never lets go (a stopped writer).
  holder = HoldLockInChild(Path(), "third;");
  ASSERT_GT(holder.pid, 0);
  ::kill(holder.pid, SIGSTOP);
  dizez::SetWarningHandler([&](const std::string& text) { heard.push_back(text); });
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenLogFile(Path().c_str(), &end, &readable), HFILE_ERROR);
  const auto waited = std::chrono::steady_clock::now() - began;
  dizez::SetWarningHandler(nullptr);
  EXPECT_EQ(heard, std::vector<std::string>{"cannot open " + Path() +
                                            " for writing: another appender held it locked for "
                                            "5000 ms; the entry is not written"});
  EXPECT_GE(waited, std::chrono::milliseconds(kLockWaitMilliseconds - 2));
  EXPECT_LT(waited, std::chrono::milliseconds(kLockWaitMilliseconds + 2000));
  ::kill(holder.pid, SIGKILL);
  ::waitpid(holder.pid, &status, 0);
  ::close(holder.release);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "first;second;third;");
}

// The desktop's own rules: an OFSTRUCT is required, a style it does not
// have is refused, and a creation empties a file that exists.
TEST_F(LocksTest, OnlyTheDesktopsOwnStylesOpen) {
  dizez_test::WriteFile(Path(), "earlier");
  EXPECT_EQ(win::OpenFile(Path().c_str(), nullptr, OF_READ), HFILE_ERROR);
  EXPECT_EQ(win::OpenFile(Path().c_str(), nullptr, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "earlier") << "nothing done without an OFSTRUCT";
  constexpr win::UINT kNoSuchStyle = 0x0080;
  win::WORD error = 0;
  EXPECT_EQ(dizez_test::Open(Path(), OF_CREATE | kNoSuchStyle, &error), HFILE_ERROR);
  EXPECT_EQ(error, win::kErrorGeneral);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "earlier");
  const HFILE file = dizez_test::Open(Path(), OF_CREATE | OF_SHARE_DENY_WRITE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(dizez_test::ReadFile(Path()), "");
}

}  // namespace
}  // namespace concurrency_test
