// Bad input through the tool: form files with broken lines, and a script
// that misuses every property of the control in every way a script can.
// Each misuse is refused with a message the script can catch, and the run
// goes on to its end; each broken form stops the run with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "tools/tool_support.h"

namespace faults_test {
namespace {

using dizez_tool_test::RunTool;
using dizez_tool_test::ToolRun;

constexpr char kForm[] = "Begin DIzez DIzez1\n   LogEnabled = 0\nEnd\n";
constexpr char kScriptDone[] = "script ran to its end";

// The misuses tried on every property, as Lua expressions or statements.
struct Misuse {
  const char* label;
  const char* statement;  // NAME stands for the property's name
};
const Misuse kMisuses[] = {
    {"a text", "c['NAME'] = 'not a number'"},
    {"a fraction", "c['NAME'] = 1.5"},
    {"2^40", "c['NAME'] = 1 << 40"},
    {"-2^40", "c['NAME'] = -(1 << 40)"},
    {"true", "c['NAME'] = true"},
    {"a table", "c['NAME'] = {}"},
    {"a function", "c['NAME'] = print"},
    {"nil", "c['NAME'] = nil"},
    {"70,000 bytes", "c['NAME'] = string.rep('~', 70000)"},
    {"a read", "local v = c['NAME']"},
};

std::string Replace(std::string text, const std::string& name) {
  for (size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at)) {
    text.replace(at, 4, name);
  }
  return text;
}

class ToolInputTest : public dizez_test::ControlTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir.Path(name);
    dizez_test::WriteFile(path, text);
    return path;
  }
};

TEST_F(ToolInputTest, AScriptThatMisusesEveryPropertyIsToldAndRunsOn) {
  std::ostringstream script;
  script
      << "local c = DIzez1\n"
         "local function try(name, what, f)\n"
         "  local ok, err = pcall(f)\n"
         "  print(name .. '|' .. what .. '|' .. (ok and 'ok' or ('refused|' .. tostring(err))))\n"
         "end\n";
  size_t attempts = 0;
  std::vector<std::string> numeric;
  for (const dizez::PropertyInfo& info : ctl().Properties()) {
    if (info.name == "Name") continue;  // renaming the control would end the script's hold
    if (info.type != dizez::PropertyType::String) numeric.push_back(info.name);
    for (const Misuse& m : kMisuses) {
      script << "try('" << info.name << "', '" << m.label << "', function() "
             << Replace(m.statement, info.name) << " end)\n";
      ++attempts;
    }
  }
  script << "print('" << kScriptDone << "')\n";
  const ToolRun run = RunTool(
      {"run", "--form", Write("misuse.frm", kForm), Write("misuse.lua", script.str())}, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(kScriptDone), std::string::npos);

  size_t lines = 0, refused = 0;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    if (line.find('|') == std::string::npos) continue;
    ++lines;
    const bool wasRefused = line.find("|refused|") != std::string::npos;
    refused += wasRefused;
    const std::string property = line.substr(0, line.find('|'));
    const bool isNumeric = std::find(numeric.begin(), numeric.end(), property) != numeric.end();
    // A table or a function is no value of any property; a text is none
    // of a number.
    if (line.find("|a table|") != std::string::npos ||
        line.find("|a function|") != std::string::npos ||
        (isNumeric && line.find("|a text|") != std::string::npos)) {
      EXPECT_TRUE(wasRefused) << line;
    }
    if (wasRefused) {
      EXPECT_GT(line.size(), line.find("|refused|") + 9) << "a refusal says why: " << line;
    }
  }
  EXPECT_EQ(lines, attempts) << run.out;
  EXPECT_GT(refused, 0u);
  std::printf("[ misuse   ] %zu attempts on %zu properties, %zu refused with a message\n", attempts,
              attempts / std::size(kMisuses), refused);
}

TEST_F(ToolInputTest, ABrokenFormFileStopsTheRunAtItsLine) {
  const struct {
    const char* label;
    std::string text;
    int line;  // the line the error names
  } cases[] = {
      {"an unterminated string", "Begin DIzez DIzez1\n   ErrorLogName = \"a.log\nEnd\n", 2},
      {"no End", "Begin DIzez DIzez1\n   LogEnabled = -1\n", 1},
      {"a line without =", "Begin DIzez DIzez1\n   LogEnabled -1\nEnd\n", 2},
      {"a property outside a block", "LogEnabled = -1\n", 1},
      {"an unknown property", "Begin DIzez DIzez1\n   Bogus = 1\nEnd\n", 2},
      {"a text for a number", "Begin DIzez DIzez1\n   LogFormat = \"one\"\nEnd\n", 2},
      {"a number out of range", "Begin DIzez DIzez1\n   LogFormat = 7\nEnd\n", 2},
      {"an unknown class", "Begin Nothing Nothing1\nEnd\n", 1},
      {"words after a value", "Begin DIzez DIzez1\n   LogFormat = 1 2\nEnd\n", 2},
  };
  const std::string script = Write("ok.lua", "print('" + std::string(kScriptDone) + "')\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string form = Write("broken.frm", c.text);
    const ToolRun run = RunTool({"run", "--form", form, script}, dir.Root());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find(kScriptDone), std::string::npos) << "the script does not run";
    const std::string where = "broken.frm:" + std::to_string(c.line) + ":";
    EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
    std::printf("[ form     ] %s: %s", c.label, run.err.c_str());
  }
}

