// The worked examples of both logs, byte for byte, from a script run by the
// tool under a fixed clock (libfaketime, TZ=UTC): a level-30 error answered
// Retry with one user log field, first into the text log, then into a
// comma-delimited log that already holds a record.
#include <gtest/gtest.h>

#include <string>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

constexpr size_t kContentWidth = 78;
constexpr char kLineEnd[] = "\r\n";

// A fixed line of the text log: 78 bytes of content and CR LF.
std::string Fixed(const std::string& content) {
  return content + std::string(kContentWidth - content.size(), ' ') + kLineEnd;
}
// A free text and its line end.
std::string Free(const std::string& text) {
  return text + kLineEnd;
}
std::string Dashes(size_t count) {
  return std::string(count, '-');
}

std::string TextEntry(const std::string& exe) {
  const std::string stars(kContentWidth, '*');
  return Fixed(stars) + Fixed("Date/Time: Tue Mar 08 14:05:09 1994         User ID: JSMITH") +
         Fixed(Dashes(60)) + Fixed("Executable File Name:") + Fixed(Dashes(21)) + Free(exe) +
         Free("") + Fixed("Module:    frmOrder") + Fixed("Procedure: cmdSave_Click") +
         Fixed("Message Number: 1042       Message Level: 30        Line Number: 220") +
         Fixed(Dashes(60)) + Fixed("User Message:") + Fixed(Dashes(13)) +
         Free("Order record is locked by another user.") + Fixed(Dashes(14)) +
         Fixed("User Response:") + Fixed(Dashes(14)) + Fixed("The User Chose: RETRY") +
         Fixed(Dashes(60)) + Fixed(Dashes(33)) + Fixed("Application Provided Information:") +
         Fixed(Dashes(33)) + Free("Order 55812, customer 0093") + Free("") + Free("Customer") +
         Fixed(Dashes(8)) + Free("Acme Hardware") + Fixed(stars);
}

std::string CommaRecord(const std::string& exe) {
  return "\"Tue Mar 08 14:05:09 1994\",\"JSMITH\",\"" + exe +
         "\",\"frmOrder\",\"cmdSave_Click\",1042,30,220,\"Order record is locked by another "
         "user.\",\"RETRY \",\"Order 55812, customer 0093\",\"Acme Hardware\",\"\",\"\",\"\",\"\"";
}

constexpr char kTableSource[] = "1042 30 Order record is locked by another user.\n";

constexpr char kScript[] = R"(
local c = AddControl("DIzez")
c.ErrorTableName = "orders.tbl"
c.TableEnabled = true
c.LogEnabled = true
c.ErrorUserID = "JSMITH"

local function workedExample()
  c.ErrorModule = "frmOrder"
  c.ErrorProcedure = "cmdSave_Click"
  c.ErrorLine = 220
  c.ErrorLogText = "Order 55812, customer 0093"
  c.UserLogTitle1 = "Customer"
  c.UserLogField1 = "Acme Hardware"
  c.ErrorNumber = 1042
  assert(c.ErrorResult == 24, "ErrorResult " .. c.ErrorResult)
end

c.ErrorLogName = "orders.log"
workedExample()

c.LogFormat = 1
c.ErrorLogName = "orders.csv"
c.ErrorLogText = "an earlier record"
c.LogOnly = true
workedExample()
)";

TEST(WorkedExamples, BothLogsByteForByte) {
  const auto clock = FixedClock();
  if (clock.empty())
    GTEST_SKIP() << "no fixed clock in this build (libfaketime missing, or a sanitizer build)";
  TempDir dir;
  WriteFile(dir.Path("orders.msg"), kTableSource);
  WriteFile(dir.Path("orders.lua"), kScript);
  const ToolRun compiled =
      RunTool({"table", "compile", "orders.msg", "-o", "orders.tbl"}, dir.Root());
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;

  const ToolRun run = RunTool({"run", "--answers", "retry,retry", "orders.lua"}, dir.Root(), clock);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The running application is the script: its full path stands where the
  // executable's name stood.
  const std::string exe = dir.Path("orders.lua");
  const std::string text = ReadFile(dir.Path("orders.log"));
  EXPECT_EQ(text, TextEntry(exe));
  EXPECT_EQ(text.size(), 1800 - std::string("C:\\ORDERS\\ORDERS.EXE").size() + exe.size());

  const std::string comma = ReadFile(dir.Path("orders.csv"));
  const size_t separator = comma.rfind(kLineEnd);
  ASSERT_NE(separator, std::string::npos) << comma;
  EXPECT_EQ(comma.substr(0, 1), "\"");  // the first record starts the file
  EXPECT_EQ(comma.substr(separator + 2), CommaRecord(exe));
  EXPECT_EQ(comma.size() - separator - 2,
            205 - std::string("C:\\ORDERS\\ORDERS.EXE").size() + exe.size());
}

}  // namespace
