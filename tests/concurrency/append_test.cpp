// Eight processes append to one log at the same time, in both formats: every
// entry must arrive whole, none lost, none torn by another's bytes, each
// writer's in its own order; and a log that does not exist yet, created by
// several of them at once, loses nothing either.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "appender_host.h"
#include "log_pieces.h"
#include "support/fixture.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace concurrency_test {
namespace {

constexpr int kWriters = 8;
constexpr int kEntries = 500;
constexpr int kRaceRounds = 25;
constexpr int kTextFormat = 0;
constexpr int kCommaFormat = 1;
const std::string kStarLine = std::string(78, '*') + "\r\n";
const std::string kLineEnd = "\r\n";

// Starts the writers at once (each waits for its start pipe to close) and
// waits for them; true when every one exited cleanly.
bool RunAppenders(const std::string& log, int format, int entries) {
  int start[2];
  if (::pipe(start) != 0) return false;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      const std::string args[] = {std::to_string(format), std::to_string(entries),
                                  std::to_string(w), std::to_string(start[0])};
      ::execl(APPENDER_PATH, APPENDER_PATH, log.c_str(), args[0].c_str(), args[1].c_str(),
              args[2].c_str(), args[3].c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  bool clean = children.size() == kWriters;
  for (pid_t pid : children) {
    int status = 0;
    clean =
        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && clean;
  }
  return clean;
}

// The entries of a log, each with its separator: text entries run from one
// line of stars to the next; comma records are divided by CR LF.
::testing::AssertionResult SplitEntries(const std::string& log, int format,
                                        std::vector<std::string>* entries) {
  size_t at = 0;
  if (format == kCommaFormat) {
    if (log.rfind(kLineEnd, 0) == 0 || log.size() < 2 ||
        log.compare(log.size() - 2, 2, kLineEnd) == 0) {
      return ::testing::AssertionFailure() << "a comma log begins or ends with CR LF";
    }
    while (at <= log.size()) {
      size_t end = log.find(kLineEnd, at);
      if (end == std::string::npos) end = log.size();
      entries->push_back(log.substr(at, end - at));
      at = end + kLineEnd.size();
    }
    return ::testing::AssertionSuccess();
  }
  while (at < log.size()) {
    if (log.compare(at, kStarLine.size(), kStarLine) != 0) {
      return ::testing::AssertionFailure() << "bytes between entries at offset " << at;
    }
    const size_t close = log.find(kStarLine, at + kStarLine.size());
    if (close == std::string::npos) {
      return ::testing::AssertionFailure() << "an entry without its closing line at " << at;
    }
    const size_t end = close + kStarLine.size();
    entries->push_back(log.substr(at, end - at));
    at = end;
  }
  return ::testing::AssertionSuccess();
}

class ConcurrentAppendTest : public ::testing::Test {
 protected:
  std::string LogPath() const { return dir_.Path("shared.log"); }

  // Entry k of writer w as one process alone writes it.
  const std::string& Expected(int format, int w, int k) {
    std::string& entry = expected_[{format, w, k}];
    if (entry.empty()) {
      const std::string scratch = dir_.Path("alone.log");
      std::filesystem::remove(scratch);
      AppenderHost host(scratch, format);
      host.Append(w, k);
      entry = dizez_test::ReadFile(scratch);
    }
    return entry;
  }

  // Every entry of the log is one that a writer wrote alone, whole; each
  // writer's k-th entry is there once, in order.
  void CheckLog(int format, int entries) {
    std::vector<std::string> found;
    ASSERT_TRUE(SplitEntries(dizez_test::ReadFile(LogPath()), format, &found));
    ASSERT_EQ(found.size(), static_cast<size_t>(kWriters * entries)) << "entries lost or torn";
    std::map<int, int> last;
    for (const std::string& entry : found) {
      int w = -1, k = -1;
      const size_t text = entry.find("entry ");
      ASSERT_NE(text, std::string::npos) << entry;
      ASSERT_EQ(std::sscanf(entry.c_str() + text, "entry %d %d", &w, &k), 2) << entry;
      ASSERT_TRUE(w >= 0 && w < kWriters && k >= 1 && k <= entries) << entry;
      ASSERT_EQ(faults_test::MaskTimestamps(entry),
                faults_test::MaskTimestamps(Expected(format, w, k)))
          << "writer " << w << ", entry " << k;
      ASSERT_EQ(k, last[w] + 1) << "writer " << w << " out of order";
      last[w] = k;
    }
  }

  dizez_test::TempDir dir_;
  std::map<std::tuple<int, int, int>, std::string> expected_;
};

TEST_F(ConcurrentAppendTest, EightWritersOfFiveHundredEntriesEachLoseNothing) {
  for (int format : {kTextFormat, kCommaFormat}) {
    SCOPED_TRACE(format == kTextFormat ? "text" : "comma-delimited");
    std::filesystem::remove(LogPath());
    ASSERT_TRUE(RunAppenders(LogPath(), format, kEntries));
    CheckLog(format, kEntries);
  }
}

// The probe answers that there is no log, but by the time the writer
// creates it another appender has (the probe is made to fail here, so the
// race is certain): the creation keeps what is there.
// The log does not exist when all of them look for it: each one that found
// none creates it, and no creation may empty what another just wrote.
TEST_F(ConcurrentAppendTest, WritersCreatingTheLogTogetherLoseNothing) {
  for (int format : {kTextFormat, kCommaFormat}) {
    SCOPED_TRACE(format == kTextFormat ? "text" : "comma-delimited");
    for (int round = 0; round < kRaceRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::filesystem::remove(LogPath());
      ASSERT_TRUE(RunAppenders(LogPath(), format, 1));
      CheckLog(format, 1);
    }
  }
}

}  // namespace
}  // namespace concurrency_test
