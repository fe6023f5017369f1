// Both writers compose the whole entry first and hand it to the file in
// one write: the fence before it included, an entry larger than the
// writer's own block (composed in a block of its own) too. Where no block
// can be had, the same bytes go in several writes. Another process that
// reads the log (a follower, an appender waiting for the lock) never sees
// a part of an entry that one write carries.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "log_fixture.h"
#include "win/syscall_faults.h"
#include "win/testing.h"

namespace log_test {
namespace {

using win::fault::Service;
using win::sys::Call;

struct Writer {
  const char* name;
  int16_t (LogTest::*write)(int16_t);
  size_t timestampInEntry;
  size_t logTextWrite;  // the write that carries ErrorLogText
  std::string tornEnd;  // a log that a killed writer left
  std::string fence;    // what goes between that end and the entry
};

void PrintTo(const Writer& writer, std::ostream* out) {
  *out << writer.name;
}

class OneWriteTest : public LogTest, public testing::WithParamInterface<Writer> {
 protected:
  int16_t Write() { return (this->*GetParam().write)(kActionDefault); }
  // The example's entry at offset of log, with logText as its log text.
  std::string Expected(const std::string& log, size_t offset, const std::string& logText) {
    const std::string timestamp = TimestampAt(log, offset + GetParam().timestampInEntry);
    std::vector<std::string> writes = GetParam().write == &LogTest::WriteText
                                          ? ExampleTextWrites(timestamp)
                                          : ExampleCommaWrites(timestamp);
    writes[GetParam().logTextWrite] = logText;
    return Join(writes);
  }
};

TEST_P(OneWriteTest, TheWholeEntryReachesTheFileInOneWrite) {
  const std::string kExampleText = "Order 55812, customer 0093";
  struct Case {
    const char* what;
    bool torn;            // the log ends in a torn entry, which is fenced
    size_t logText;       // 0: the example's, else a log text this long
    bool noBlock;         // no block of global memory can be had
    unsigned lwrites;     // the writes the entry takes
  };
  const Case cases[] = {
      {"a new log", false, 0, false, 1},
      {"after a torn entry, the fence included", true, 0, false, 1},
      {"an entry of 100 KB, in a block of its own", false, 100 * 1024, false, 1},
      {"an entry of 1 MB after a torn one", true, 1024 * 1024, false, 1},
      // What is composed, the long text, the rest.
      {"an entry of 100 KB without a block", false, 100 * 1024, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = c.torn ? GetParam().tornEnd : "";
    const std::string fence = c.torn ? GetParam().fence : "";
    PutLog(before);
    SetExample();
    const std::string logText = c.logText == 0 ? kExampleText : std::string(c.logText, 'L');
    Set("ErrorLogText", logText);
    const size_t blocks = win::diag::LiveBlocks();
    win::fault::Reset();
    win::sys::Watch();
    if (c.noBlock) win::fault::FailNth(Service::Alloc, 1, true);
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(win::fault::Calls(Service::Write), c.lwrites);
    if (c.lwrites == 1) {
      EXPECT_EQ(win::sys::CountOf(Call::Pwritev2) + win::sys::CountOf(Call::Write) +
                    win::sys::CountOf(Call::Pwrite),
                1u)
          << "one system call";
    }
    win::sys::Reset();
    win::fault::Reset();
    EXPECT_EQ(win::diag::LiveBlocks(), blocks) << "the entry's block is given back";
    const std::string log = Log();
    ASSERT_GT(log.size(), before.size() + fence.size());
    EXPECT_EQ(log.substr(0, before.size() + fence.size()), before + fence);
    EXPECT_EQ(log.substr(before.size() + fence.size()),
              Expected(log, before.size() + fence.size(), logText));
  }
}

// The one write refused whole, or the block's entry refused: the log is as
// it was, and nothing is cut (no byte of the entry reached it).
TEST_P(OneWriteTest, ARefusedWriteLeavesTheLogAsItWas) {
  for (const size_t logText : {size_t{0}, size_t{100 * 1024}}) {
    SCOPED_TRACE(logText);
    PutLog(GetParam().tornEnd);
    SetExample();
    if (logText != 0) Set("ErrorLogText", std::string(logText, 'L'));
    win::fault::Reset();
    win::fault::FailNth(Service::Write, 1);
    EXPECT_EQ(Write(), 0);
    EXPECT_EQ(win::fault::Calls(Service::Write), 1u);
    win::fault::Reset();
    EXPECT_EQ(Log(), GetParam().tornEnd);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, OneWriteTest,
    testing::Values(Writer{"Text", &LogTest::WriteText, 80 + 11, kLogText,
                           std::string(78, '*') + "\r\nDate/Time: Tue Mar", kCrLf},
                    Writer{"Comma", &LogTest::WriteComma, 1, kCommaLogText,
                           "\"Tue Mar 08 14:05:09 1994\",\"JSMITH\",\"C:\\OR", "\"" + kCrLf}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace log_test
