// Both writers: the gate, and the log files that cannot be opened.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "log_fixture.h"
#include "record/errctl.h"
#include "support/odd_paths.h"
#include "win/desktop.h"
#include "win/syscall_faults.h"
#include "win/testing.h"
#include "win/ui.h"

namespace log_test {
namespace {

struct Writer {
  const char* name;
  int16_t (LogTest::*write)(int16_t);
};

void PrintTo(const Writer& writer, std::ostream* out) {
  *out << writer.name;
}

class OpeningTest : public LogTest, public testing::WithParamInterface<Writer> {
 protected:
  int16_t Write() { return (this->*GetParam().write)(kActionDefault); }
};

TEST_P(OpeningTest, ClosedGateTouchesNoFile) {
  struct Case {
    bool enabled;
    bool bypass;
  };
  for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "LogEnabled " << c.enabled << " BypassLog " << c.bypass);
    SetExample();
    Set("LogEnabled", c.enabled);
    Set("BypassLog", c.bypass);
    win::fault::Reset();
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(win::fault::TotalCalls(), 0u);
    EXPECT_FALSE(LogExists());
  }
}

TEST_P(OpeningTest, BypassWithNonBooleanValues) {
  // Any non-zero value is true.
  SetExample();
  ErrCtl(hctl())->BypassLog = -1;
  EXPECT_EQ(Write(), 1);
  EXPECT_FALSE(LogExists());
  ErrCtl(hctl())->BypassLog = 0;
  ErrCtl(hctl())->LogEnabled = 2;
  EXPECT_EQ(Write(), 1);
  EXPECT_TRUE(LogExists());
}

TEST_P(OpeningTest, UnopenableLogWritesNothing) {
  const std::vector<std::string> names = {"", dir.Path("missing/dir/error.log"), dir.Path("")};
  for (const std::string& name : names) {
    SCOPED_TRACE("log name \"" + name + "\"");
    SetExample();
    Set("ErrorLogName", name);
    win::fault::Reset();
    EXPECT_EQ(Write(), 0);
    EXPECT_EQ(win::fault::Calls(win::fault::Service::Write), 0u);
  }
}

TEST_P(OpeningTest, ADirectoryAsLogWritesNothing) {
  const std::string directory = dir.Path("logdir");
  std::filesystem::create_directory(directory);
  SetExample();
  Set("ErrorLogName", directory);
  win::fault::Reset();
  EXPECT_EQ(Write(), 0);
  EXPECT_EQ(win::fault::Calls(win::fault::Service::Write), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(directory));
  EXPECT_TRUE(std::filesystem::is_empty(directory));
}

// A log name that is no regular file is answered at once, whatever waits
// behind it (a FIFO's reader, a device): nothing is written through it and
// it is left as it was. A link to a missing file is followed: the entry
// creates the file the link names, as `echo >>` would.
TEST_P(OpeningTest, ALogNameThatIsNoFileIsAnsweredAtOnce) {
  for (const dizez_test::OddKind kind : dizez_test::kEveryOddKind) {
    SCOPED_TRACE(dizez_test::LabelOf(kind));
    const dizez_test::TempDir where;
    const dizez_test::OddPath odd(where, kind);
    SetExample();
    Set("ErrorLogName", odd.Path());
    const auto began = std::chrono::steady_clock::now();
    const int16_t written = Write();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    if (kind == dizez_test::OddKind::DanglingLink) {
      EXPECT_EQ(written, 1);
      EXPECT_TRUE(std::filesystem::is_symlink(odd.Path()));
      EXPECT_TRUE(std::filesystem::is_regular_file(odd.Target()));
      EXPECT_GT(std::filesystem::file_size(odd.Target()), 0u);
    } else {
      EXPECT_EQ(written, 0);
      EXPECT_FALSE(std::filesystem::exists(odd.Target()));
    }
  }
}

TEST_P(OpeningTest, FailedOpenWritesNothing) {
  const std::string before = "earlier entries";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing file" : "new file");
    std::filesystem::remove(LogPath());
    if (existing) PutLog(before);
    SetExample();
    win::fault::Reset();
    win::fault::FailNth(win::fault::Service::Open, 1);
    EXPECT_EQ(Write(), 0);
    EXPECT_EQ(win::fault::Calls(win::fault::Service::Open), 1u) << "an open that failed is no wait";
    EXPECT_EQ(win::fault::Calls(win::fault::Service::Write), 0u);
    EXPECT_EQ(LogExists(), existing);
    if (existing) {
      EXPECT_EQ(Log(), before);
    }
  }
}

