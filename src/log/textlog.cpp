// The text log: one entry of 80-byte fixed lines (78 bytes of content and
// CR LF) and free texts, appended to the log file.
#include <cstring>

#include "log/layout.h"
#include "log/log.h"
#include "log/logio.h"
#include "record/errctl.h"
#include "record/hoststr.h"

namespace {

// The one line buffer of an entry and the file it goes to.
struct TextEntry {
  LogOutput out;
  char line[kLineWidth];
};

void ClearLine(TextEntry& entry, char fill) {
  std::memset(entry.line, fill, kContentWidth);
}

// Places at most limit bytes of text at column; nothing goes past the
// content of the line.
void Place(TextEntry& entry, size_t column, const char* text, size_t limit) {
  const size_t capacity = kContentWidth - column;
  const size_t length = TextLength(text, limit < capacity ? limit : capacity);
  std::memcpy(entry.line + column, text, length);
}

void PlaceLabel(TextEntry& entry, size_t column, std::string_view label) {
  const size_t capacity = kContentWidth - column;
  std::memcpy(entry.line + column, label.data(), label.size() < capacity ? label.size() : capacity);
}

// Every number has space for its longest form where it stands.
static_assert(kContentWidth - kColNumber >= kDecimalCapacity &&
              kContentWidth - kColLevel >= kDecimalCapacity &&
              kContentWidth - kColLine >= kDecimalCapacity);

void PlaceNumber(TextEntry& entry, size_t column, int32_t value) {
  FormatDecimal(value, entry.line + column);
}

void PutLine(TextEntry& entry) {
  PutBytes(entry.out, entry.line, kLineWidth);
}

// A line that is the same in every entry, made once: its content (a fill,
// then a head of other bytes) and CR LF.
struct FixedLine {
  char bytes[kLineWidth];
};

constexpr FixedLine MakeLine(char fill, std::string_view head) {
  FixedLine line{};
  for (size_t i = 0; i < kContentWidth; ++i) line.bytes[i] = i < head.size() ? head[i] : fill;
  line.bytes[kContentWidth] = '\r';
  line.bytes[kContentWidth + 1] = '\n';
  return line;
}

constexpr FixedLine MakeRule(size_t length) {
  FixedLine line = MakeLine(kBlank, "");
  for (size_t i = 0; i < length; ++i) line.bytes[i] = kDash;
  return line;
}

constexpr FixedLine kStarLine = MakeLine(kStar, "");
constexpr FixedLine kWideRule = MakeRule(kRuleWide);
constexpr FixedLine kExecutableRule = MakeRule(kRuleExecutable);
constexpr FixedLine kUserMessageRule = MakeRule(kRuleUserMessage);
constexpr FixedLine kResponseRule = MakeRule(kRuleResponse);
constexpr FixedLine kApplicationRule = MakeRule(kRuleApplication);
constexpr FixedLine kExeLine = MakeLine(kBlank, kExeHeading);
constexpr FixedLine kMessageLine = MakeLine(kBlank, kMessageHeading);
constexpr FixedLine kResponseLine = MakeLine(kBlank, kResponseHeading);
constexpr FixedLine kApplicationLine = MakeLine(kBlank, kApplicationHeading);
static_assert(kExeHeading.size() <= kContentWidth && kMessageHeading.size() <= kContentWidth &&
              kResponseHeading.size() <= kContentWidth &&
              kApplicationHeading.size() <= kContentWidth);

void PutFixed(TextEntry& entry, const FixedLine& line) {
  PutBytes(entry.out, line.bytes, kLineWidth);
}

void PutRule(TextEntry& entry, size_t length) {
  ClearLine(entry, kBlank);
  std::memset(entry.line, kDash, length);
  PutLine(entry);
}

void PutProperty(TextEntry& entry, HSZ property) {
  PutText(entry.out, HszText(property), kWholeText);
}

void PutWhen(TextEntry& entry, const EntryValues& values) {
  char timestamp[kTimestampSize];
  FormatTimestamp(timestamp);
  ClearLine(entry, kBlank);
  PlaceLabel(entry, 0, kDateLabel);
  std::memcpy(entry.line + kColTimestamp, timestamp, kTimestampSize);
  PlaceLabel(entry, kColUserIdLabel, kUserIdLabel);
  Place(entry, kColUserId, HszText(values.userId), kUserIdCapacity);
  PutLine(entry);
}

void PutWhere(TextEntry& entry, std::string_view label, HSZ property) {
  ClearLine(entry, kBlank);
  PlaceLabel(entry, 0, label);
  Place(entry, kColWhere, HszText(property), kWhereCapacity);
  PutLine(entry);
}

void PutNumbers(TextEntry& entry, const EntryValues& values) {
  ClearLine(entry, kBlank);
  PlaceLabel(entry, 0, kNumberLabel);
  PlaceNumber(entry, kColNumber, values.number);
  PlaceLabel(entry, kColLevelLabel, kLevelLabel);
  PlaceNumber(entry, kColLevel, values.level);
  PlaceLabel(entry, kColLineLabel, kLineLabel);
  PlaceNumber(entry, kColLine, values.line);
  PutLine(entry);
}

void PutAnswer(TextEntry& entry, const EntryValues& values, int16_t action) {
  ClearLine(entry, kBlank);
  if (LogNamesAnswer(values, action)) {
    PlaceLabel(entry, 0, kChoseLabel);
    Place(entry, kColAnswer, AnswerName(values.response), kAnswerNameSize);
  } else {
    Place(entry, 0, kLogOnlyText.data(), kLogOnlyText.size());
  }
  PutLine(entry);
}

// A user log block, when its field is not empty: an empty line, the title
// (cut to the line's content), a dash line under it, the field.
void PutUserBlock(TextEntry& entry, HSZ titleProperty, HSZ fieldProperty) {
  const char* field = HszText(fieldProperty);
  if (field[0] == '\0') return;
  const char* title = HszText(titleProperty);
  const size_t titleLength = TextLength(title, kContentWidth);
  PutLineEnd(entry.out);
  PutBytes(entry.out, title, titleLength);
  PutLineEnd(entry.out);
  PutRule(entry, titleLength);
  PutText(entry.out, field, kWholeText);
  PutLineEnd(entry.out);
}

}  // namespace

