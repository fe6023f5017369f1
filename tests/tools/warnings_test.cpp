// Warnings on standard error for work that is lost: each names what was
// lost and why, never changes the exit status or what the control did, and
// --quiet silences them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

// Runs the built tool as a subprocess on short Lua scripts and compares its exit code, standard
// output and the warning lines picked out of standard error. The fixture writes the script into a
// scratch directory and starts the tool there, so file names in the scripts and in the expected
// warnings stay relative. Run returns once the tool has ended, with its output complete.
// Googletest makes a new fixture for each test, while the cases looped over inside one test share
// its directory. Warnings are compared as whole lists, so an extra, repeated or reordered one
// fails the test.
class Warnings : public ::testing::Test {
 protected:
  // Options go between the subcommand and the script: {"--answers", "ok"} gives run --answers ok
  // app.lua. Each call overwrites app.lua but leaves the rest of the directory, so what a test
  // created beforehand is there for all its runs.
  ToolRun Run(const std::string& script, const std::vector<std::string>& options = {}) {
    WriteFile(dir_.Path("app.lua"), script);
    std::vector<std::string> command{"run"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("app.lua");
    return RunTool(command, dir_.Root());
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }

  TempDir dir_;
};

// The lines of err that are warnings.
std::vector<std::string> WarningLines(const std::string& err) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < err.size()) {
    const size_t end = err.find('\n', start);
    // When the last line has no newline, end is npos and the length is huge; substr cuts it at the
    // end of the text, so that line is still taken whole.
    const std::string line = err.substr(start, end - start);
    // Searching backwards from position 0 can match only at the start of the line, so the phrase
    // further along does not count. The prefix is 16 characters long, and what is kept is the
    // message after it.
    if (line.rfind("dizez: warning: ", 0) == 0) lines.push_back(line.substr(16));
    // Without this break, npos + 1 would wrap to 0 and the loop would start again at the first
    // line.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// A log entry that cannot be written is named with the file and the reason,
// once for each error, in both formats; the run and its results are those
// of a quiet run.
TEST_F(Warnings, ALostLogEntryNamesTheFileAndTheReason) {
  // Made before the runs so that opening adir meets a directory; nodir is never created, which
  // gives the second case its reason.
  std::filesystem::create_directory(Path("adir"));
  struct Case {
    const char* what;
    std::string name;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"a directory", "adir", "cannot open adir for writing: Is a directory"},
      {"a missing directory", "nodir/app.log",
       "cannot open nodir/app.log for writing: No such file or directory"},
      {"a device", "/dev/full", "cannot open /dev/full for writing: it is not a regular file"},
      {"no name", "", "cannot open a file without a name for writing"},
  };
  for (const Case& c : cases) {
    for (const char* format : {"0", "1"}) {
      SCOPED_TRACE(std::string(c.what) + ", LogFormat " + format);
      // The Lua loop sets ErrorNumber twice, so each run makes two passes and should lose two
      // entries.
      const std::string script = std::string("local c = AddControl('DIzez')\n") +
                                 "c.LogEnabled = true\nc.LogFormat = " + format +
                                 "\nc.ErrorLogName = '" + c.name +
                                 "'\nfor n = 1, 2 do c.ErrorLevelOVD = 5\n"
                                 "c.ErrorNumber = n print(c.ErrorResult) end\n";
      // One answer for each of the two passes: a spare one would add a warning of its own and
      // upset the exact comparison.
      const ToolRun loud = Run(script, {"--answers", "ok,ok"});
      const ToolRun quiet = Run(script, {"--quiet", "--answers", "ok,ok"});
      EXPECT_EQ(loud.exitCode, 0) << loud.err;
      EXPECT_EQ(WarningLines(loud.err), (std::vector<std::string>{c.warning, c.warning}));
      EXPECT_TRUE(WarningLines(quiet.err).empty()) << quiet.err;
      EXPECT_EQ(loud.out, "11\n11\n");
      EXPECT_EQ(quiet.out, loud.out);
    }
  }
}

