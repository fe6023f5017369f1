// Both writers: the gate, and the log files that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "log_fixture.h"
#include "record/errctl.h"
#include "win/desktop.h"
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

TEST_P(OpeningTest, FailedOpenWritesNothing) {
  struct Case {
    const char* what;
    bool existing;
    unsigned failingOpen;  // 1: the probe, 2: the open for writing
    bool sticky;
  };
  const std::vector<Case> cases = {
      {"new file, every open fails", false, 1, true},
      {"new file, the create fails", false, 2, false},
      {"existing file, every open fails", true, 1, true},
      {"existing file, the open for writing fails", true, 2, false},
  };
  const std::string before = "earlier entries";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(LogPath());
    if (c.existing) PutLog(before);
    SetExample();
    win::fault::Reset();
    win::fault::FailNth(win::fault::Service::Open, c.failingOpen, c.sticky);
    EXPECT_EQ(Write(), 0);
    EXPECT_EQ(win::fault::Calls(win::fault::Service::Write), 0u);
    EXPECT_EQ(LogExists(), c.existing);
    if (c.existing) {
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

TEST_P(OpeningTest, FailedCloseIsNoSuccess) {
  SetExample();
  win::fault::FailNth(win::fault::Service::Close, 1);
  EXPECT_EQ(Write(), 0);
  EXPECT_TRUE(LogExists());
}

INSTANTIATE_TEST_SUITE_P(Writers, OpeningTest,
                         testing::Values(Writer{"Text", &LogTest::WriteText},
                                         Writer{"Comma", &LogTest::WriteComma}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace log_test