TEST_P(OpeningTest, ReadOnlyLogIsLeftAlone) {
  const std::string before = "earlier entries";
  PutLog(before);
  std::filesystem::permissions(LogPath(), std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
  SetExample();
  EXPECT_EQ(Write(), 0);
  EXPECT_EQ(win::fault::Calls(win::fault::Service::Write), 0u);
  EXPECT_EQ(Log(), before);
}

// A file system that keeps no locks (ENOLCK on some network mounts,
// EOPNOTSUPP on some user-space ones) still gets every entry, each as one
// append.
TEST_P(OpeningTest, ALogOnAFileSystemWithoutLocksGetsItsEntries) {
  for (const int refusal : {ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(refusal);
    std::filesystem::remove(LogPath());
    SetExample();
    EXPECT_EQ(Write(), 1);
    const std::string one = Log();
    win::sys::FailNth(win::sys::Call::Flock, 1, refusal, true);
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(Write(), 1);
    EXPECT_GE(win::sys::CountOf(win::sys::Call::Flock), 2u);
    EXPECT_EQ(
        win::sys::CountOf(win::sys::Call::Pwritev2) + win::sys::CountOf(win::sys::Call::Write), 2u)
        << "one append an entry";
    win::sys::Reset();
    EXPECT_GT(Log().size(), 2 * one.size());
  }
}

// Durable logs: while a host task asks for them, each entry is synced to
// the disk before the log is closed (and its lock given up), and so is the
// directory of a log the entry started; otherwise nothing is. A sync that
// fails is a failed entry.
TEST_P(OpeningTest, DurableLogsSyncEachEntryBeforeTheClose) {
  SetExample();
  win::sys::Watch();
  EXPECT_EQ(Write(), 1);
  EXPECT_EQ(win::sys::CountOf(win::sys::Call::Fsync), 0u) << "off by default";
  {
    dizez::HostOptions options;
    options.durableLogs = true;
    const dizez::Host durable(options);
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(win::sys::CountOf(win::sys::Call::Fsync), 2u);
    win::sys::FailNth(win::sys::Call::Fsync, 1, EIO);
    EXPECT_EQ(Write(), 0);
    std::filesystem::remove(LogPath());
    win::sys::Reset();
    win::sys::Watch();
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(win::sys::CountOf(win::sys::Call::Fsync), 2u) << "the log and its directory";
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(win::sys::CountOf(win::sys::Call::Fsync), 3u);
    std::filesystem::remove(LogPath());
    win::sys::FailNth(win::sys::Call::Fsync, 2, EIO);
    EXPECT_EQ(Write(), 0) << "the directory's sync failed";
  }
  win::sys::Reset();
  win::sys::Watch();
  EXPECT_EQ(Write(), 1);
  EXPECT_EQ(win::sys::CountOf(win::sys::Call::Fsync), 0u) << "off again with the task";
}

TEST_P(OpeningTest, FailedCloseIsNoSuccess) {
  SetExample();
  win::fault::FailNth(win::fault::Service::Close, 1);
  EXPECT_EQ(Write(), 0);
  EXPECT_TRUE(LogExists());
}

// The host's warning handler hears why an entry was lost, and the writer
// answers as it does without one.
TEST_P(OpeningTest, TheWarningHandlerHearsWhyAnEntryIsLost) {
  const std::string directory = dir.Path("logdir");
  std::filesystem::create_directory(directory);
  struct Case {
    const char* what;
    std::string name;
    int16_t status;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"a directory", directory, 0, {"cannot open " + directory + " for writing: Is a directory"}},
      {"a missing directory",
       dir.Path("missing/error.log"),
       0,
       {"cannot open " + dir.Path("missing/error.log") +
        " for writing: No such file or directory"}},
      {"no name", "", 0, {"cannot open a file without a name for writing"}},
      {"a device", "/dev/full", 0, {"cannot open /dev/full for writing: it is not a regular file"}},
      // A file of a pseudo file system is the system's state: writing this
      // one would rename the process.
      {"a file of /proc",
       "/proc/self/comm",
       0,
       {"cannot open /proc/self/comm for writing: it is on the proc pseudo file system, not a "
        "file"}},
      {"a log that takes the entry", dir.Path("fine.log"), 1, {}},
  };
  const std::string name = dizez_test::ReadFile("/proc/self/comm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetExample();
    Set("ErrorLogName", c.name);
    const int16_t unwatched = Write();
    std::vector<std::string> heard;
    dizez::SetWarningHandler([&](const std::string& text) { heard.push_back(text); });
    SetExample();
    Set("ErrorLogName", c.name);
    EXPECT_EQ(Write(), c.status);
    dizez::SetWarningHandler(nullptr);
    EXPECT_EQ(unwatched, c.status);
    EXPECT_EQ(heard, c.warnings);
    EXPECT_EQ(dizez_test::ReadFile("/proc/self/comm"), name) << "the process kept its name";
  }
}

// A log that may be written but not read (the open for both refused, here
// through the system-call table, as it is for a plain user's -w- log) gets
// its entry through the open for writing alone, and no warning; one that
// may not be written either is warned of once.
TEST_P(OpeningTest, AWriteOnlyLogIsWrittenWithoutAWarning) {
  struct Case {
    const char* what;
    bool sticky;  // every open refused, not only the first
    int16_t status;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"the open for reading and writing refused", false, 1, {}},
      {"every open refused",
       true,
       0,
       {"cannot open " + LogPath() + " for writing: Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutLog("earlier\r\n");
    SetExample();
    std::vector<std::string> heard;
    dizez::SetWarningHandler([&](const std::string& text) { heard.push_back(text); });
    win::sys::FailNth(win::sys::Call::Openat, 1, EACCES, c.sticky);
    EXPECT_EQ(Write(), c.status);
    win::sys::Reset();
    dizez::SetWarningHandler(nullptr);
    EXPECT_EQ(heard, c.warnings);
    EXPECT_EQ(Log().size() > std::string("earlier\r\n").size(), c.status == 1);
  }
}

// A write that the file refuses (here: past the process's file size limit)
// is heard with the file's path and the reason.
TEST_P(OpeningTest, TheWarningHandlerHearsARefusedWrite) {
  constexpr rlim_t kLimit = 100;  // less than an entry
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto formerSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = kLimit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<std::string> heard;
  dizez::SetWarningHandler([&](const std::string& text) { heard.push_back(text); });
  SetExample();
  const int16_t status = Write();
  dizez::SetWarningHandler(nullptr);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, formerSignal);
  EXPECT_EQ(status, 0);
  const std::string path = std::filesystem::canonical(LogPath()).string();
  EXPECT_EQ(heard, std::vector<std::string>{"cannot write " + path + ": File too large"});
}

INSTANTIATE_TEST_SUITE_P(Writers, OpeningTest,
                         testing::Values(Writer{"Text", &LogTest::WriteText},
                                         Writer{"Comma", &LogTest::WriteComma}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace log_test