// A script learns of lost work from Warnings(): what was given since its
// last call, the same with --quiet, and nothing after a pass that lost
// nothing. The answers have their names (IDOK ... IDNO).
TEST_F(Warnings, AScriptTakesThemFromWarnings) {
  // Each call of pass takes the warnings right after its own pass and prints their count and the
  // first, nil if there is none. The third pass, which logs to a usable file again, shows that the
  // second one's warning was not handed out twice.
  const std::string script =
      "local c = AddControl('DIzez')\nc.LogEnabled = true\n"
      "local function pass(log) c.ErrorLogName = log c.ErrorLevelOVD = 5 c.ErrorNumber = 1\n"
      "  local w = Warnings() print(c.ErrorBoxResponse == IDOK, #w, w[1]) end\n"
      "pass('app.log') pass('nodir/app.log') pass('app.log')\n"
      "print(IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO)\n";
  const std::string out =
      "true\t0\tnil\n"
      "true\t1\tcannot open nodir/app.log for writing: No such file or directory\n"
      "true\t0\tnil\n"
      "1\t2\t3\t4\t5\t6\t7\n";
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "loud");
    std::vector<std::string> options = {"--answers", "ok,ok,ok"};
    if (quiet) options.push_back("--quiet");
    const ToolRun run = Run(script, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, out);
    // Just the middle pass loses its entry, so a loud run writes one warning even though the
    // script has taken it as well.
    EXPECT_EQ(WarningLines(run.err).size(), quiet ? 0u : 1u) << run.err;
  }
}