// A name of a megabyte, wherever a command quotes it in an error, is cut to
// its first 60 bytes and its length: the line stays short and says which.
// (A command-line argument can be at most 128 KB: those are 100,000 bytes.)
TEST_F(ToolInputTest, ErrorLinesQuoteALongNameShortened) {
  const std::string huge(1 << 20, 'N');
  const std::string shown = std::string(60, 'N') + "... (1048576 bytes)";
  const std::string argument(100000, 'N');
  const std::string argumentShown = std::string(60, 'N') + "... (100000 bytes)";
  Write("ok.frm", kForm);
  Write("long.frm", "Begin DIzez DIzez1\n   " + huge + " = 1\nEnd\n");
  Write("twice.frm", "Begin DIzez DIzez1\n   " + huge + " = 1\n   " + huge + " = 2\nEnd\n");
  Write("word.frm", "Begin DIzez DIzez1\n   Tag = " + huge + "\nEnd\n");
  Write("long.lua", "AddControl('DIzez')\nDIzez1[string.rep('N', 1 << 20)] = 1.5\n");
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string message;  // the error line
  } cases[] = {
      {"an unknown property in a form",
       {"run", "--form", "long.frm", "none.lua"},
       "dizez: long.frm:2: DIzez1 has no property " + shown},
      {"a property set twice in a form",
       {"run", "--form", "twice.frm", "none.lua"},
       "dizez: twice.frm:3: " + shown + " is set twice (first at line 2)"},
      {"a value that is no value in a form",
       {"run", "--form", "word.frm", "none.lua"},
       "dizez: word.frm:2: expected a quoted text, an integer, True or False, found " + shown},
      {"an unknown property in a script",
       {"run", "long.lua"},
       "dizez: long.lua:2: DIzez1." + shown + " takes integers, not 1.5"},
      {"an unknown control of a form",
       {"properties", "--form", "ok.frm", argument},
       "dizez: ok.frm: the form has no control named " + argumentShown},
      {"a table file of that name",
       {"table", "check", argument},
       "dizez: cannot read " + argumentShown + ": File name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun run = RunTool(c.args, dir.Root());
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.err, c.message + "\n");
  }
}

// Every value a user gives, wherever an error line quotes it, is cut as
// above and has its control bytes escaped: a line break in DIZEZ_FACE, an
// escape sequence on the command line or the bytes of a binary table source
// neither split the line nor reach the terminal. Before, these values were
// quoted whole and raw.
TEST_F(ToolInputTest, ErrorLinesQuoteEveryValueShortAndEscaped) {
  const std::string argument(100000, 'x');
  const std::string shown = std::string(60, 'x') + "... (100000 bytes)";
  const std::string faces = " (auto, window, terminal, scripted or none)";
  Write("binary.msg", "\x01\x02 5 hello\n7 \x1b[31m hi\n");
  Write("empty.log", "");
  Write("log.lua",
        "e = AddControl('DIzez') e.ErrorLogName = 'no/such\\ndir/' .. string.rep('y', 100) ..\n"
        "'.log' e.LogEnabled = true e.ErrorLevelOVD = 60 e.ErrorNumber = 1\n");
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    int exitCode;
    std::string message;  // the whole of standard error
  } cases[] = {
      {"a long DIZEZ_FACE", {"run", "none.lua"}, {{"DIZEZ_FACE", argument}}, 2,
       "dizez: DIZEZ_FACE: unknown face \"" + shown + "\"" + faces},
      {"a line break in DIZEZ_FACE", {"run", "none.lua"}, {{"DIZEZ_FACE", "none\n"}}, 2,
       "dizez: DIZEZ_FACE: unknown face \"none\\n\" (did you mean none?)" + faces},
      {"a long --face", {"run", "--face", argument, "none.lua"}, {}, 2,
       "dizez: --face: unknown face \"" + shown + "\"" + faces},
      {"a tab in --face", {"about", "--face", "a\tb"}, {}, 2,
       "dizez: --face: unknown face \"a\\tb\"" + faces},
      {"a long --answers item", {"run", "--answers", "ok," + argument, "none.lua"}, {}, 2,
       "dizez: --answers: item 2 \"" + shown +
           "\" is not an answer; use ok, cancel, abort, retry, ignore, yes, no or 1 to 7"},
      {"a long --format", {"log", "show", "--format", argument, "empty.log"}, {}, 2,
       "dizez: --format: " + shown + " is not table, csv or json"},
      {"a long --since", {"log", "show", "--since", argument, "empty.log"}, {}, 2,
       "dizez: --since: not a date or time: " + shown +
           " (give 1994-03-08, 1994-03-08T14:05 or 1994-03-08T14:05:09)"},
      {"a missing script of a long name", {"run", argument}, {}, 1,
       "dizez: cannot open " + shown + ": File name too long"},
      {"an escape sequence as an option", {"log", "show", "--x\x1b[31m", "empty.log"}, {}, 2,
       "dizez: log show: unknown option --x\\x1B[31m"},
      {"a binary table source", {"table", "compile", "binary.msg", "-o", "binary.tbl"}, {}, 1,
       "dizez: binary.msg:1: expected a message number, found \"\\x01\\x02\"\n"
       "dizez: binary.msg:2: expected a level, found \"\\x1B[31m\""},
      {"a log name with a line break in a warning", {"run", "--face", "none", "log.lua"}, {}, 0,
       "dizez: warning: cannot open no/such\\ndir/" + std::string(48, 'y') +
           "... (116 bytes) for writing: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun run = RunTool(c.args, dir.Root(), c.environment);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, c.message + "\n");
  }
}

}  // namespace
}  // namespace faults_test
