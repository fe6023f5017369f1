// Shipping into the real engine: a private rsyslogd with the shipped
// collector configuration takes, over RELP, the entries that four writer
// processes (the real control) append to two logs while a follower of each
// ships them; the collector is killed (SIGKILL) and started again twice,
// the followers once and the collector's program (dizez log collect) once,
// and every entry must arrive exactly once, in the order of its log, though
// those whose acknowledgement was lost are sent again.
// A second test cuts the link with nftables inside a network namespace of
// its own, where the machine allows one; a third sends to rsyslog's own
// datagram socket input, set up as the manual says.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "collector_fixture.h"

namespace {

using namespace collector_test;
using dizez_test::TempDir;

constexpr int kWriters = 4;
constexpr int kEntriesEach = 5000;
// Between two entries of a writer: the four take some five seconds.
constexpr char kPauseMicroseconds[] = "700";
constexpr int kArriveMilliseconds = 90000;

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Scene {
  explicit Scene(int entriesEach = kEntriesEach, const std::string& netns = "")
      : entriesEach(entriesEach), netns(netns), collector(dir.Root(), netns) {}

  std::string Log(int log) const { return dir.Path(log == 0 ? "app.log" : "app.csv"); }

  Process Follower(int log) {
    return Process(InNamespace(netns, {DIZEZ_TOOL, "log", "follow", Log(log), "--from-start",
                                       "--state", Log(log) + ".state", "--host", "desk1", "--to",
                                       "relp://127.0.0.1:" + std::to_string(collector.port())}),
                   Log(log) + ".follow.err");
  }
  // Writers 1 and 2 append to the text log, 3 and 4 to the comma log.
  std::vector<Process> Writers() {
    std::vector<Process> writers;
    for (int w = 1; w <= kWriters; ++w) {
      const int log = w <= kWriters / 2 ? 0 : 1;
      writers.emplace_back(std::vector<std::string>{WRITER_PATH, Log(log), std::to_string(log),
                                                    std::to_string(w),
                                                    std::to_string(entriesEach), "0", "0", "-",
                                                    kPauseMicroseconds},
                           dir.Path("writer" + std::to_string(w) + ".err"));
    }
    return writers;
  }

  // Waits until every entry is there (or the time is up); the entries.
  std::vector<Arrived> AwaitAll() {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kArriveMilliseconds);
    std::vector<Arrived> arrived;
    while (std::chrono::steady_clock::now() < until) {
      arrived = ReadArrived(dir.Root());
      std::set<std::pair<int, int>> distinct;
      for (const Arrived& a : arrived) distinct.insert({a.writer, a.k});
      if (distinct.size() >= static_cast<size_t>(kWriters * entriesEach)) break;
      Sleep(200);
    }
    return arrived;
  }

  // Every writer's entries arrived once, each from its log, in that log's
  // order, in the JSON files (by their key) and in the comma files.
  void CheckArrived(const std::vector<Arrived>& arrived) {
    std::map<std::string, std::pair<int, int>> entryOf;  // host/log/offset -> (writer, k)
    std::set<std::pair<int, int>> seen;
    std::map<std::string, long long> lastOffset;       // per log
    std::map<std::pair<int, int>, int> lastK;          // per log file and writer
    size_t copies = 0;
    for (const Arrived& a : arrived) {
      ASSERT_EQ(a.host, "desk1");
      ASSERT_GE(a.offset, 0);
      const std::string key = a.host + "/" + a.log + "/" + std::to_string(a.offset);
      if (!entryOf.emplace(key, std::pair{a.writer, a.k}).second || !seen.insert({a.writer, a.k}).second) {
        ++copies;
        continue;
      }
      EXPECT_GT(a.offset, lastOffset.count(a.log) ? lastOffset[a.log] : -1)
          << "out of the log's order: writer " << a.writer << " entry " << a.k;
      lastOffset[a.log] = a.offset;
      const int log = a.writer <= kWriters / 2 ? 0 : 1;
      EXPECT_EQ(a.file, Log(log));
      EXPECT_EQ(a.k, (lastK[{log, a.writer}] + 1)) << "writer " << a.writer << " skipped";
      lastK[{log, a.writer}] = a.k;
    }
    EXPECT_EQ(copies, 0u) << "entries written twice";
    EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * entriesEach)) << "entries missing";
    const CommaArrived comma = ReadCommaArrived(dir.Root());
    EXPECT_EQ(comma.problems, 0u);
    std::set<std::pair<int, int>> inComma;
    std::map<int, int> commaK;  // per writer
    for (const auto& [writer, k] : comma.entries) {
      EXPECT_TRUE(inComma.insert({writer, k}).second) << "writer " << writer << " entry " << k
                                                      << " twice in the comma file";
      EXPECT_EQ(k, commaK[writer] + 1) << "writer " << writer << " out of order in the comma file";
      commaK[writer] = k;
    }
    EXPECT_EQ(inComma, seen);
    // What the collector's program dropped, as it says on standard error.
    const std::string said = dizez_test::ReadFile(dir.Path("out/collect.err"));
    long dropped = 0;
    for (size_t at = 0; (at = said.find("dropped ", at)) != std::string::npos; at += 8) {
      dropped += std::atol(said.c_str() + at + 8);
    }
    std::printf("collector: %zu entries arrived, each once (JSON and comma files); %ld copies "
                "sent again after a kill or a cut were dropped\n",
                seen.size(), dropped);
  }

  std::string Said() const {
    std::string said = collector.Log();
    for (int log = 0; log < 2; ++log) said += dizez_test::ReadFile(Log(log) + ".follow.err");
    return said;
  }

  TempDir dir;
  int entriesEach;
  std::string netns;
  Collector collector;
};

