// `dizez run` end to end: the built tool runs small scripts against the real
// control module. Properties by name with their Lua types, the standard
// ones included; the host's access rules as Lua errors with file:line and
// exit 1, changing nothing; the script's arguments, its own errors and
// os.exit; forms and design mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

// Fixture for the scripts below. GoogleTest builds a new one for each test, so tests share no
// files, while several runs inside one test work in the same directory and see what earlier runs
// left there.
class RunScript : public ::testing::Test {
 protected:
  ToolRun Run(const std::string& script, const std::vector<std::string>& options = {},
              const std::vector<std::string>& args = {}) {
    WriteFile(dir_.Path("app.lua"), script);
    std::vector<std::string> command{"run"};
    command.insert(command.end(), options.begin(), options.end());
    // The script's name divides the command line: words before it are the tool's options, words
    // after it the script's arguments. The two insertions must keep to their sides of it.
    command.push_back("app.lua");
    command.insert(command.end(), args.begin(), args.end());
    return RunTool(command, dir_.Root());
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }

  TempDir dir_;
};

// Covers reading and writing in one script. The control AddControl returns is the same value as
// the global of its name. A boolean property also takes numbers, and there 0 means false, although
// Lua itself counts 0 as true. ErrorLine is set to both ends of the 32-bit range, and the log text
// carries bytes above 0x7F and a CR LF to show that texts come back byte for byte.
TEST_F(RunScript, PropertiesByNameWithTheirLuaTypes) {
  const ToolRun run = Run(R"(
local c = AddControl("DIzez", "Err")
print(c == Err, tostring(c))
print(c.Name, c.Index, c.Left, c.Top, c.Tag == "", c.Enabled)
c.Left, c.Top, c.Tag, c.Index = 120, -5, 'tag "x"', 3
print(c.Left, c.Top, c.Tag, c.Index)
print(math.type(c.ErrorNumber), math.type(c.ErrorLine), type(c.LogEnabled), type(c.ErrorLogName))
c.LogEnabled = true; print(c.LogEnabled)
c.LogEnabled = 0; print(c.LogEnabled)
c.LogEnabled = -1; print(c.LogEnabled)
c.LogFormat = 1; print(c.LogFormat)
c.ErrorLine = 2147483647; print(c.ErrorLine)
c.ErrorLine = -2147483648; print(c.ErrorLine)
c.ErrorNumber = 0; print(c.ErrorResult)
c.ErrorLogText = "bytes \xE9\xFF\r\n end"; print(c.ErrorLogText == "bytes \xE9\xFF\r\n end")
c["ErrorUserID"] = "JSMITH"; print(c["ErrorUserID"])
print(c.errorlogtext == c.ErrorLogText)
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "true\tErr (DIzez)\n"
            "Err\t0\t0\t0\ttrue\ttrue\n"
            "120\t-5\ttag \"x\"\t3\n"
            "integer\tinteger\tboolean\tstring\n"
            "true\nfalse\ntrue\n"
            "1\n2147483647\n-2147483648\n0\ntrue\nJSMITH\ntrue\n");
}

// LogEnabled is true and a log name is set, so a missing app.log shows that the disabled control
// stopped before logging; the result alone would not tell that.
TEST_F(RunScript, EnabledFalseStopsTheTriggerWithResultMinusOne) {
  const ToolRun run = Run(R"(
local c = AddControl("DIzez")
c.ErrorLogName = "app.log"; c.LogEnabled = true
c.Enabled = false
c.ErrorNumber = 7
print(c.ErrorResult, io.open("app.log") == nil)
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "-1\ttrue\n");
}

// The handler is defined as Errors_ErrorTrap before any control has that name, so it can be found
// only by the name the control has when the error is triggered. After the rename the old global is
// nil and the old name is free again: the second AddControl without a name gets DIzez1.
TEST_F(RunScript, ARenamedControlIsAGlobalByItsNewName) {
  const ToolRun run = Run(R"(
AddControl("DIzez")
function Errors_ErrorTrap(e) print("trap of Errors", e.ErrorNumber) e.ErrorAction = ActionCancel end
DIzez1.Name = "Errors"
print(DIzez1, Errors.Name)
Errors.ErrorNumber = 12
local again = AddControl("DIzez")
print(again.Name)
Errors.nAME = "Faults" -- property names take any case, Name too
print(Errors, Faults.Name)
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "nil\tErrors\ntrap of Errors\t12\nDIzez1\nnil\tFaults\n");
}

