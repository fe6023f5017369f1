// `dizez log follow --to` to a collector the test plays itself: the RFC 5424
// message of an entry, byte for byte (PRI from the level, the timestamp
// with the zone's offset, host and application, the fields as escaped
// structured data), over a datagram socket and over TCP with octet
// counting; and a target that is not one refused. RELP into the real
// rsyslogd is tests/collector.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

// A comma record whose values hold what structured data must escape.
constexpr char kRecord[] =
    R"("Tue Mar 08 14:05:09 1994","JSMITH","C:\ORDERS\ORDERS.EXE","frm]Order","cmd\Save",1042,30,220,"Order locked, "twice".","RETRY ","Order 55812","Acme","","","","")";

constexpr char kMessage[] =
    R"(<12>1 1994-03-08T14:05:09+02:00 desk1 ORDERS.EXE - 1042 [dizez@32473 file="DIR/app.csv" )"
    R"(log="LOG" offset="0" format="comma" time="1994-03-08T14:05:09" )"
    R"(timestamp="Tue Mar 08 14:05:09 1994" user="JSMITH" exe="C:\\ORDERS\\ORDERS.EXE" )"
    R"(module="frm\]Order" procedure="cmd\\Save" number="1042" level="30" line="220" )"
    R"(logonly="0" response="RETRY" logtext="Order 55812" field1="Acme" field2="" field3="" )"
    R"(field4="" field5=""] Order locked, "twice".)";

// What the collector got, with the log's generation (device, inode, hash)
// put as LOG and the directory as DIR.
std::string Plain(std::string message, const std::string& dir) {
  message = std::regex_replace(message, std::regex(" log=\"[0-9a-f-]+\""), " log=\"LOG\"");
  for (size_t at = message.find(dir); at != std::string::npos; at = message.find(dir)) {
    message.replace(at, dir.size(), "DIR");
  }
  return message;
}

// Waits up to 10 s for fd to be readable.
bool Readable(int fd) {
  pollfd watch{fd, POLLIN, 0};
  return ::poll(&watch, 1, 10000) == 1;
}

TEST(FollowShip, SendsAnEntryAsOneRfc5424Message) {
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "datagram");
    TempDir dir;
    WriteFile(dir.Path("app.csv"), kRecord);
    std::string target;
    int listener = -1;
    if (tcp) {
      listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof address;
      ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
      ASSERT_EQ(::listen(listener, 1), 0);
      ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
      target = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    } else {
      listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = dir.Path("log.sock");
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      target = "unix:" + path;
    }
    ToolProcess follow({"log", "follow", "app.csv", "--from-start", "--host", "desk1", "--to",
                        target, "--count", "1"},
                       dir.Root(), {{"TZ", "XYZ-2"}});
    int from = listener;
    if (tcp) {
      ASSERT_TRUE(Readable(listener)) << follow.Err();
      from = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      ASSERT_GE(from, 0);
    }
    std::string got;
    char buffer[65536];
    // One datagram; or the octet count, a space and that many bytes.
    while (Readable(from)) {
      const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
      if (!tcp) break;
      const size_t space = got.find(' ');
      if (space != std::string::npos && got.size() >= space + 1 + std::stoul(got)) break;
    }
    if (tcp) {
      const size_t space = got.find(' ');
      ASSERT_NE(space, std::string::npos) << got;
      EXPECT_EQ(std::stoul(got), got.size() - space - 1) << got;
      got = got.substr(space + 1);
      ::close(from);
    }
    ::close(listener);
    EXPECT_EQ(Plain(got, dir.Root()), kMessage);
    EXPECT_EQ(follow.Stop(), 0);
  }
}

TEST(FollowShip, RefusesWhatIsNoCollector) {
  TempDir dir;
  for (const char* target : {"relp://nohost", "http://127.0.0.1:80", "tcp://127.0.0.1:x"}) {
    const ToolRun run = RunTool({"log", "follow", "app.csv", "--to", target}, dir.Root());
    EXPECT_EQ(run.exitCode, 2) << target;
    EXPECT_NE(run.err.find("is not a collector"), std::string::npos) << run.err;
  }
  const ToolRun host =
      RunTool({"log", "follow", "app.csv", "--to", "syslog", "--host", "two words"}, dir.Root());
  EXPECT_EQ(host.exitCode, 2);
  EXPECT_NE(host.err.find("cannot name a host"), std::string::npos) << host.err;
}

}  // namespace
