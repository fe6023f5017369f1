// Events and message boxes in `dizez run`: handlers by global name, their
// by-reference writes, a failing handler that stops the script only after
// the pass, and scripted answers, including one the box does not offer.
#include <gtest/gtest.h>

#include <string>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

// Every script starts with a control that logs to app.log and has no table.
constexpr char kPrologue[] =
    "local c = AddControl('DIzez')\n"
    "c.ErrorLogName = 'app.log'; c.LogEnabled = true; c.ErrorBoxTitle = 'Test'\n";

class Events : public ::testing::Test {
 protected:
  ToolRun Run(const std::string& body, const std::vector<std::string>& options = {}) {
    WriteFile(dir_.Path("app.lua"), kPrologue + body);
    std::vector<std::string> command{"run"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("app.lua");
    return RunTool(command, dir_.Root());
  }
  std::string Log() const {
    return FileExists(dir_.Path("app.log")) ? ReadFile(dir_.Path("app.log")) : "(no log)";
  }
  size_t Entries() const {
    const std::string log = Log();
    size_t count = 0;
    for (size_t at = log.find("Date/Time: "); at != std::string::npos;
         at = log.find("Date/Time: ", at + 1)) {
      ++count;
    }
    return count;
  }

  TempDir dir_;
};

TEST_F(Events, HandlersSeeTheParametersInOrder) {
  const ToolRun run = Run(R"(
function DIzez1_ErrorLogSet(e) print("ErrorLogSet") end
function DIzez1_ErrorTrap(e)
  print("ErrorTrap", e.ErrorNumber, e.ErrorLevel, e.ErrorAction, math.type(e.errorlevel))
  print(e.ErrorMessage)
end
c.ErrorMessageVB = "Disk full"
c.ErrorNumber = 7
print("result", c.ErrorResult)
)",
                          {"--answers", "ok"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "ErrorLogSet\nErrorTrap\t7\t40\t1\tinteger\nDisk full\nresult\t50\n");
}

// The handler is looked up by the control's name at each event: after a
// rename, even one by the handler itself in the middle of a pass, the
// functions of the new name handle the events.
TEST_F(Events, HandlersFollowARename) {
  const ToolRun run = Run(R"(
function DIzez1_ErrorLogSet(e) print("DIzez1 ErrorLogSet") end
function DIzez1_ErrorTrap(e) print("DIzez1 ErrorTrap") c.Name = "Renamed" end
function Renamed_ErrorLogSet(e) print("Renamed ErrorLogSet") end
function Renamed_ErrorTrap(e) print("Renamed ErrorTrap") e.ErrorAction = ActionCancel end
c.ErrorLevelOVD = 75
c.ErrorNumber = 7
c.ErrorLevelOVD = 75
c.ErrorNumber = 8
c.Name = "DIzez1"
c.ErrorLevelOVD = 75
c.ErrorNumber = 9
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "DIzez1 ErrorLogSet\nDIzez1 ErrorTrap\nRenamed ErrorLogSet\nRenamed ErrorTrap\n"
            "DIzez1 ErrorLogSet\nDIzez1 ErrorTrap\n");
}

TEST_F(Events, ByReferenceWritesSteerThePass) {
  struct Case {
    const char* handler;
    const char* expected;  // ErrorResult, ErrorBoxResponse, entries in the log
    size_t entries;
  };
  const Case cases[] = {
      {"e.ErrorLevel = 75", "75\t0", 1},            // an explicit result, no box
      {"e.ErrorLevel = 5", "11\t1", 1},             // the box of level 40, coded for 5
      {"e.ErrorAction = ActionCancel", "0\t0", 0},  // nothing at all
      {"e.ErrorAction = ActionNoLog", "50\t1", 0},  // box and result, no log entry
      {"e.ErrorAction = ActionLogOnly", "0\t0", 1},
      {"e.ErrorNumber = 99 e.ErrorMessage = 'changed'", "50\t1", 1},
  };
  for (const Case& c : cases) {
    std::remove(dir_.Path("app.log").c_str());
    const ToolRun run = Run(std::string("function DIzez1_ErrorTrap(e) ") + c.handler +
                                " end\nc.ErrorNumber = 7\n"
                                "print(c.ErrorResult .. '\\t' .. c.ErrorBoxResponse)\n",
                            {"--answers", "ok"});
    EXPECT_EQ(run.exitCode, 0) << c.handler << "\n" << run.err;
    EXPECT_EQ(run.out, std::string(c.expected) + "\n") << c.handler;
    EXPECT_EQ(Entries(), c.entries) << c.handler;
  }
  // The pass reads the number before the handler; the log keeps ErrorNumber.
  EXPECT_NE(Log().find("Message Number: 7 "), std::string::npos);
}

TEST_F(Events, AHandlerDefinedByAnEarlierHandlerRunsInTheSamePass) {
  const ToolRun run = Run(R"(
function DIzez1_ErrorLogSet()
  function DIzez1_ErrorTrap(e) print("trap", e.ErrorNumber) e.ErrorAction = ActionCancel end
end
c.ErrorNumber = 7
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "trap\t7\n");
}

TEST_F(Events, HandlersAreTheFunctionsDefinedWhenTheEventFires) {
  WriteFile(dir_.Path("app.frm"), "Begin DIzez Orders\nEnd\n");
  const ToolRun run = Run(R"(
function DIzez1_ErrorTrap(e) print("first", e.ErrorNumber) e.ErrorAction = ActionCancel end
c.ErrorNumber = 1
DIzez1_ErrorTrap = function(e) print("second", e.ErrorNumber) e.ErrorAction = ActionCancel end
c.ErrorNumber = 2
DIzez1_ErrorTrap = nil
c.ErrorNumber = 3
print("no handler", c.ErrorResult)
function Orders_ErrorTrap(e) print("form", e.ErrorNumber) e.ErrorAction = ActionCancel end
Orders.ErrorNumber = 4
local later = AddControl('DIzez', 'Later')
function Later_ErrorTrap(e) print("later", e.ErrorNumber) e.ErrorAction = ActionCancel end
later.ErrorNumber = 5
)",
                          {"--answers", "ok", "--form", "app.frm"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "first\t1\nsecond\t2\nno handler\t50\nform\t4\nlater\t5\n");
}

TEST_F(Events, EventsWithoutAFunctionLeaveAStrictGlobalTableAlone) {
  // A common strict mode: reading an undefined global is an error.
  const ToolRun run = Run(R"(
setmetatable(_G, {__index = function(_, name) error("undefined global " .. name, 2) end})
c.ErrorNumber = 7
print(c.ErrorResult)
)",
                          {"--answers", "ok"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "50\n");
}

TEST_F(Events, AHandlerMayStartANestedPass) {
  const ToolRun run = Run(R"(
local depth = 0
function DIzez1_ErrorTrap(e)
  depth = depth + 1
  print("trap", e.ErrorNumber, depth)
  if e.ErrorNumber == 1 then c.ErrorNumber = 2 end
  depth = depth - 1
end
c.ErrorNumber = 1
print(c.ErrorResult)
)",
                          {"--answers", "ok,ok"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "trap\t1\t1\ntrap\t2\t2\n50\n");
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(Events, AFailingHandlerStopsTheScriptAfterThePass) {
  const ToolRun run = Run(R"(
function DIzez1_ErrorTrap(e)
  e.ErrorLevel = 0
  error("handler gave up")
end
c.ErrorNumber = 7
print("not reached")
)");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "dizez: app.lua:6: handler gave up\n");
  // The pass ran to its end with the level the handler left: no box, logged
  // as a log-only entry with the level marked as overridden.
  EXPECT_EQ(Entries(), 1u);
  EXPECT_NE(Log().find("Message Level: 40 "), std::string::npos);
  EXPECT_NE(Log().find("(**Message Level has been Overridden**)"), std::string::npos);
  EXPECT_NE(Log().find("This is an Application Log Message only."), std::string::npos);
}

TEST_F(Events, AFailingHandlerCanBeCaughtAroundTheSet) {
  const ToolRun run = Run(R"(
function DIzez1_ErrorLogSet() local t = nil; return t.x end
print(pcall(function() c.LogOnly = true end))
print("goes on", c.ErrorResult)
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "false\tapp.lua:4: attempt to index a nil value (local 't')\n"
            "goes on\t0\n");
  EXPECT_EQ(Entries(), 1u);  // the log-only pass still wrote its entry
}

TEST_F(Events, BadUseOfTheParametersIsTheHandlersError) {
  struct Case {
    const char* handler;
    const char* error;
  };
  const Case cases[] = {
      {"print(e.NoSuch)", "ErrorTrap has no parameter NoSuch"},
      {"e.NoSuch = 1", "ErrorTrap has no parameter NoSuch"},
      {"e.ErrorLevel = 40000", "ErrorTrap.ErrorLevel = 40000 is out of range -32768 to 32767"},
      {"e.ErrorLevel = 'high'", "ErrorTrap.ErrorLevel takes an integer"},
      {"e.ErrorMessage = 5", "ErrorTrap.ErrorMessage takes a string"},
      {"kept = e", nullptr},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(std::string("function DIzez1_ErrorTrap(e)\n") + c.handler +
                            "\nend\nc.ErrorNumber = 7\nprint(kept.ErrorLevel)\n");
    EXPECT_EQ(run.exitCode, 1) << c.handler;
    const std::string expected =
        c.error != nullptr
            ? std::string("app.lua:4: ") + c.error + "\n"
            : "app.lua:7: the arguments of an event can be used only while its handler runs\n";
    // The box of the pass comes first on standard error; the error ends it.
    ASSERT_GE(run.err.size(), expected.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - expected.size()), expected) << c.handler;
  }
}

TEST_F(Events, ScriptedAnswersInTheOrderOfTheBoxes) {
  const ToolRun run = Run(R"(
c.ErrorLevelOVD = 30; c.ErrorNumber = 1; print(c.ErrorResult)
c.ErrorLevelOVD = 30; c.ErrorNumber = 2; print(c.ErrorResult)
c.ErrorLevelOVD = 12; c.ErrorNumber = 3; print(c.ErrorResult)
c.ErrorLevelOVD = 5; c.ErrorNumber = 4; print(c.ErrorResult)
c.ErrorLevelOVD = 5; c.ErrorNumber = 5; print(c.ErrorResult, c.ErrorBoxResponse)
)",
                          {"--answers", "Retry,3,no,OK"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The last box finds no answer left and cannot be shown: answer 0.
  EXPECT_EQ(run.out, "24\n23\n17\n11\n10\t0\n");
  EXPECT_NE(run.err.find("message box \"Test\"\n  icon: exclamation\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("  buttons: Abort, Retry, Ignore (default Ignore)\n  answer: Retry\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("  answer: 0 (none), after the listed answers\n"), std::string::npos)
      << run.err;
  // Without a list no box is told that the list is used up.
  const ToolRun unlisted = Run("c.ErrorLevelOVD = 30; c.ErrorNumber = 1\n", {});
  EXPECT_EQ(unlisted.exitCode, 0) << unlisted.err;
  EXPECT_NE(unlisted.err.find("  answer: 0 (none)\n"), std::string::npos) << unlisted.err;
}

TEST_F(Events, AnAnswerTheBoxDoesNotOfferStopsTheScriptAfterTheSet) {
  const ToolRun run = Run(R"(
c.ErrorNumber = 7
print("not reached")
)",
                          {"--answers", "yes"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("app.lua:4: scripted answer \"yes\" is not offered by the box; its "
                         "buttons are OK\n"),
            std::string::npos)
      << run.err;
  // The box answered as one that cannot be shown, and the pass logged it.
  EXPECT_EQ(Entries(), 1u);

  const ToolRun caught = Run(R"(
print(pcall(function() c.ErrorNumber = 7 end))
print(c.ErrorResult, c.ErrorBoxResponse)
)",
                             {"--answers", "retry"});
  EXPECT_EQ(caught.exitCode, 0) << caught.err;
  EXPECT_EQ(caught.out,
            "false\tapp.lua:4: scripted answer \"retry\" is not offered by the box; its buttons "
            "are OK\n"
            "20\t0\n");
}

}  // namespace