// The tool is given the relative name app.lua, so the expected full path shows that the name was
// resolved against the working directory.
TEST_F(RunScript, ErrorEXENameIsTheScriptsFullPath) {
  const ToolRun run = Run("local c = AddControl('DIzez')\nprint(c.ErrorEXEName)\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Path("app.lua") + "\n");
}

TEST_F(RunScript, AccessRulesAreLuaErrorsWithFileAndLine) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"print(c.ErrorMessage)", "DIzez1.ErrorMessage cannot be read at run time"},
      {"print(c['About...'])", "DIzez1.About... cannot be read at run time"},
      {"print(c.ErrorMessageVB)", "DIzez1.ErrorMessageVB cannot be read at run time"},
      {"c.ErrorResult = 5", "DIzez1.ErrorResult cannot be set at run time"},
      {"c.ErrorEXEName = 'x'", "DIzez1.ErrorEXEName cannot be set at run time"},
      {"c.NoSuch = 1", "DIzez1 has no property NoSuch"},
      {"print(c.NoSuch)", "DIzez1 has no property NoSuch"},
      {"c.ErrorNumbr = 1", "DIzez1 has no property ErrorNumbr (did you mean ErrorNumber?)"},
      {"print(c.errorlevl)", "DIzez1 has no property errorlevl (did you mean ErrorLevel?)"},
      {"c.ErrorNumber = '5'", "DIzez1.ErrorNumber takes an integer, not a string"},
      {"c.ErrorLogName = 5", "DIzez1.ErrorLogName takes a string, not an integer"},
      {"c.LogEnabled = 'yes'", "DIzez1.LogEnabled takes a boolean, not a string"},
      {"c.ErrorNumber = 40000", "DIzez1.ErrorNumber = 40000 is out of range -32768 to 32767"},
      {"c.LogFormat = 2", "DIzez1.LogFormat = 2 is out of range 0 to 1"},
      {"c.LogFormat = -1", "DIzez1.LogFormat = -1 is out of range 0 to 1"},
      {"c.ErrorLine = 1.5", "DIzez1.ErrorLine takes integers, not 1.5"},
      {"c.Tag = {}", "DIzez1.Tag cannot take a table value"},
      {"c.ErrorLogText = nil", "DIzez1.ErrorLogText cannot take a nil value"},
      {"c.ErrorLogText = 'a\\0b'", "DIzez1.ErrorLogText takes a text without zero bytes"},
      {"c.Name = ''", "DIzez1.Name cannot be empty"},
      {"AddControl('Nope')", "Form1: no control class Nope is registered"},
      {"AddControl('DIzez', 'dizez1')", "Form1 already has a control named dizez1"},
  };
  for (const Case& c : cases) {
    const ToolRun run =
        Run(std::string("local c = AddControl('DIzez')\n") + c.line + "\nprint('not reached')\n");
    EXPECT_EQ(run.exitCode, 1) << c.line;
    EXPECT_EQ(run.err, std::string("dizez: app.lua:2: ") + c.error + "\n") << c.line;
    EXPECT_EQ(run.out, "") << c.line;
  }
}