// A table that cannot be opened or read is named once a pass, whether the
// cache tried it first or not; the user still sees the built-in text.
TEST_F(Warnings, ATableThatCannotBeUsedNamesTheFileAndTheReason) {
  std::filesystem::create_directory(Path("tdir"));
  struct Case {
    const char* what;
    const char* table;
    bool memory;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"missing",
       "none.tbl",
       false,
       {"cannot open none.tbl for reading: No such file or directory"}},
      {"missing, with the cache",
       "none.tbl",
       true,
       {"cannot open none.tbl for reading: No such file or directory"}},
      {"a directory", "tdir", false, {"cannot open tdir for reading: Is a directory"}},
      {"a directory, with the cache",
       "tdir",
       true,
       {"cannot open tdir for reading: Is a directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run =
        Run(std::string("local c = AddControl('DIzez')\nc.TableEnabled = true\n") +
                "c.ErrorMemoryEnabled = " + (c.memory ? "true" : "false") +
                "\nc.ErrorTableName = '" + c.table + "'\nc.ErrorNumber = 7\nprint(c.ErrorResult)\n",
            {"--answers", "ok"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "50\n");
    // With the cache on, a report from the cache's attempt and another from the table's own would
    // make two entries and fail here.
    EXPECT_EQ(WarningLines(run.err), c.warnings) << run.err;
    // Searched for in the whole of standard error, because this text is not part of the expected
    // warnings.
    EXPECT_NE(run.err.find("file error while"), std::string::npos) << run.err;
  }
}

TEST_F(Warnings, HandlersThatAreNeverCalledAreNamedWithTheNearestEvent) {
  struct Case {
    const char* what;
    const char* functions;
    std::vector<std::string> warnings;
  };
  // The control is called Err, and a function counts as a handler meant for it when the part
  // before the underscore matches in any case. Thus err_ErrorLogSet is reported, but
  // Other_ErrorTrp is not. In the case with two, Err_Trap is defined first yet reported last, as
  // the order goes by name. An empty list means no warning at all.
  const std::vector<Case> cases = {
      {"a misspelt event",
       "function Err_ErrorTrp(e) end",
       {"Err_ErrorTrp is never called: no control event has that name (did you mean "
        "Err_ErrorTrap?)"}},
      {"the control's name in another case",
       "function err_ErrorLogSet() end",
       {"err_ErrorLogSet is never called: no control event has that name (did you mean "
        "Err_ErrorLogSet?)"}},
      {"nothing near",
       "function Err_Click() end",
       {"Err_Click is never called: no control event has that name"}},
      {"two, in name order",
       "function Err_Trap() end function Err_ErrorLogst() end",
       {"Err_ErrorLogst is never called: no control event has that name (did you mean "
        "Err_ErrorLogSet?)",
        "Err_Trap is never called: no control event has that name"}},
      {"handlers by their names",
       "function Err_ErrorTrap(e) end function Err_ErrorLogSet() end",
       {}},
      {"a function of no control", "function Other_ErrorTrp() end function helper() end", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run =
        Run(std::string("AddControl('DIzez', 'Err')\n") + c.functions + "\nErr.ErrorNumber = 5\n",
            {"--answers", "ok"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(WarningLines(run.err), c.warnings) << run.err;
  }
}

// Each handler call starts another pass from inside the current one. The passes for errors 100 to
// 115 make 16; the handler of the last raises depth to 16 and asks for 116, which is refused. Each
// handler call sets ErrorNumber once, so unwinding brings no further refusals.
TEST_F(Warnings, ANestedPassRefusedAtTheBoundIsNamed) {
  const ToolRun run = Run(R"(
local c = AddControl("DIzez")
local depth = 0
function DIzez1_ErrorLogSet()
  depth = depth + 1
  c.ErrorNumber = 100 + depth
end
c.ErrorNumber = 100
print(c.ErrorResult)
)",
                          {"--answers", "ok"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The two literals have no comma between them and join into one string, so exactly one warning
  // is expected.
  EXPECT_EQ(WarningLines(run.err),
            std::vector<std::string>{"a nested pass for error 116 was refused: 16 passes were "
                                     "already running (ErrorResult -2); its entry is not logged"});
}

// Answers left over when the run ends are counted once, at its end: the
// script showed fewer boxes than the list was written for.
TEST_F(Warnings, AnswersNoBoxTookAreCountedAtTheEnd) {
  const std::string oneBox =
      "AddControl('DIzez', 'Err')\nErr.ErrorLevelOVD = 5\nErr.ErrorNumber = 5\n"
      "print(Err.ErrorResult)\n";
  struct Case {
    const char* answers;
    std::vector<std::string> warnings;
  };
  // The script shows one box, which takes the first answer: four answers leave three over. Both
  // the singular and the plural wording are covered.
  const Case cases[] = {
      {"ok", {}},
      {"ok,ok", {"1 answer of --answers was not used"}},
      {"ok,yes,no,retry", {"3 answers of --answers were not used"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const ToolRun run = Run(oneBox, {"--answers", c.answers});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "11\n");
    EXPECT_EQ(WarningLines(run.err), c.warnings) << run.err;
    // The count comes after everything the run wrote.
    if (!c.warnings.empty()) {
      // Compares the tail of standard error, the message's length plus one for the newline. For
      // the 34 characters of the first message that is the last 35.
      EXPECT_EQ(run.err.substr(run.err.size() - c.warnings[0].size() - 1), c.warnings[0] + "\n");
    }
  }
  EXPECT_TRUE(WarningLines(Run(oneBox, {"--quiet", "--answers", "ok,ok"}).err).empty());
}

TEST_F(Warnings, QuietSilencesThemAndNothingElseChanges) {
  // The misspelt handler gives one warning, and error on the script's sixth line then ends the run
  // with a failure. A quiet run must drop the first and still report the second.
  const std::string script =
      "AddControl('DIzez', 'Err')\nfunction Err_ErrorTrp() end\nErr.ErrorLevelOVD = 5\n"
      "Err.ErrorNumber = 5\nprint(Err.ErrorResult)\nerror('stop')\n";
  const ToolRun loud = Run(script, {"--answers", "ok"});
  const ToolRun quiet = Run(script, {"--quiet", "--answers", "ok"});
  EXPECT_EQ(WarningLines(loud.err).size(), 1u) << loud.err;
  EXPECT_TRUE(WarningLines(quiet.err).empty()) << quiet.err;
  EXPECT_EQ(quiet.exitCode, loud.exitCode);
  // Checked against a fixed value too, since two runs that were wrong in the same way would still
  // equal each other.
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.out, loud.out);
  EXPECT_EQ(quiet.out, "11\n");
  EXPECT_NE(quiet.err.find("dizez: app.lua:6: stop\n"), std::string::npos) << quiet.err;
}

}  // namespace
