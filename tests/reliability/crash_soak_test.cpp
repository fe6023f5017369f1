// Eight writers appending to one log while a few hundred of them are killed
// with SIGKILL at random moments, in both formats. Afterwards every entry
// the log reader finds is one a writer wrote, whole; each writer's entries
// stand in order with none missing; a writer that ran to its end lost
// nothing; and the only unreadable pieces are the fenced last entries of
// killed writers, each followed by entries that read.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "scenario.h"
#include "support/scratch.h"

namespace reliability {
namespace {

constexpr int kWriters = 8;
constexpr int kKills = 200;  // a format
// Long enough that most writers are killed in mid-run, short enough that
// some run to their end.
constexpr int kEntriesEach = 100;
// Every fourth entry is longer than the desktop holds back (64 KB), so that
// it reaches the file in several writes and a kill can tear it.
constexpr EntryShape kShape{4, 66 * 1024};
constexpr int kLongestPauseMicroseconds = 300;
// Each writer rests this long (microseconds) after an entry, so that the
// log grows at much the same pace however fast the machine is.
constexpr unsigned kWriterPause = 3000;
// How often the killer looks for the lock's holder before it takes any
// writer.
constexpr int kHolderLooks = 1000;
// The kills stop early once the log is this long (on a loaded machine the
// writers outrun the killer).
constexpr uintmax_t kLogBudget = uintmax_t{160} << 20;

// The writer of the group that holds the log's lock (flock) now, found in
// /proc/locks by the log's inode; -1 when none does.
pid_t LockHolder(const std::string& log, const std::map<pid_t, int>& writers) {
  struct stat info {};
  if (::stat(log.c_str(), &info) != 0) return -1;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("FLOCK") == std::string::npos || line.find(inode) == std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, kind, advisory, access;
    pid_t pid = -1;
    fields >> number >> kind >> advisory >> access >> pid;
    if (writers.count(pid)) return pid;
  }
  return -1;
}

struct Soak {
  std::set<int> killed;    // writers killed in mid-run
  std::set<int> finished;  // writers that ran to their end
  int started = 0;
  int kills = 0;
};

// Runs the writers and the kills; the log is then complete.
Soak RunSoak(const std::string& log, int format, unsigned seed) {
  Soak soak;
  WriterGroup group;
  std::map<pid_t, int> writerOf;
  const auto start = [&] {
    const int writer = soak.started++;
    writerOf[group.Start(log, format, writer, kEntriesEach, kShape, kWriterPause)] = writer;
  };
  const auto ended = [&](pid_t pid, int status) {
    const int writer = writerOf.at(pid);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      soak.killed.insert(writer);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << writer;
      soak.finished.insert(writer);
    }
    writerOf.erase(pid);
  };
  for (int i = 0; i < kWriters; ++i) start();
  group.Go();
  std::mt19937 random(seed);
  int status = 0;
  const auto logSize = [&log] {
    std::error_code none;  // no log yet
    const uintmax_t size = std::filesystem::file_size(log, none);
    return none ? 0 : size;
  };
  for (int kill = 0; kill < kKills && logSize() < kLogBudget; ++kill) {
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<int>(0, kLongestPauseMicroseconds)(random)));
    // Writers that have finished make space for new ones.
    for (pid_t pid; (pid = group.WaitAny(&status, false)) > 0;) ended(pid, status);
    while (writerOf.size() < kWriters) start();
    // Every other kill goes to the writer holding the lock, if one does:
    // it is most likely in mid-entry.
    pid_t pid = -1;
    for (int look = 0; kill % 2 == 0 && pid < 0 && look < kHolderLooks; ++look) {
      pid = LockHolder(log, writerOf);
    }
    if (pid < 0) {
      auto victim = writerOf.begin();
      std::advance(victim, std::uniform_int_distribution<size_t>(0, writerOf.size() - 1)(random));
      pid = victim->first;
    }
    ended(pid, group.Kill(pid));
    ++soak.kills;
    start();
  }
  for (pid_t pid; (pid = group.WaitAny(&status, true)) > 0;) ended(pid, status);
  return soak;
}

class CrashSoak : public ::testing::TestWithParam<int> {};