// Runs a command of the system; whether it succeeded.
bool Run(const std::vector<std::string>& argv, const std::string& output) {
  Process process(argv, output);
  return process.Wait(10000) == 0;
}

// A network namespace of the test's own, removed with it.
class Namespace {
 public:
  Namespace() : name_("dizez-collector-" + std::to_string(::getpid())), out_("/dev/null") {
    added_ = Run({"ip", "netns", "add", name_}, out_);
    made_ = added_ && Run({"ip", "netns", "exec", name_, "ip", "link", "set", "lo", "up"}, out_);
  }
  ~Namespace() {
    if (added_) Run({"ip", "netns", "del", name_}, out_);
  }
  bool made() const { return made_; }
  const std::string& name() const { return name_; }
  bool Nft(const std::vector<std::string>& words) {
    std::vector<std::string> argv{"ip", "netns", "exec", name_, "nft"};
    argv.insert(argv.end(), words.begin(), words.end());
    return Run(argv, out_);
  }

 private:
  std::string name_;
  std::string out_;
  bool added_ = false;
  bool made_ = false;
};

// Starts the collector; why it cannot run here when a package is missing
// (scripts/install-deps brings rsyslogd and its RELP input), "" when it
// started or failed for another reason (then started tells).
std::string Missing(Collector& collector, bool& started) {
  started = false;
  if (::access(RSYSLOGD, X_OK) != 0) return std::string(RSYSLOGD) + " is not installed";
  started = collector.Start();
  const std::string said = collector.Log();
  if (!started && said.find("could not load module") != std::string::npos) {
    return "rsyslogd cannot load a module (rsyslog-relp?): " + said.substr(0, 300);
  }
  return "";
}

TEST(Collector, EveryEntryArrivesAcrossKilledCollectorsAndFollowers) {
  Scene scene;
  bool started = false;
  const std::string missing = Missing(scene.collector, started);
  if (!missing.empty()) GTEST_SKIP() << missing;
  ASSERT_TRUE(started) << scene.collector.Log();
  std::vector<Process> followers;
  for (int log = 0; log < 2; ++log) followers.push_back(scene.Follower(log));
  std::vector<Process> writers = scene.Writers();
  Sleep(1000);
  scene.collector.Kill();
  Sleep(300);
  ASSERT_TRUE(scene.collector.Start()) << scene.collector.Log();
  Sleep(700);
  for (Process& follower : followers) follower.Kill(SIGKILL);
  for (int log = 0; log < 2; ++log) followers[log] = scene.Follower(log);
  Sleep(1000);
  scene.collector.Kill();
  Sleep(500);
  ASSERT_TRUE(scene.collector.Start()) << scene.collector.Log();
  Sleep(700);
  // The program rsyslogd runs for its action, killed: rsyslogd starts it
  // again and gives it the message it had not confirmed.
  std::vector<pid_t> programs;
  for (int tries = 0; tries < 200 && programs.empty(); ++tries) {
    programs = ChildrenOf(scene.collector.pid());
    if (programs.empty()) Sleep(50);
  }
  ASSERT_EQ(programs.size(), 1u) << "rsyslogd runs no program (omprog)";
  ::kill(programs[0], SIGKILL);
  for (Process& writer : writers) EXPECT_EQ(writer.Wait(kArriveMilliseconds), 0);
  const std::vector<Arrived> arrived = scene.AwaitAll();
  scene.CheckArrived(arrived);
  EXPECT_NE(scene.Said().find("the collector is away"), std::string::npos) << scene.Said();
  EXPECT_NE(scene.Said().find("the collector is back"), std::string::npos) << scene.Said();
  for (Process& follower : followers) follower.Kill(SIGTERM);
}

