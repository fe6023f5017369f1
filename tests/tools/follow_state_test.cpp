// `dizez log follow --state FILE` end to end: a follower stopped after some
// entries and started again goes on where it was, across what happened to
// the log meanwhile (more entries, rotation by rename, once or twice, copy
// and truncate, a new log under the old name), with no entry lost and none
// printed twice, and refuses the state of another log. The entries are the
// real control's, written by `dizez run`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

constexpr char kWriter[] = R"(
local c = AddControl("DIzez")
c.LogEnabled = true
c.ErrorLogName = arg[1]
c.LogFormat = tonumber(arg[2])
for n = tonumber(arg[3]), tonumber(arg[4]) do
  c.ErrorModule = "modState"
  c.ErrorMessageVB = "entry " .. n
  c.ErrorLevelOVD = 70
  c.ErrorNumber = n
end
)";

// A log in a directory of its own, written and followed.
class Scene {
 public:
  explicit Scene(int format = 0) : format_(format) { WriteFile(dir_.Path("write.lua"), kWriter); }

  // Appends entries first to last to the log name (in the directory).
  void Write(const std::string& name, int first, int last) {
    const ToolRun run = RunTool({"run", "write.lua", name, std::to_string(format_),
                                 std::to_string(first), std::to_string(last)},
                                dir_.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  void Move(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::rename(dir_.Path(from).c_str(), dir_.Path(to).c_str()), 0);
  }
  // Copy and truncate, as logrotate's copytruncate does it.
  void CopyTruncate(const std::string& to) {
    WriteFile(dir_.Path(to), ReadFile(dir_.Path(log_)));
    WriteFile(dir_.Path(log_), "");
  }

  // Follows the log with the state until it printed count entries; their
  // numbers, and what it said on standard error.
  std::vector<int> Follow(size_t count, std::string* err = nullptr,
                          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"log", "follow", log_, "--state", "state"};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolProcess follow(args, dir_.Root());
    std::vector<int> numbers;
    while (numbers.size() < count) {
      const std::optional<std::string> line = follow.ReadLine(10000);
      if (!line) break;
      const size_t at = line->find("\"number\":");
      if (at != std::string::npos) numbers.push_back(std::atoi(line->c_str() + at + 9));
    }
    // Nothing more comes; the state is saved once an entry is printed.
    EXPECT_FALSE(follow.ReadLine(300).has_value()) << "more entries than expected";
    EXPECT_EQ(follow.Stop(), 0);
    if (err) *err = follow.Err();
    return numbers;
  }

  TempDir dir_;
  std::string log_ = "app.log";
  int format_;
};

std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

TEST(FollowState, GoesOnWhereItStoppedWhateverHappenedToTheLogMeanwhile) {
  struct Case {
    const char* name;
    // What happens while the follower is stopped after entries 1 and 2
    // (the log holds 1 to 3).
    std::function<void(Scene&)> meanwhile;
    std::vector<int> then;
    const char* said;  // on standard error, "" for nothing
  };
  const std::vector<Case> cases = {
      {"restart", [](Scene& t) { t.Write(t.log_, 4, 4); }, Range(3, 4), ""},
      {"rename",
       [](Scene& t) {
         t.Write(t.log_, 4, 4);
         t.Move(t.log_, t.log_ + ".1");
         t.Write(t.log_, 5, 5);
       },
       Range(3, 5), "finishing"},
      {"renamed twice",
       [](Scene& t) {
         t.Move(t.log_, t.log_ + ".1");
         t.Write(t.log_, 4, 4);
         t.Move(t.log_ + ".1", t.log_ + ".2");
         t.Move(t.log_, t.log_ + ".1");
         t.Write(t.log_, 5, 6);
       },
       Range(3, 6), "then"},
      {"copy and truncate",
       [](Scene& t) {
         t.Write(t.log_, 4, 4);
         t.CopyTruncate(t.log_ + ".1");
         t.Write(t.log_, 5, 5);
       },
       Range(3, 5), "finishing"},
      {"copied and truncated, then longer than before",
       [](Scene& t) {
         t.CopyTruncate(t.log_ + ".1");
         t.Write(t.log_, 4, 9);
       },
       Range(3, 9), "finishing"},
      {"replaced by another log",
       [](Scene& t) {
         ASSERT_EQ(::unlink(t.dir_.Path(t.log_).c_str()), 0);
         t.Write(t.log_, 10, 15);
       },
       Range(10, 15), "reading the log from its start"},
  };
  for (const int format : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == 0 ? " (text)" : " (comma)"));
      Scene t(format);
      t.Write(t.log_, 1, 3);
      EXPECT_EQ(t.Follow(2, nullptr, {"--from-start", "--count", "2"}), Range(1, 2));
      c.meanwhile(t);
      std::string err;
      EXPECT_EQ(t.Follow(c.then.size(), &err), c.then);
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
      // And once more: nothing is printed again.
      t.Write(t.log_, 20, 20);
      EXPECT_EQ(t.Follow(1), std::vector<int>{20});
    }
  }
}

// The state names its log: given to another log, it is refused.
TEST(FollowState, RefusesTheStateOfAnotherLog) {
  Scene t;
  t.Write(t.log_, 1, 2);
  EXPECT_EQ(t.Follow(2, nullptr, {"--from-start", "--count", "2"}), Range(1, 2));
  t.Write("other.log", 1, 1);
  const ToolRun run = RunTool({"log", "follow", "other.log", "--state", "state"}, t.dir_.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("the state of " + t.dir_.Path(t.log_)), std::string::npos) << run.err;
  WriteFile(t.dir_.Path("bad"), "not a state\n");
  const ToolRun bad = RunTool({"log", "follow", t.log_, "--state", "bad"}, t.dir_.Root());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("not a follower's state"), std::string::npos) << bad.err;
}

}  // namespace
