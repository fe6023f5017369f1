// The log tests' fixture and the reference example's writes.
#include "log_fixture.h"

#include <filesystem>
#include <regex>

#include "control/control.h"
#include "log/log.h"
#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "record/model.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace log_test {

namespace {
// Fixed and Stars both build on this width, so each of their lines is 80 bytes with its CR LF.
constexpr size_t kContent = 78;
}

// The resize cuts as well as pads: content over 78 bytes loses its end silently. Text of free
// length, such as a path or message, is therefore a write of its own, followed by kCrLf.
std::string Fixed(std::string_view content) {
  std::string line(content);
  line.resize(kContent, ' ');
  return line + kCrLf;
}

// Texts are laid down in the order given, and a later one overwrites what already stands at its
// column. In DateLine the 24-byte timestamp at 11 ends at 35, blanks fill up to 44, and "User ID:
// " ends at 53, where the user id starts.
std::string Columns(std::initializer_list<std::pair<size_t, std::string_view>> placed) {
  std::string line;
  for (const auto& [column, text] : placed) {
    // Only ever lengthens the line. Without it, replace would throw std::out_of_range for a column
    // past the end.
    if (line.size() < column) line.resize(column, ' ');
    line.replace(column, text.size(), text);
  }
  return line;
}

std::string Stars() {
  return std::string(kContent, '*') + kCrLf;
}

// Dashes(8) is 8 dashes and 70 spaces, then CR LF.
std::string Dashes(size_t count) {
  return Fixed(std::string(count, '-'));
}

// Nothing goes between the writes, so line ends have to be among them.
std::string Join(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& write : writes) all += write;
  return all;
}

std::string DateLine(std::string_view timestamp, std::string_view userId) {
  return Fixed(Columns({{0, "Date/Time: "}, {11, timestamp}, {44, "User ID: "}, {53, userId}}));
}

// The title and field stay unpadded; only the dashes are a fixed line. The count of six must agree
// with kBlockWrites.
std::vector<std::string> Block(std::string_view title, size_t dashes, std::string_view field) {
  return {kCrLf, std::string(title), kCrLf, Dashes(dashes), std::string(field), kCrLf};
}

// The text entry of the reference example: a level-30 error answered with
// Retry, one user log field.
std::vector<std::string> ExampleTextWrites(std::string_view timestamp) {
  // The header's indexes count positions in this list: these 26 writes are 0 to 25, the block
  // takes 26 to 31 and the closing stars 32. Adding or removing a write shifts every index after
  // it.
  std::vector<std::string> writes = {
      Stars(),
      DateLine(timestamp, "JSMITH"),
      Fixed("------------------------------------------------------------"),
      Fixed("Executable File Name:"),
      Fixed("---------------------"),
      "C:\\ORDERS\\ORDERS.EXE",
      kCrLf,
      kCrLf,
      Fixed("Module:    frmOrder"),
      Fixed("Procedure: cmdSave_Click"),
      Fixed("Message Number: 1042       Message Level: 30        Line Number: 220"),
      Fixed("------------------------------------------------------------"),
      Fixed("User Message:"),
      Fixed("-------------"),
      "Order record is locked by another user.",
      kCrLf,
      Fixed("--------------"),
      Fixed("User Response:"),
      Fixed("--------------"),
      Fixed("The User Chose: RETRY"),
      Fixed("------------------------------------------------------------"),
      Fixed("---------------------------------"),
      Fixed("Application Provided Information:"),
      Fixed("---------------------------------"),
      "Order 55812, customer 0093",
      kCrLf,
  };
  for (std::string& write : Block("Customer", 8, "Acme Hardware")) writes.push_back(write);
  writes.push_back(Stars());
  return writes;
}