// The loopback link inside a namespace of its own is cut by an nftables
// rule that drops the collector's port, for longer than the follower waits
// for an acknowledgement; the follower says the collector is away, holds
// the entries, and sends them once the rule is gone.
TEST(Collector, EveryEntryArrivesAcrossALinkCutByNftables) {
  Namespace netns;
  if (!netns.made()) {
    GTEST_SKIP() << "cannot make a network namespace here (ip netns add needs CAP_SYS_ADMIN)";
  }
  if (!netns.Nft({"add", "table", "inet", "dizez"}) ||
      !netns.Nft({"add", "chain", "inet", "dizez", "cut",
                  "{ type filter hook input priority 0 ; policy accept ; }"})) {
    GTEST_SKIP() << "nftables cannot be used in the namespace (no nf_tables in this kernel?)";
  }
  Scene scene(kEntriesEach / 5, netns.name());
  bool started = false;
  const std::string missing = Missing(scene.collector, started);
  if (!missing.empty()) GTEST_SKIP() << missing;
  ASSERT_TRUE(started) << scene.collector.Log();
  const std::string port = std::to_string(scene.collector.port());
  std::vector<Process> followers;
  for (int log = 0; log < 2; ++log) followers.push_back(scene.Follower(log));
  std::vector<Process> writers = scene.Writers();
  Sleep(500);
  ASSERT_TRUE(netns.Nft({"add", "rule", "inet", "dizez", "cut", "tcp", "dport", port, "drop"}));
  ASSERT_TRUE(netns.Nft({"add", "rule", "inet", "dizez", "cut", "tcp", "sport", port, "drop"}));
  Sleep(7000);
  ASSERT_TRUE(netns.Nft({"flush", "chain", "inet", "dizez", "cut"}));
  for (Process& writer : writers) EXPECT_EQ(writer.Wait(kArriveMilliseconds), 0);
  const std::vector<Arrived> arrived = scene.AwaitAll();
  scene.CheckArrived(arrived);
  EXPECT_NE(scene.Said().find("the collector is away"), std::string::npos) << scene.Said();
  EXPECT_NE(scene.Said().find("the collector is back"), std::string::npos) << scene.Said();
  for (Process& follower : followers) follower.Kill(SIGTERM);
  scene.collector.Kill();
}

// --to unix:PATH (as --to syslog does to /dev/log) into rsyslog's own
// datagram input, set up as the manual says: rsyslog takes the message as
// RFC 5424, with its host, application, time and structured data.
TEST(Collector, RsyslogReadsTheLocalSocketsMessagesAsRfc5424) {
  if (::access(RSYSLOGD, X_OK) != 0) GTEST_SKIP() << RSYSLOGD << " is not installed";
  TempDir dir;
  const std::string socket = dir.Path("log.sock");
  dizez_test::WriteFile(
      dir.Path("rsyslog.conf"),
      "global(workDirectory=\"" + dir.Root() + "\")\n"
      "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
      "module(load=\"mmpstrucdata\")\n"
      "template(name=\"t\" type=\"list\") { property(name=\"hostname\") constant(value=\" \")"
      " property(name=\"app-name\") constant(value=\" \")"
      " property(name=\"timereported\" dateFormat=\"rfc3339\") constant(value=\" \")"
      " property(name=\"$!rfc5424-sd!dizez@32473!number\") constant(value=\" \")"
      " property(name=\"msg\") constant(value=\"\\n\") }\n"
      "ruleset(name=\"r\") { action(type=\"mmpstrucdata\")"
      " action(type=\"omfile\" file=\"" + dir.Path("out") + "\" template=\"t\") }\n"
      "input(type=\"imuxsock\" Socket=\"" + socket + "\" ruleset=\"r\""
      " UseSpecialParser=\"off\" ParseHostname=\"on\" IgnoreTimestamp=\"off\")\n");
  Process rsyslogd({RSYSLOGD, "-n", "-f", dir.Path("rsyslog.conf"), "-i", dir.Path("pid")},
                   dir.Path("rsyslog.log"));
  for (int tries = 0; tries < 200 && ::access(socket.c_str(), F_OK) != 0; ++tries) Sleep(50);
  ASSERT_EQ(::access(socket.c_str(), F_OK), 0) << dizez_test::ReadFile(dir.Path("rsyslog.log"));
  dizez_test::WriteFile(dir.Path("app.csv"),
                        R"("Tue Mar 08 14:05:09 1994","JSMITH","C:\ORDERS\ORDERS.EXE","frmOrder",)"
                        R"("cmdSave_Click",1042,30,220,"Order locked.","RETRY ","","","","","","")");
  Process follower({DIZEZ_TOOL, "log", "follow", dir.Path("app.csv"), "--from-start", "--count",
                    "1", "--host", "desk1", "--to", "unix:" + socket},
                   dir.Path("follow.err"));
  EXPECT_EQ(follower.Wait(10000), 0);
  std::string out;
  for (int tries = 0; tries < 200 && out.empty(); ++tries) {
    Sleep(50);
    if (::access(dir.Path("out").c_str(), F_OK) == 0) out = dizez_test::ReadFile(dir.Path("out"));
  }
  // The time is the entry's, in this process's zone (TZ as the test runs).
  EXPECT_EQ(out.substr(0, 21), "desk1 ORDERS.EXE 1994") << out;
  EXPECT_NE(out.find(" 1042 Order locked.\n"), std::string::npos) << out;
}

}  // namespace