TEST_F(RunScript, ARefusedSetChangesNothing) {
  // pcall keeps the script alive after each refusal, so the last print can read the values back.
  // In Lua 2^40 is a float with a whole value; it passes as an integer and is then refused by
  // range, as 1099511627776, unlike 1.5, which is refused for not being whole.
  const ToolRun run = Run(R"(
local c = AddControl("DIzez")
c.ErrorLogText = "kept"; c.LogFormat = 1; c.ErrorLine = 9
print(pcall(function() c.ErrorLogText = 5 end))
print(pcall(function() c.LogFormat = 7 end))
print(pcall(function() c.ErrorLine = 2^40 end))
print(c.ErrorLogText, c.LogFormat, c.ErrorLine)
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "false\tapp.lua:4: DIzez1.ErrorLogText takes a string, not an integer\n"
            "false\tapp.lua:5: DIzez1.LogFormat = 7 is out of range 0 to 1\n"
            "false\tapp.lua:6: DIzez1.ErrorLine = 1099511627776 is out of range -2147483648 to "
            "2147483647\n"
            "kept\t1\t9\n");
}

// Texts of any length, one after another, and a text set by a handler in
// the middle of a set: each property holds exactly the text given last.
TEST_F(RunScript, EachSetTextIsHeldWholeWhateverCameBefore) {
  // The lengths fall sharply at first, 5000 to 1 to 0, so a leftover tail of the longer text would
  // show, and then sit around 256 and 4096. Tag gets one byte more than ErrorUserID, so the two
  // properties take different lengths in every round, for example 4097 and 4096. The refused text
  // with a zero byte must leave the last good pair, "g!" and "G".
  const ToolRun run = Run(R"(
local c = AddControl("DIzez")
c.ErrorLogName = "app.log"; c.LogEnabled = true; c.LogFormat = 1
local texts = {string.rep("a", 5000), "b", "", string.rep("c", 4096), string.rep("d", 4097),
               string.rep("e", 255), string.rep("f", 256), "g"}
for i, text in ipairs(texts) do
  c.Tag = text .. "!"
  c.ErrorUserID = text:upper()
  print(i, c.Tag == text .. "!", c.ErrorUserID == text:upper())
end
print(pcall(function() c.Tag = "x\0y" end))
print(c.Tag, c.ErrorUserID)
function DIzez1_ErrorLogSet() c.ErrorUserID = "FROM HANDLER" end
c.ErrorLogText = "outer"; c.LogOnly = true
print(c.ErrorUserID)
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\ttrue\ttrue\n2\ttrue\ttrue\n3\ttrue\ttrue\n4\ttrue\ttrue\n"
            "5\ttrue\ttrue\n6\ttrue\ttrue\n7\ttrue\ttrue\n8\ttrue\ttrue\n"
            "false\tapp.lua:11: DIzez1.Tag takes a text without zero bytes\n"
            "g!\tG\n"
            "FROM HANDLER\n");
  // The comma-delimited format puts texts in quotes, so searching with the quotes matches a whole
  // field. Both texts must be there: the one the handler set and the one set outside it.
  const std::string log = ReadFile(Path("app.log"));
  EXPECT_NE(log.find("\"FROM HANDLER\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"outer\""), std::string::npos) << log;
}

