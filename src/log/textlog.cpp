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
  const size_t room = kContentWidth - column;
  const size_t length = TextLength(text, limit < room ? limit : room);
  std::memcpy(entry.line + column, text, length);
}

void PlaceLabel(TextEntry& entry, size_t column, std::string_view label) {
  const size_t room = kContentWidth - column;
  std::memcpy(entry.line + column, label.data(), label.size() < room ? label.size() : room);
}

void PlaceNumber(TextEntry& entry, size_t column, int32_t value) {
  char digits[kDecimalRoom];
  const size_t length = FormatDecimal(value, digits);
  const size_t room = kContentWidth - column;
  std::memcpy(entry.line + column, digits, length < room ? length : room);
}

void PutLine(TextEntry& entry) {
  PutBytes(entry.out, entry.line, kLineWidth);
}

void PutStars(TextEntry& entry) {
  ClearLine(entry, '*');
  PutLine(entry);
}

void PutRule(TextEntry& entry, size_t length) {
  ClearLine(entry, ' ');
  std::memset(entry.line, '-', length);
  PutLine(entry);
}

void PutLabelLine(TextEntry& entry, std::string_view label) {
  ClearLine(entry, ' ');
  PlaceLabel(entry, 0, label);
  PutLine(entry);
}

void PutProperty(TextEntry& entry, HCTL hctl, uint16_t offset) {
  PutText(entry.out, StringPropertyText(hctl, offset), kWholeText);
}

void PutWhen(TextEntry& entry, HCTL hctl) {
  char timestamp[kTimestampSize];
  FormatTimestamp(timestamp);
  ClearLine(entry, ' ');
  PlaceLabel(entry, 0, kDateLabel);
  std::memcpy(entry.line + kColTimestamp, timestamp, kTimestampSize);
  PlaceLabel(entry, kColUserIdLabel, kUserIdLabel);
  Place(entry, kColUserId, StringPropertyText(hctl, kOffErrorUserID), kUserIdRoom);
  PutLine(entry);
}

void PutWhere(TextEntry& entry, HCTL hctl, std::string_view label, uint16_t offset) {
  ClearLine(entry, ' ');
  PlaceLabel(entry, 0, label);
  Place(entry, kColWhere, StringPropertyText(hctl, offset), kWhereRoom);
  PutLine(entry);
}

// The record is reached once for the line: nothing runs between its reads.
void PutNumbers(TextEntry& entry, HCTL hctl) {
  const ErrCtlData* record = ErrCtl(hctl);
  ClearLine(entry, ' ');
  PlaceLabel(entry, 0, kNumberLabel);
  PlaceNumber(entry, kColNumber, record->ErrorNumber);
  PlaceLabel(entry, kColLevelLabel, kLevelLabel);
  PlaceNumber(entry, kColLevel, record->ErrorLevel);
  PlaceLabel(entry, kColLineLabel, kLineLabel);
  PlaceNumber(entry, kColLine, record->ErrorLine);
  PutLine(entry);
}

void PutAnswer(TextEntry& entry, HCTL hctl, int16_t action) {
  ClearLine(entry, ' ');
  if (LogNamesAnswer(hctl, action)) {
    PlaceLabel(entry, 0, kChoseLabel);
    Place(entry, kColAnswer, AnswerName(ErrCtl(hctl)->ErrorBoxResponse), kAnswerNameSize);
  } else {
    Place(entry, 0, kLogOnlyText, kLogOnlyTextSize);
  }
  PutLine(entry);
}

// A user log block, when its field is not empty: an empty line, the title
// (cut to the line's content), a dash line under it, the field. Each text is
// fetched once: the writes between do not reach the host.
void PutUserBlock(TextEntry& entry, HCTL hctl, uint16_t titleOffset, uint16_t fieldOffset) {
  const char* field = StringPropertyText(hctl, fieldOffset);
  if (field[0] == '\0') return;
  const char* title = StringPropertyText(hctl, titleOffset);
  const size_t titleLength = TextLength(title, kContentWidth);
  PutLineEnd(entry.out);
  PutBytes(entry.out, title, titleLength);
  PutLineEnd(entry.out);
  PutRule(entry, titleLength);
  PutText(entry.out, field, kWholeText);
  PutLineEnd(entry.out);
}

}  // namespace

int16_t WriteTextLog(HCTL hctl, const char* logName, int16_t action) {
  if (LogGateClosed(hctl)) return 1;
  TextEntry entry{};
  if (!OpenLogOutput(entry.out, logName)) return 0;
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

  PutStars(entry);
  PutWhen(entry, hctl);
  PutRule(entry, kRuleWide);
  PutLabelLine(entry, kExeHeading);
  PutRule(entry, kRuleExecutable);
  PutProperty(entry, hctl, kOffErrorEXEName);
  PutLineEnd(entry.out);
  PutLineEnd(entry.out);
  PutWhere(entry, hctl, kModuleLabel, kOffErrorModule);
  PutWhere(entry, hctl, kProcedureLabel, kOffErrorProcedure);
  PutNumbers(entry, hctl);
  if (ErrCtl(hctl)->ErrorLevelOVD != 0) {
    ClearLine(entry, ' ');
    PlaceLabel(entry, kColOverride, kOverrideText);
    PutLine(entry);
  }
  PutRule(entry, kRuleWide);
  PutLabelLine(entry, kMessageHeading);
  PutRule(entry, kRuleUserMessage);
  PutProperty(entry, hctl, kOffErrorMessage);
  PutLineEnd(entry.out);
  PutRule(entry, kRuleResponse);
  PutLabelLine(entry, kResponseHeading);
  PutRule(entry, kRuleResponse);
  PutAnswer(entry, hctl, action);
  PutRule(entry, kRuleWide);
  PutRule(entry, kRuleApplication);
  PutLabelLine(entry, kApplicationHeading);
  PutRule(entry, kRuleApplication);
  PutProperty(entry, hctl, kOffErrorLogText);
  PutLineEnd(entry.out);
  for (const UserLogPair& pair : kUserLogPairs) PutUserBlock(entry, hctl, pair.title, pair.field);
  PutStars(entry);
  return FinishLog(entry.out);
}
