// `dizez log report` end to end: what the page says without script (counts,
// every place of a top error, the answers, the command's own filters), that
// it needs nothing from outside and keeps hostile texts text, that the
// entries it carries are capped with a note, and that a log that cannot be
// read writes no page. The page's script is tried in a browser
// (tests/report/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

struct Rec {
  std::string timestamp;
  std::string user;
  std::string module;
  std::string procedure;
  int number;
  int level;
  std::string message;
  std::string response = "OK    ";
};

// A comma-delimited record as the control writes it.
std::string Record(const Rec& r) {
  return "\"" + r.timestamp + "\",\"" + r.user + "\",\"C:\\APP.EXE\",\"" + r.module + "\",\"" +
         r.procedure + "\"," + std::to_string(r.number) + "," + std::to_string(r.level) +
         ",10,\"" + r.message + "\",\"" + r.response + "\",\"text\",\"f1\",\"\",\"\",\"\",\"\"";
}

std::string Log(const std::vector<Rec>& records) {
  std::string log;
  for (const Rec& r : records) log += (log.empty() ? "" : "\r\n") + Record(r);
  return log;
}

const std::vector<Rec> kRecords = {
    {"Tue Mar 08 14:05:09 1994", "JSMITH", "frmOrder", "cmdSave_Click", 1042, 30, "locked",
     "RETRY "},
    {"Wed Mar 09 09:00:00 1994", "ADOE", "frmOrder", "cmdLoad_Click", 7, 5, "no rows"},
    {"Wed Mar 09 23:59:59 1994", "JSMITH", "modBatch", "RunNight", 1042, 45, "disk\r\nfull",
     "CANCEL"},
    {"Thu Mar 10 00:00:00 1994", "BKING", "modBatch", "RunNight", 1042, 45, "disk full"},
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LogReport, PageSummarisesEveryEntryAndNeedsNothingOutside) {
  TempDir dir;
  WriteFile(dir.Path("a.csv"), Log(kRecords));
  WriteFile(dir.Path("b.csv"), Record(kRecords[0]));
  const ToolRun run =
      RunTool({"log", "report", "a.csv", "b.csv", "-o", "report.html", "--title", "Orders <&>"},
              dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = ReadFile(dir.Path("report.html"));
  EXPECT_NE(page.find("<title>Orders &lt;&amp;&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("5 entries from 1994-03-08 14:05:09 to 1994-03-10 00:00:00 in 2 files"),
            std::string::npos);
  EXPECT_EQ(page.find("id=\"command-filters\""), std::string::npos) << "no filters given";
  // Number 1042: four entries from two places (every line named), three
  // answers, the latest message.
  EXPECT_NE(page.find("<tr><td class=\"n\">1042</td><td class=\"n\">4</td>"), std::string::npos);
  EXPECT_NE(page.find("<li>frmOrder / cmdSave_Click <span class=\"count\">2</span> "
                      "<span class=\"lines\">line 10</span></li>"
                      "<li>modBatch / RunNight <span class=\"count\">2</span>"),
            std::string::npos);
  EXPECT_NE(page.find("<ul><li>RETRY <span class=\"count\">2</span></li><li>CANCEL <span "
                      "class=\"count\">1</span></li><li>OK <span class=\"count\">1</span></li>"),
            std::string::npos);
  EXPECT_NE(page.find("<td>disk full</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>21-30: user decision</td><td class=\"n\">2</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>JSMITH</td><td class=\"n\">3</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>(none)</td><td class=\"n\">5</td></tr>"), std::string::npos)
      << "the host, when none is given";
  // The latest entries are listed, the latest first, for a reader without
  // script too.
  EXPECT_NE(page.find("<tbody>\n<tr><td>1994-03-10 00:00:00</td><td>1042</td><td>45</td>"
                      "<td>BKING</td><td>(none)</td><td>modBatch / RunNight line 10</td>"
                      "<td>OK</td><td class=\"message\">disk full</td></tr>"),
            std::string::npos);
  // The chart's y-axis has its ticks, 0 up to the highest hour's count.
  EXPECT_NE(page.find("text-anchor=\"end\">0</text>"), std::string::npos);
  EXPECT_NE(page.find("text-anchor=\"end\">2</text>"), std::string::npos);
  EXPECT_NE(page.find(">entries per hour</text>"), std::string::npos);
  // Self-contained: nothing is fetched; the only scripts are the page's own.
  for (const char* outside :
       {"src=", "href=", "<link", "url(", "@import", "fetch(", "XMLHttpRequest", "import("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(Count(page, "<script"), 2u);
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"report-data\">{"),
            std::string::npos);
}

// Texts from a log can hold markup and a script's end: on the page they are
// text, in the data escaped.
TEST(LogReport, HostileTextsStayText) {
  TempDir dir;
  Rec hostile = kRecords[0];
  hostile.message = "</script><script>alert(1)</script><img src=x onerror=alert(2)>";
  hostile.user = "<b>ME</b>";
  WriteFile(dir.Path("a.csv"), Record(hostile));
  const ToolRun run = RunTool({"log", "report", "a.csv", "-o", "r.html"}, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = ReadFile(dir.Path("r.html"));
  EXPECT_EQ(Count(page, "<script"), 2u);
  EXPECT_EQ(Count(page, "</script>"), 2u);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<b>ME"), std::string::npos);
  EXPECT_NE(page.find("&lt;/script&gt;&lt;script&gt;alert(1)"), std::string::npos);
  EXPECT_NE(page.find("\\u003c/script>\\u003cscript>alert(1)"), std::string::npos);
}

// The page says which of the command's filters made it, as given.
TEST(LogReport, ThePageNamesTheCommandsFilters) {
  TempDir dir;
  WriteFile(dir.Path("a.csv"), Log(kRecords));
  const ToolRun run = RunTool({"log", "report", "a.csv", "--number", "1042", "--user", "J*",
                               "--since", "1994-03-09", "-o", "r.html"},
                              dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = ReadFile(dir.Path("r.html"));
  EXPECT_NE(page.find("1 entries from 1994-03-09 23:59:59"), std::string::npos);
  EXPECT_NE(page.find("passed: <code>--number 1042 --since 1994-03-09 --user &#39;J*&#39;</code>"),
            std::string::npos);
}

// The page holds the latest entries whole, up to 5,000, and says how many
// more there are; the counts cover them all.
TEST(LogReport, TheEntriesOnThePageAreCapped) {
  TempDir dir;
  std::vector<Rec> many;
  for (int k = 0; k < 5010; ++k) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "Tue Mar 08 %02d:%02d:%02d 1994", k / 3600, k / 60 % 60,
                  k % 60);
    many.push_back({stamp, "U", "m", "p", k % 7, 5, "entry " + std::to_string(k)});
  }
  WriteFile(dir.Path("a.csv"), Log(many));
  const ToolRun run = RunTool({"log", "report", "a.csv", "-o", "r.html"}, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = ReadFile(dir.Path("r.html"));
  EXPECT_NE(page.find("the page holds the latest 5000 whole, and 10 more are in the counts only"),
            std::string::npos);
  EXPECT_NE(page.find("\"entry 5009\""), std::string::npos);
  EXPECT_NE(page.find("\"entry 10\""), std::string::npos);
  EXPECT_EQ(page.find("\"entry 9\""), std::string::npos) << "the oldest ten are left out";
  EXPECT_NE(page.find("<tr><td>U</td><td class=\"n\">5010</td></tr>"), std::string::npos);
}

// A log of very many users: the groups leave the users (and the lines) out
// rather than grow past what a page should carry; the counts by user are
// still those of every entry.
TEST(LogReport, GroupsOfVeryManyValuesLeaveValuesOut) {
  TempDir dir;
  std::vector<Rec> many;
  for (int k = 0; k < 25000; ++k) {
    many.push_back({"Tue Mar 08 14:05:09 1994", "U" + std::to_string(k), "m", "p", 7, 5, "x"});
  }
  WriteFile(dir.Path("a.csv"), Log(many));
  const ToolRun run = RunTool({"log", "report", "a.csv", "-o", "r.html"}, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = ReadFile(dir.Path("r.html"));
  EXPECT_NE(page.find("\"leftOut\":[\"line\",\"user\"]"), std::string::npos);
  EXPECT_NE(page.find("\"groups\":[[763135200,7,5,null,0,0,null,0,0,0,0,25000]]"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>U0</td><td class=\"n\">1</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td colspan=\"2\">and 24950 more</td></tr>"), std::string::npos);
  EXPECT_LT(page.size(), size_t{4} << 20);
}

// A log that cannot be read writes no page (and leaves one there as it was).
TEST(LogReport, ALogThatCannotBeReadWritesNoPage) {
  const std::vector<std::vector<std::string>> cases = {
      {"nosuch.log"},
      {"a.csv", "nosuch.log"},
      {"a.csv", "."},
  };
  for (const auto& files : cases) {
    SCOPED_TRACE(files.back());
    TempDir dir;
    WriteFile(dir.Path("a.csv"), Log(kRecords));
    std::vector<std::string> args = {"log", "report"};
    args.insert(args.end(), files.begin(), files.end());
    for (const char* page : {"x.html", "old.html"}) {
      args.push_back("-o");
      args.push_back(page);
      if (std::string(page) == "old.html") WriteFile(dir.Path(page), "before");
      const ToolRun run = RunTool(args, dir.Root());
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find("dizez: cannot read " + files.back()), std::string::npos) << run.err;
      args.resize(args.size() - 2);
    }
    EXPECT_FALSE(FileExists(dir.Path("x.html")));
    EXPECT_EQ(ReadFile(dir.Path("old.html")), "before");
  }
  // A page that cannot be written is named with the reason.
  TempDir dir;
  WriteFile(dir.Path("a.csv"), Log(kRecords));
  const ToolRun unwritable = RunTool({"log", "report", "a.csv", "-o", "no/r.html"}, dir.Root());
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err, "dizez: cannot write no/r.html: No such file or directory\n");
}

}  // namespace