// A control knows the names it was last set by: each name, in any case or
// made afresh, still reaches its own property, on each control, with more
// names in turn than it keeps and after a rename.
TEST_F(RunScript, NamesSetAgainReachTheirOwnProperty) {
  // Ten names go to two controls in three spellings: as written, in lower case, and joined again
  // from two pieces. The collection between writing and reading lets Lua free name strings no
  // longer in use, so a later string may stand at an old one's address. Each value carries
  // control, round and index: "b31" is what B's Tag, the first name, holds after round 3. Any
  // value found under the wrong name or control raises bad above 0.
  const ToolRun run = Run(R"(
local a, b = AddControl("DIzez", "A"), AddControl("DIzez", "B")
local names = {"Tag", "ErrorLogText", "ErrorModule", "ErrorProcedure", "ErrorTableName",
               "ErrorUserID", "UserLogField1", "UserLogTitle2", "UserLogField3", "ErrorBoxTitle"}
local bad = 0
for round = 1, 3 do
  for i, name in ipairs(names) do
    local spelt = round == 2 and name:lower() or round == 3 and (name:sub(1, 3) .. name:sub(4)) or name
    a[spelt] = "a" .. round .. i
    b[spelt] = "b" .. round .. i
  end
  collectgarbage()
  for i, name in ipairs(names) do
    if a[name] ~= "a" .. round .. i or b[name] ~= "b" .. round .. i then bad = bad + 1 end
  end
end
a.ErrorLine = 5; a.LogFormat = 1; b.ErrorLine = 6
a.Name = "C"; C.ErrorLine = 7; C.Tag = "renamed"
print(bad, C.ErrorLine, b.ErrorLine, C.LogFormat, b.LogFormat, C.Tag, b.Tag)
print(pcall(function() C.Colour = 1 end))
print(pcall(function() C.Colour = {} end))
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The last two lines fix the order of the checks: for an unknown property, a table value is
  // refused for its type before the name is looked up, while an integer gets as far as the missing
  // name.
  EXPECT_EQ(run.out,
            "0\t7\t6\t1\t0\trenamed\tb31\n"
            "false\tapp.lua:20: C has no property Colour\n"
            "false\tapp.lua:21: C.Colour cannot take a table value\n");
}

// The control type's functions refuse what is not a control.
TEST_F(RunScript, AControlsFunctionsRefuseAnythingElse) {
  // Taking the functions from the metatable gets round the usual dispatch, so they receive values
  // that are not controls. io.stdout matters most: it is a full userdata too, and only a check of
  // its type tells it from a control. Three values through two functions give the six expected
  // lines.
  const ToolRun run = Run(R"(
local mt = getmetatable(AddControl("DIzez"))
for _, other in ipairs({io.stdout, {}, 5}) do
  print(pcall(mt.__newindex, other, "Tag", "x"))
  print(pcall(mt.__index, other, "Tag"))
end
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string refused = "false\tbad argument #1 to '?' (dizez.Control expected, got ";
  EXPECT_EQ(run.out, refused + "FILE*)\n" + refused + "FILE*)\n" + refused + "table)\n" + refused +
                         "table)\n" + refused + "number)\n" + refused + "number)\n");
}

// The words after the script are the script's, whether the command line
// has options before it (read by the parser) or none (taken as they stand).
TEST_F(RunScript, EveryWordAfterTheScriptIsTheScripts) {
  struct Case {
    std::vector<std::string> options, args;
  };
  // The words after the script look like the tool's own options on purpose, "--help" and "--"
  // among them, and must arrive unread. A "--" before the script belongs to the tool and is not
  // passed on. An empty word counts as an argument and must not be dropped.
  const Case cases[] = {
      {{}, {}},
      {{}, {"a", "b"}},
      {{}, {"--", "x"}},
      {{}, {"--help", "-q", "--face", "none"}},
      {{}, {""}},
      {{"--quiet"}, {"--", "x"}},
      {{"--"}, {"-q", "x"}},
      {{"--face", "none", "-q"}, {"--help"}},
  };
  for (const Case& c : cases) {
    std::string expected = "app.lua";
    // Builds what the script prints from arg[0] onward: for the arguments "--" and "x" it is
    // "app.lua|--|x", and for one empty argument "app.lua|".
    for (const std::string& arg : c.args) expected += "|" + arg;
    SCOPED_TRACE(expected);
    const ToolRun run = Run(
        "local t = {} for i = 0, #arg do t[#t + 1] = arg[i] end print(table.concat(t, '|'))\n",
        c.options, c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected + "\n");
  }
}

TEST_F(RunScript, TheScriptsArgumentsAndItsOwnErrors) {
  ToolRun run = Run("print(arg[0], #arg, arg[1], arg[2], ...)\n", {}, {"one", "--two"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "app.lua\t2\tone\t--two\tone\t--two\n");

  run = Run("print('start')\nlocal x = = 1\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of Lua's message open.
  EXPECT_EQ(run.err.rfind("dizez: app.lua:2: unexpected symbol near '='", 0), 0u) << run.err;

  run = Run("\n\nerror('stopped here')\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "dizez: app.lua:3: stopped here\n");

  // An error value that is not a string carries no position, so the message has the script's name
  // but no line number.
  run = Run("error({})\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "dizez: app.lua: (error object is a table value)\n");

  // The text printed before os.exit must still reach the output, and leaving this way, even with a
  // code other than 0, is not reported as an error.
  run = Run("print('bye') os.exit(3) print('not reached')\n");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "bye\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Run("os.exit(false)").exitCode, 1);
  EXPECT_EQ(Run("os.exit()").exitCode, 0);
}

// A Lua C module links no Lua library of its own: it runs in the script's
// Lua, the one the tool carries or links, which exports Lua's functions.
TEST_F(RunScript, ALuaCModuleRunsInTheScriptsLua) {
  const std::string module = DIZEZ_LUA_C_MODULE;
  // The module's directory goes in as the script's first argument, where it becomes the search
  // path for require. The number 3 is joined as text, giving "ab3", and a bad argument raised
  // inside the module comes back as an ordinary Lua error that pcall catches.
  const ToolRun run =
      Run("package.cpath = arg[1] .. '/?.so'\n"
          "local m = require('lua_c_module')\n"
          "print(m.twice(21), m.joined('a', 'b', 3))\n"
          "print(pcall(m.twice, 'x'))\n",
          {}, {module.substr(0, module.rfind('/'))});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "42\tab3\n"
            "false\tbad argument #1 to 'lua_c_module.twice' (number expected, got string)\n");
}

TEST_F(RunScript, TheScriptCanComeFromStandardInput) {
  // Calls RunTool directly because the script comes through standard input and no app.lua is
  // wanted. With no file to name, arg[0] and ErrorEXEName are both "-", while error positions say
  // stdin.
  const ToolRun run = RunTool({"run", "-", "one"}, Path(""), {},
                              "local c = AddControl('DIzez')\nprint(arg[0], ..., c.ErrorEXEName)\n"
                              "error('from stdin')\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "-\tone\t-\n");
  EXPECT_EQ(run.err, "dizez: stdin:3: from stdin\n");
}

TEST_F(RunScript, AMissingScriptIsAOneLineFailure) {
  const ToolRun run = RunTool({"run", "missing.lua"}, Path(""));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "dizez: cannot open missing.lua: No such file or directory\n");
}

TEST_F(RunScript, AFormPlacesItsControlsFirst) {
  // Exercises the form's syntax: blanks around the equals sign, -1 for true, and a doubled quote
  // inside a text standing for one quote. The second block sets nothing and must still place a
  // control.
  WriteFile(Path("app.frm"),
            "Begin DIzez Orders\n"
            "   ErrorLogName  =   \"orders.log\"\n"
            "   LogEnabled    =   -1\n"
            "   LogFormat     =   1\n"
            "   Tag           =   \"from \"\"the\"\" form\"\n"
            "End\n"
            "Begin DIzez Second\n"
            "End\n");
  const ToolRun run = Run(
      "print(Orders.ErrorLogName, Orders.LogEnabled, Orders.LogFormat, Orders.Tag)\n"
      "print(Second.Name, Orders.ErrorEXEName == Second.ErrorEXEName, #Orders.ErrorEXEName > 0)\n",
      {"--form", "app.frm"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "orders.log\ttrue\t1\tfrom \"the\" form\nSecond\ttrue\ttrue\n");
}

TEST_F(RunScript, FormErrorsNameTheFileAndLine) {
  struct Case {
    const char* form;
    const char* error;
  };
  const Case cases[] = {
      {"Begin DIzez A\n  LogFormat = 5\nEnd\n",
       "app.frm:2: A.LogFormat = 5 is out of range 0 to 1"},
      {"Begin DIzez A\n  Nope = 5\nEnd\n", "app.frm:2: A has no property Nope"},
      {"Begin DIzez A\n  ErrorLogName = 5\nEnd\n",
       "app.frm:2: A.ErrorLogName takes a string, not an integer"},
      {"\nBegin Other A\nEnd\n", "app.frm:2: Form1: no control class Other is registered"},
      {"Begin DIzez A\nEnd\nBegin DIzez a\nEnd\n",
       "app.frm:3: Form1 already has a control named a"},
      {"Begin DIzez A\n", "app.frm:1: the block of A has no End"},
  };
  for (const Case& c : cases) {
    WriteFile(Path("app.frm"), c.form);
    const ToolRun run = Run("print('not reached')\n", {"--form", "app.frm"});
    EXPECT_EQ(run.exitCode, 1) << c.form;
    EXPECT_EQ(run.err, "dizez: " + std::string(c.error) + "\n") << c.form;
    // The form is read before the script starts, so a bad form leaves the script's print unrun.
    EXPECT_EQ(run.out, "");
  }
  const ToolRun missing = Run("print('not reached')\n", {"--form", "none.frm"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "dizez: cannot read none.frm: No such file or directory\n");
}

TEST_F(RunScript, DesignModeAppliesTheDesignTimeRules) {
  // Turns the run-time rules around: "About..." can be read here, while setting ErrorNumber and
  // reading ErrorResult, both allowed at run time, are refused.
  const ToolRun run = Run(R"(
local c = AddControl("DIzez")
print(c["About..."])
c.ErrorLogName = "design.log"
print(c.ErrorLogName)
print(pcall(function() c.ErrorNumber = 5 end))
print(pcall(function() return c.ErrorResult end))
)",
                          {"--design"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "Click on '...' for About Box.\n"
            "design.log\n"
            "false\tapp.lua:6: DIzez1.ErrorNumber cannot be set at design time\n"
            "false\tapp.lua:7: DIzez1.ErrorResult cannot be read at design time\n");
}

// Each placed control holds some twenty host strings: a script fills the
// host's table by placing controls until the next cannot be placed.
TEST_F(RunScript, AtTheStringLimitPlacingAndSettingFailWithAnErrorNotAnEmptyText) {
  const std::string limit =
      "a host string could not be made: all 131072 host strings are in use (the host's limit)";
  // Fills the table and keeps every control in placed for the checks that follow. The printed
  // failure has no app.lua:LINE in front, since pcall calls AddControl itself with no Lua line in
  // between. The count above 6000 shows that the loop ended near the limit and not on some early
  // failure.
  const std::string fill = R"(
local placed = {}
while true do
  local ok, c = pcall(AddControl, "DIzez")
  if not ok then print(c) break end
  placed[#placed + 1] = c
end
print(#placed > 6000)
)";
  struct Case {
    const char* mode;
    std::vector<std::string> options;
    std::string script;
    std::string out;
  };
  const Case cases[] = {
      // Every control placed holds its texts: none was left empty.
      {"run",
       {},
       fill + R"(
local wrong = 0
for _, c in ipairs(placed) do
  if c.UserLogTitle5 ~= "User Log Field:" then wrong = wrong + 1 end
end
print(wrong)
)",
       "Form1: DIzez6554 cannot be placed: " + limit + "\ntrue\n0\n"},
      // At design time a text first set makes a string of its own: the set
      // that finds none left fails and the text stays as it was.
      {"design",
       {"--design"},
       fill + R"(
for _, c in ipairs(placed) do
  local ok, e = pcall(function() c.ErrorLogName = "x.log" end)
  if not ok then print(e, c.ErrorLogName == "") break end
end
)",
       "Form1: DIzez8193 cannot be placed: " + limit +
           "\ntrue\napp.lua:11: DIzez1.ErrorLogName: " + limit + "\ttrue\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ToolRun run = Run(c.script, c.options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// DIZEZ_DURABLE_LOGS asks `dizez run` for durable logs: each entry is
// synced to the disk before the log is let go. Unset, empty or "0", none
// is. (A preloaded counter sees every fsync the tool makes: one an entry,
// and one for the directory of the log the first entry starts.)
TEST_F(RunScript, DurableLogsAreAskedForThroughTheEnvironment) {
#ifdef DIZEZ_NO_PRELOAD
  GTEST_SKIP() << "no preloaded counter under the sanitizers";
#else
  // Written here and run through RunTool because Run takes no environment. The handler chooses
  // ActionLogOnly for each error, and the third entry goes to the same log in the other format, so
  // both formats are counted.
  WriteFile(Path("app.lua"), R"(
local c = AddControl("DIzez")
c.ErrorLogName = "app.log"; c.LogEnabled = true
function DIzez1_ErrorTrap(e) e.ErrorAction = ActionLogOnly end
c.ErrorNumber = 7
c.ErrorNumber = 8
c.LogFormat = 1
c.ErrorNumber = 9
)");
  struct Case {
    const char* value;  // null: unset
    // With syncing on, three entries and one directory make 4.
    size_t syncs;       // three entries, the first of them starting the log
  };
  for (const Case& c :
       {Case{nullptr, 0}, Case{"", 0}, Case{"0", 0}, Case{"1", 4}, Case{"yes", 4}}) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
    const std::string counted = Path("fsyncs");
    // Emptied for each case, or the count would include the syncs of the cases before.
    WriteFile(counted, "");
    // Without the log's removal only the first case would start it, and a durable run would then
    // count 3, with no sync of the directory.
    std::remove(Path("app.log").c_str());
    std::map<std::string, std::string> environment{{"LD_PRELOAD", DIZEZ_FSYNC_COUNTER},
                                                   {"DIZEZ_TEST_FSYNC_LOG", counted}};
    if (c.value != nullptr) environment["DIZEZ_DURABLE_LOGS"] = c.value;
    const ToolRun run = RunTool({"run", "app.lua"}, dir_.Root(), environment);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The counter's file grows by one byte for each fsync, so its size is the count.
    EXPECT_EQ(ReadFile(counted).size(), c.syncs);
    // Shows that the entries were written in the cases expecting 0 too, so that no syncs cannot
    // simply mean no logging.
    EXPECT_TRUE(FileExists(Path("app.log")));
  }
#endif
}

}  // namespace

namespace {

// Under a file-size limit (`ulimit -f`) a log entry that would pass it is
// refused like any refused write: the run warns, goes on and ends as usual,
// and the log holds whole entries only. Before, SIGXFSZ ended the run in
// the middle of an entry (exit 153), a torn entry left behind and the rest
// of the script lost. Both formats: one entry each of the same size, so the
// log is a whole number of them.
TEST_F(RunScript, AFileSizeLimitRefusesEntriesAndTheRunGoesOn) {
  constexpr int kEntries = 40;
  constexpr size_t kLimitBlocks = 16;  // `ulimit -f` counts 512-byte blocks
  constexpr size_t kLimit = kLimitBlocks * 512;
  for (const int format : {0, 1}) {
    SCOPED_TRACE(format == 0 ? "text" : "comma");
    WriteFile(Path("app.lua"), "local c = AddControl(\"DIzez\")\n"
                               "c.ErrorLogName = \"app.log\"; c.LogEnabled = true\n"
                               "c.LogFormat = " + std::to_string(format) + "\n"
                               "for i = 1, tonumber(arg[1]) do\n"
                               "  c.ErrorUserID = \"JSMITH\"; c.ErrorLevelOVD = 60; c.ErrorNumber = 1\n"
                               "end\n"
                               "print(\"done\")\n");
    std::remove(Path("app.log").c_str());
    ToolRun one = RunTool({"run", "app.lua", "1"}, dir_.Root());
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const size_t entry = ReadFile(Path("app.log")).size();
    std::remove(Path("app.log").c_str());
    const ToolRun run = RunToolAt(
        "/bin/sh",
        {"-c", "ulimit -f " + std::to_string(kLimitBlocks) + " && exec \"$0\" \"$@\"", DIZEZ_TOOL,
         "run", "app.lua", std::to_string(kEntries)},
        dir_.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "done\n");
    EXPECT_NE(run.err.find("app.log: File too large"), std::string::npos) << run.err;
    const size_t log = ReadFile(Path("app.log")).size();
    // The first entry has no separator before it; every later comma
    // record has its CR LF.
    const size_t separator = format == 1 ? 2 : 0;
    ASSERT_GT(log, 0u);
    EXPECT_LE(log, kLimit);
    EXPECT_EQ((log - entry) % (entry + separator), 0u) << "whole entries only: " << log;
    EXPECT_LT(log, entry * kEntries);
  }
}

}  // namespace
