// The two logs as they stand in the file: what the writers write and the
// log reader (logreader/) reads back, every word and byte of their layout
// written once. The text log's entry is fixed lines of 80 bytes (78 of
// content, CR LF) with labels at fixed columns, dash rules of fixed lengths,
// and free texts between them; the comma log's record is sixteen fields,
// texts quoted and numbers bare. Both carry the same 24-byte timestamp and
// the same response: a 6-byte answer name or the log-only text.
#pragma once

#include <cstddef>
#include <string_view>

// Both logs end their lines so.
constexpr std::string_view kCrLf = "\r\n";

// The timestamp, "Tue Mar 08 14:05:09 1994": three-letter weekday and
// month names, the day (two digits), the time and the year, at fixed
// positions.
constexpr size_t kTimestampSize = 24;
constexpr std::string_view kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kStampNameSize = 3;
constexpr size_t kStampWeekday = 0;
constexpr size_t kStampMonth = 4;
constexpr size_t kStampDay = 8;
constexpr size_t kStampHour = 11;
constexpr size_t kStampMinute = 14;
constexpr size_t kStampSecond = 17;
constexpr size_t kStampYear = 20;
constexpr size_t kStampTwoDigits = 2;
constexpr size_t kStampYearDigits = 4;
static_assert(kStampYear + kStampYearDigits == kTimestampSize);

// The response: the name of the answer the user chose (codes 1 to 7, in
// order), padded to six bytes; NONE for a code without a name (the pass
// leaves 0 when no box was shown); the log-only text when no answer was
// asked.
constexpr size_t kAnswerNameSize = 6;
constexpr int kFirstAnswerCode = 1;
constexpr std::string_view kAnswerNames[] = {"OK    ", "CANCEL", "ABORT ", "RETRY ",
                                             "IGNORE", "YES   ", "NO    "};
constexpr std::string_view kNoAnswerName = "NONE  ";
constexpr std::string_view kLogOnlyText =
    "This is an Application Log Message only. No user response!";
static_assert(kNoAnswerName.size() == kAnswerNameSize);

constexpr size_t kLineWidth = 80;
constexpr size_t kContentWidth = 78;
static_assert(kContentWidth + 2 == kLineWidth, "a fixed line is its content and CR LF");

// The labels and headings of the text log's fixed lines.
constexpr std::string_view kDateLabel = "Date/Time: ";
constexpr std::string_view kUserIdLabel = "User ID: ";
constexpr std::string_view kExeHeading = "Executable File Name:";
constexpr std::string_view kModuleLabel = "Module: ";
constexpr std::string_view kProcedureLabel = "Procedure: ";
constexpr std::string_view kNumberLabel = "Message Number: ";
constexpr std::string_view kLevelLabel = "Message Level: ";
constexpr std::string_view kLineLabel = "Line Number: ";
constexpr std::string_view kOverrideText = "(**Message Level has been Overridden**)";
constexpr std::string_view kMessageHeading = "User Message:";
constexpr std::string_view kResponseHeading = "User Response:";
constexpr std::string_view kChoseLabel = "The User Chose: ";
constexpr std::string_view kApplicationHeading = "Application Provided Information:";

// Where they and the values stand on their lines.
constexpr size_t kColTimestamp = 11;
constexpr size_t kColUserIdLabel = 44;
constexpr size_t kColUserId = 53;
constexpr size_t kUserIdCapacity = 25;
constexpr size_t kColWhere = 11;  // module and procedure names
constexpr size_t kWhereCapacity = 67;
constexpr size_t kColNumber = 16;
constexpr size_t kColLevelLabel = 27;
constexpr size_t kColLevel = 42;
constexpr size_t kColLineLabel = 52;
constexpr size_t kColLine = 65;
constexpr size_t kColOverride = 16;
constexpr size_t kColAnswer = 16;
static_assert(kColUserId + kUserIdCapacity == kContentWidth);
static_assert(kColWhere + kWhereCapacity == kContentWidth);

// The fills of the text log's lines: stars open and close an entry, dash
// rules stand under headings, spaces fill the rest.
constexpr char kStar = '*';
constexpr char kDash = '-';
constexpr char kBlank = ' ';

// Dash rules, by their length.
constexpr size_t kRuleWide = 60;
constexpr size_t kRuleExecutable = 21;
constexpr size_t kRuleUserMessage = 13;
constexpr size_t kRuleResponse = 14;
constexpr size_t kRuleApplication = 33;

// The comma log: the fields of a record, quoted texts (a value is written
// unescaped: it may hold a quote) and bare numbers, a comma between two; a
// record is preceded by CR LF unless it opens the log. Cut texts hold at
// most kCommaFieldCapacity bytes.
constexpr size_t kCommaFieldCount = 16;
constexpr size_t kCommaFieldCapacity = 255;
constexpr char kQuote = '"';
constexpr char kComma = ',';