// The comma-delimited record of the same example: each quote, value and
// comma a write of its own.
std::vector<std::string> ExampleCommaWrites(std::string_view timestamp) {
  std::vector<std::string> writes;
  // Three writes even for an empty value; with the comma that makes the stride of four, so the
  // first values sit at 1, 5, 9, 13 and 17.
  auto quoted = [&](std::string_view value) {
    writes.insert(writes.end(), {"\"", std::string(value), "\""});
  };
  auto comma = [&] { writes.push_back(","); };
  quoted(timestamp), comma();
  quoted("JSMITH"), comma();
  quoted("C:\\ORDERS\\ORDERS.EXE"), comma();
  quoted("frmOrder"), comma();
  quoted("cmdSave_Click"), comma();
  // Numbers carry no quotes and take two writes with their comma: 20, 22 and 24. The message's
  // opening quote is then 26 and its text 27.
  writes.push_back("1042"), comma();
  writes.push_back("30"), comma();
  writes.push_back("220"), comma();
  quoted("Order record is locked by another user."), comma();
  // The blank after RETRY is part of the expected value; in the text entry the line's padding
  // hides it.
  quoted("RETRY "), comma();
  quoted("Order 55812, customer 0093"), comma();
  quoted("Acme Hardware"), comma();
  // User fields 2 to 5 are empty but keep their quotes, with values at 43, 47, 51 and 55. No comma
  // follows the last.
  quoted(""), comma();
  quoted(""), comma();
  quoted(""), comma();
  quoted("");
  return writes;
}

std::string TimestampAt(const std::string& log, size_t offset) {
  static const std::regex kForm(
      "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "(0[1-9]|[12][0-9]|3[01]) ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] [0-9]{4}");
  // The failure is not fatal, and the placeholder keeps the 24-byte length, so a caller can go on
  // building an entry of the right size.
  if (log.size() < offset + kTimestampBytes) {
    ADD_FAILURE() << "no timestamp at " << offset << " in a log of " << log.size() << " bytes";
    return std::string(kTimestampBytes, '?');
  }
  std::string timestamp = log.substr(offset, kTimestampBytes);
  // Checks the form alone, not the calendar: "Feb 31" would match.
  EXPECT_TRUE(std::regex_match(timestamp, kForm)) << "timestamp \"" << timestamp << "\"";
  return timestamp;
}

// ---------------------------------------------------------------------------
void LogTest::SetUp() {
  ControlTest::SetUp();
  logPath_ = dir.Path("error.log");
  Set("ErrorLogName", logPath_);
  Set("LogEnabled", true);
}

void LogTest::Set(const std::string& name, const dizez::Value& value) {
  ctl().Set(name, value);
}

void LogTest::SetRecordText(uint16_t offset, const std::string& text) {
  ReplaceStringProperty(hctl(), offset, text.c_str());
}

// Stored straight into the record, not through the host as Set does.
void LogTest::SetRecordNumbers(int16_t number, int16_t level, int16_t response) {
  ErrCtl(hctl())->ErrorNumber = number;
  ErrCtl(hctl())->ErrorLevel = level;
  ErrCtl(hctl())->ErrorBoxResponse = response;
}

void LogTest::SetExample() {
  // The state the reset at the end of a pass leaves, then the application's
  // description of the next error.
  ResetErrorProperties(hctl());
  Set("ErrorUserID", std::string("JSMITH"));
  SetRecordText(kOffErrorEXEName, "C:\\ORDERS\\ORDERS.EXE");
  Set("ErrorModule", std::string("frmOrder"));
  Set("ErrorProcedure", std::string("cmdSave_Click"));
  Set("ErrorLine", int64_t{220});
  // With no override, the expected text entry has no line at kOverridePlace.
  Set("ErrorLevelOVD", int64_t{0});
  // Response 4 is the one the expected entries show as RETRY.
  SetRecordNumbers(1042, 30, 4);
  SetRecordText(kOffErrorMessage, "Order record is locked by another user.");
  Set("ErrorLogText", std::string("Order 55812, customer 0093"));
  // The title appears only in the text entry; the comma record holds just the field.
  Set("UserLogTitle1", std::string("Customer"));
  Set("UserLogField1", std::string("Acme Hardware"));
}

// The name is read from the record at each call, so setting ErrorLogName redirects the next write,
// while Log and LogExists keep looking at logPath_.
int16_t LogTest::WriteText(int16_t action) {
  return WriteTextLog(hctl(), StringPropertyText(hctl(), kOffErrorLogName), action);
}

int16_t LogTest::WriteComma(int16_t action) {
  return WriteCommaLog(hctl(), StringPropertyText(hctl(), kOffErrorLogName), action);
}

bool LogTest::LogExists() const {
  return std::filesystem::exists(logPath_);
}

std::string LogTest::Log() const {
  return dizez_test::ReadFile(logPath_);
}

void LogTest::PutLog(const std::string& bytes) const {
  dizez_test::WriteFile(logPath_, bytes);
}

}  // namespace log_test
