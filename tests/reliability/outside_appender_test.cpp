// Another program appends lines to the log while the writers append their
// entries, as `echo line >> log` does (O_APPEND, no lock): every one of its
// lines stays whole, once, and every entry reads. (Before, each entry went
// at the length measured when the log was opened, over lines appended
// since: 239 of 2,000 were lost.)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "scenario.h"
#include "support/scratch.h"

namespace reliability {
namespace {

constexpr int kWriters = 4;
constexpr int kEntriesEach = 300;
constexpr unsigned kWriterPause = 200;  // microseconds after each entry
constexpr int kLines = 2000;
constexpr useconds_t kBetweenLines = 100;

std::string LineOf(int i) {
  char line[32];
  std::snprintf(line, sizeof line, "outside line %05d\n", i);
  return line;
}

// Appends kLines lines to log, each with an open, one write and a close.
pid_t StartOutsideAppender(const std::string& log) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int i = 0; i < kLines; ++i) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const std::string line = LineOf(i);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      ::_exit(1);
    }
    ::close(fd);
    ::usleep(kBetweenLines);
  }
  ::_exit(0);
}

class OutsideAppender : public ::testing::TestWithParam<int> {};

TEST_P(OutsideAppender, ItsLinesStayWholeAndEveryEntryReads) {
  const int format = GetParam();
  dizez_test::TempDir dir;
  const std::string log = dir.Path("shared.log");
  const EntryShape shape;  // entries below 64 KB, each one write
  WriterGroup group;
  for (int w = 0; w < kWriters; ++w) group.Start(log, format, w, kEntriesEach, shape, kWriterPause);
  const pid_t outside = StartOutsideAppender(log);
  group.Go();
  ASSERT_TRUE(group.ReapAll());
  int status = 0;
  ASSERT_EQ(::waitpid(outside, &status, 0), outside);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const ReadBack back = ReadLog(log);
  EXPECT_EQ(FirstNul(back.bytes), std::string::npos);
  Found found;
  ASSERT_TRUE(CheckEntries(back, shape, &found));
  EXPECT_TRUE(InOrderWithoutGaps(found));
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(found[w].size(), size_t{kEntriesEach});

  // Every line once, whole; the reader passes over them as stray bytes
  // (with the line end the next entry puts before itself).
  std::set<int> lines;
  std::string strays;
  for (const dizez::logs::Problem& problem : back.problems) {
    EXPECT_EQ(problem.kind, dizez::logs::Problem::Kind::Stray) << problem.reason;
    strays += back.bytes.substr(problem.offset, problem.size);
  }
  size_t at = 0;
  for (size_t next; (next = back.bytes.find("outside line ", at)) != std::string::npos;
       at = next + 1) {
    int i = -1;
    ASSERT_EQ(std::sscanf(back.bytes.c_str() + next, "outside line %d", &i), 1);
    ASSERT_EQ(back.bytes.compare(next, LineOf(i).size(), LineOf(i)), 0) << "line " << i << " torn";
    EXPECT_TRUE(lines.insert(i).second) << "line " << i << " twice";
    EXPECT_NE(strays.find(LineOf(i)), std::string::npos) << "line " << i << " inside an entry";
  }
  EXPECT_EQ(lines.size(), size_t{kLines});
  std::printf("outside appender (%s): %zu of %d lines whole, %d entries whole\n",
              format == kTextFormat ? "text" : "comma", lines.size(), kLines,
              kWriters * kEntriesEach);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, OutsideAppender, ::testing::Values(kTextFormat, kCommaFormat),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == kTextFormat ? "Text" : "Comma";
                         });

}  // namespace
}  // namespace reliability