int WriteTextLog(HCTL hctl, const char* logName, int16_t action) {
  EntryValues values;
  if (ReadEntryValues(hctl, &values) == 0) return 1;
  TextEntry entry{};
  if (OpenLogOutput(entry.out, logName) == 0) return 0;
  // A log that does not end a line (a writer killed in mid-entry, an
  // outside program's last line) gets a line end first, so that the star
  // line that opens this entry starts a line of its own.
  char tail[2];
  const size_t got = ReadLogTail(entry.out, tail, sizeof tail);
  if (got != 0 && !(got == sizeof tail && tail[0] == '\r' && tail[1] == '\n')) {
    PutLineEnd(entry.out);
  }
  entry.line[kContentWidth] = '\r';
  entry.line[kContentWidth + 1] = '\n';

  PutFixed(entry, kStarLine);
  PutWhen(entry, values);
  PutFixed(entry, kWideRule);
  PutFixed(entry, kExeLine);
  PutFixed(entry, kExecutableRule);
  PutProperty(entry, values.exeName);
  PutLineEnd(entry.out);
  PutLineEnd(entry.out);
  PutWhere(entry, kModuleLabel, values.module);
  PutWhere(entry, kProcedureLabel, values.procedure);
  PutNumbers(entry, values);
  if (values.levelOverride != 0) {
    ClearLine(entry, kBlank);
    PlaceLabel(entry, kColOverride, kOverrideText);
    PutLine(entry);
  }
  PutFixed(entry, kWideRule);
  PutFixed(entry, kMessageLine);
  PutFixed(entry, kUserMessageRule);
  PutProperty(entry, values.message);
  PutLineEnd(entry.out);
  PutFixed(entry, kResponseRule);
  PutFixed(entry, kResponseLine);
  PutFixed(entry, kResponseRule);
  PutAnswer(entry, values, action);
  PutFixed(entry, kWideRule);
  PutFixed(entry, kApplicationRule);
  PutFixed(entry, kApplicationLine);
  PutFixed(entry, kApplicationRule);
  PutProperty(entry, values.logText);
  PutLineEnd(entry.out);
  for (size_t k = 0; k < kUserLogCount; ++k) PutUserBlock(entry, values.titles[k], values.fields[k]);
  PutFixed(entry, kStarLine);
  return FinishLog(entry.out);
}
