// The two logs as they stand in the file: what the writers write and the
// log reader (logreader/) reads back. The text log's entry is fixed lines of
// 80 bytes (78 of content, CR LF) with labels at fixed columns, dash rules
// of fixed lengths, and free texts between them; both logs carry the same
// 24-byte timestamp and 6-byte answer names.
#pragma once

#include <cstddef>
#include <string_view>

constexpr size_t kTimestampSize = 24;
constexpr size_t kAnswerNameSize = 6;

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
constexpr size_t kUserIdRoom = 25;
constexpr size_t kColWhere = 11;  // module and procedure names
constexpr size_t kWhereRoom = 67;
constexpr size_t kColNumber = 16;
constexpr size_t kColLevelLabel = 27;
constexpr size_t kColLevel = 42;
constexpr size_t kColLineLabel = 52;
constexpr size_t kColLine = 65;
constexpr size_t kColOverride = 16;
constexpr size_t kColAnswer = 16;
static_assert(kColUserId + kUserIdRoom == kContentWidth);
static_assert(kColWhere + kWhereRoom == kContentWidth);

// Dash rules, by their length.
constexpr size_t kRuleWide = 60;
constexpr size_t kRuleExecutable = 21;
constexpr size_t kRuleUserMessage = 13;
constexpr size_t kRuleResponse = 14;
constexpr size_t kRuleApplication = 33;
