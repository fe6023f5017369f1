// The control's reference (docs/dizez-control.7.md) against the tool: the
// property table's Saved column against what a saved form holds, and the
// names the reference says are taken in any case.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/reference_doc.h"
#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

TEST(Reference, TheSavedColumnIsWhatASavedFormHolds) {
  TempDir dir;
  const ToolRun run = RunTool({"properties", "--save", "saved.frm"}, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream form(ReadFile(dir.Path("saved.frm")));
  std::string beginLine;
  std::getline(form, beginLine);
  std::set<std::string> held;
  for (std::string line; std::getline(form, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) held.insert(dizez_test::TrimBlanks(line.substr(0, equals)));
  }
  const auto rows = dizez_test::ReferenceTable(DIZEZ_CONTROL_REFERENCE, "PROPERTIES");
  ASSERT_FALSE(rows.empty());
  std::set<std::string> described;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u) << row[0];
    for (const std::string& name : dizez_test::PropertiesOfRow(row[0])) {
      SCOPED_TRACE(name);
      described.insert(name);
      if (row[5] == "Begin") {
        EXPECT_EQ(beginLine, "Begin DIzez DIzez1");
        EXPECT_EQ(held.count(name), 0u);
      } else {
        EXPECT_EQ(held.count(name), row[5] == "yes" ? 1u : 0u) << row[5];
      }
    }
  }
  for (const std::string& name : held) EXPECT_EQ(described.count(name), 1u) << name;
}

// Class, property and event parameter names in a form, a script and --set;
// the handler's function name is Lua's own, exact.
TEST(Reference, HostNamesAreTakenInAnyCase) {
  TempDir dir;
  WriteFile(dir.Path("any.frm"),
            "begin dizez Err\n   errorlogname = \"any.log\"\n   LOGENABLED = -1\nend\n");
  WriteFile(
      dir.Path("any.lua"),
      "function Err_ErrorTrap(e) print(e.errornumber, e.ERRORLEVEL) end\n"
      "Err.errorlevelovd = 25\nErr.ERRORNUMBER = 7\nprint(Err.errorresult, Err.ErrorLogName)\n");
  const ToolRun run =
      RunTool({"run", "--form", "any.frm", "--answers", "retry", "any.lua"}, dir.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "7\t25\n14\tany.log\n");
  EXPECT_TRUE(FileExists(dir.Path("any.log")));

  const ToolRun set = RunTool({"properties", "--set", "logformat=1"}, dir.Root());
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("1 - Comma Delimited"), std::string::npos) << set.out;
}

// The action values a handler of ErrorTrap leaves, as the script's globals.
TEST(Reference, TheActionsAreTheScriptsGlobals) {
  TempDir dir;
  std::string script;
  std::string expected;
  for (const auto& row : dizez_test::ReferenceTable(DIZEZ_CONTROL_REFERENCE, "ACTIONS")) {
    script += "print(" + row[1] + ")\n";
    expected += row[0] + "\n";
  }
  ASSERT_FALSE(script.empty());
  WriteFile(dir.Path("actions.lua"), script);
  const ToolRun run = RunTool({"run", "actions.lua"}, dir.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, expected);
}

}  // namespace