TEST_P(CrashSoak, KilledWritersLeaveOnlyWholeEntriesAndFencedLastOnes) {
  const int format = GetParam();
  dizez_test::TempDir dir;
  const std::string log = dir.Path("soak.log");
  const Soak soak = RunSoak(log, format, 11u + static_cast<unsigned>(format));
  EXPECT_GE(soak.kills, kKills / 2) << "the log outgrew its budget first";
  ASSERT_LT(std::filesystem::file_size(log), kLargestFile);
  const ReadBack back = ReadLog(log);
  EXPECT_EQ(FirstNul(back.bytes), std::string::npos);

  Found found;
  ASSERT_TRUE(CheckEntries(back, kShape, &found));
  EXPECT_TRUE(InOrderWithoutGaps(found));
  for (int writer : soak.finished) {
    EXPECT_EQ(found[writer].size(), static_cast<size_t>(kEntriesEach))
        << "writer " << writer << " ran to its end";
  }

  // Each piece that does not read is a killed writer's last entry, torn:
  // the one after its last whole entry, and fenced, so that the reader
  // reads on after it.
  std::set<int> tornWriters;
  for (const dizez::logs::Problem& problem : back.problems) {
    const std::string bytes = back.bytes.substr(problem.offset, problem.size);
    ASSERT_EQ(problem.kind, dizez::logs::Problem::Kind::Torn)
        << problem.reason << " at " << problem.offset << ": " << bytes.substr(0, 200);
    const std::optional<Who> who = WhoIsNamedIn(bytes);
    if (!who) continue;  // torn before its text
    EXPECT_TRUE(soak.killed.count(who->writer)) << "writer " << who->writer << " was not killed";
    EXPECT_EQ(who->k, static_cast<int>(found[who->writer].size()) + 1) << "writer " << who->writer;
    EXPECT_TRUE(tornWriters.insert(who->writer).second) << "writer " << who->writer;
  }
  EXPECT_LE(back.problems.size(), soak.killed.size());

  // To a line reader too: every text entry's star line starts a line, and
  // every comma record follows a CR LF outside any quotes (the values hold
  // no quotes of their own).
  for (const dizez::logs::Entry& entry : back.entries) {
    if (entry.offset == 0) continue;
    ASSERT_GE(entry.offset, 2u);
    EXPECT_EQ(back.bytes.compare(entry.offset - 2, 2, "\r\n"), 0)
        << "the entry at " << entry.offset << " does not start a line";
  }
  if (format == kCommaFormat) {
    const uint64_t quotes = std::count(back.bytes.begin(), back.bytes.end(), '"');
    EXPECT_EQ(quotes % 2, 0u) << "a torn record left a quote open";
    for (const dizez::logs::Problem& problem : back.problems) {
      const auto from = back.bytes.begin() + static_cast<ptrdiff_t>(problem.offset);
      EXPECT_EQ(std::count(from, from + static_cast<ptrdiff_t>(problem.size), '"') % 2, 0)
          << "the torn record at " << problem.offset
          << " is left open: " << back.bytes.substr(problem.offset, 120) << " ... "
          << back.bytes.substr(problem.offset + problem.size - 300, 300)
          << " | next: " << back.bytes.substr(problem.offset + problem.size, 80) << " | size "
          << problem.size << " of " << back.bytes.size();
    }
  }

  // The entries and the torn pieces cover the log: nothing between them
  // but the comma log's CR LF separators.
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const auto& entry : back.entries) spans.emplace_back(entry.offset, entry.size);
  for (const auto& problem : back.problems) spans.emplace_back(problem.offset, problem.size);
  std::sort(spans.begin(), spans.end());
  const uint64_t separator = format == kCommaFormat ? 2 : 0;
  uint64_t at = 0;
  for (const auto& [offset, size] : spans) {
    EXPECT_LE(offset - at, separator) << "unread bytes at " << at;
    EXPECT_GE(offset, at) << "pieces overlap at " << offset;
    at = offset + size;
  }
  EXPECT_EQ(at, back.bytes.size());

  size_t entries = 0;
  for (const auto& [writer, ks] : found) entries += ks.size();
  std::printf(
      "crash soak (%s): %d writers started, %d kills, %zu killed in mid-run, %zu entries whole, "
      "%zu torn, %zu MB\n",
      format == kTextFormat ? "text" : "comma", soak.started, soak.kills, soak.killed.size(),
      entries, back.problems.size(), back.bytes.size() >> 20);
}

// The same, cut by cut: the log ends in a writer's entry cut after any of
// its bytes, and the next entry is written. The torn one is the only piece
// that does not read; the next one reads whole, starts a line, and (comma
// log) stands outside any quotes, so that no line or csv reader takes it
// into the torn one.
TEST_P(CrashSoak, AnEntryCutAfterAnyByteIsFencedByTheNext) {
  const int format = GetParam();
  dizez_test::TempDir dir;
  const std::string log = dir.Path("cut.log");
  WriterHost host(log, format);
  const EntryShape shape;
  ASSERT_EQ(host.WriteDirect(1, 1, shape), 1);
  const size_t first = std::filesystem::file_size(log);
  ASSERT_EQ(host.WriteDirect(1, 2, shape), 1);
  const std::string whole = dizez_test::ReadFile(log);
  // Every cut near the torn entry's ends, and every ninth between.
  constexpr size_t kEveryCutWithin = 120, kStep = 9;
  size_t cuts = 0;
  for (size_t cut = first + 1; cut < whole.size(); ++cut) {
    if (cut - first > kEveryCutWithin && whole.size() - cut > kEveryCutWithin && cut % kStep != 0) {
      continue;
    }
    SCOPED_TRACE("cut after " + std::to_string(cut - first) + " bytes of the second entry");
    dizez_test::WriteFile(log, whole.substr(0, cut));
    ASSERT_EQ(host.WriteDirect(1, 3, shape), 1);
    const ReadBack back = ReadLog(log);
    Found found;
    ASSERT_TRUE(CheckEntries(back, shape, &found));
    // Cut just before its last quote, a record is made whole by the fence.
    if (found[1] != std::vector<int>{1, 2, 3}) {
      ASSERT_EQ(found[1], (std::vector<int>{1, 3}));
    }
    const dizez::logs::Entry& next = back.entries.back();
    EXPECT_EQ(back.bytes.compare(next.offset - 2, 2, "\r\n"), 0)
        << "the entry does not start a line";
    // A comma record cut in its separator leaves a line end or two.
    for (const dizez::logs::Problem& problem : back.problems) {
      const std::string bytes = back.bytes.substr(problem.offset, problem.size);
      EXPECT_TRUE(problem.kind == dizez::logs::Problem::Kind::Torn ||
                  bytes.find_first_not_of("\r\n") == std::string::npos)
          << problem.reason;
    }
    if (format == kCommaFormat) {
      EXPECT_EQ(std::count(back.bytes.begin(), back.bytes.end(), '"') % 2, 0)
          << "the torn record is left open";
    }
    ++cuts;
  }
  EXPECT_GT(cuts, 2 * kEveryCutWithin);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, CrashSoak, ::testing::Values(kTextFormat, kCommaFormat),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == kTextFormat ? "Text" : "Comma";
                         });

}  // namespace
}  // namespace reliability
