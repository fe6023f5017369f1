// The comma-delimited log: one record of sixteen fields per error, texts in
// double quotes and numbers bare, CR LF between records.
#include "log/log.h"
#include "log/logio.h"
#include "record/errctl.h"
#include "record/hoststr.h"

namespace {

// The longest value of a cut field.
constexpr size_t kFieldRoom = 255;

constexpr char kQuote = '"';
constexpr char kComma = ',';

void PutChar(LogOutput& out, char c) {
  PutBytes(out, &c, 1);
}

// Opening quote, value, closing quote, each a write of its own.
void PutQuoted(LogOutput& out, const char* text, size_t limit) {
  PutChar(out, kQuote);
  PutText(out, text, limit);
  PutChar(out, kQuote);
}

void PutQuotedProperty(LogOutput& out, HSZ property, size_t limit) {
  PutQuoted(out, HszText(property), limit);
  PutChar(out, kComma);
}

void PutBare(LogOutput& out, int32_t value) {
  char digits[kDecimalRoom];
  PutBytes(out, digits, FormatDecimal(value, digits));
  PutChar(out, kComma);
}

// How far back the start of the last record is looked for.
constexpr size_t kTailRoom = 4096;
// A record starts with a quoted timestamp: "Tue Mar 08 14:05:09 1994".
constexpr size_t kRecordOpening = 1 + kTimestampSize;
constexpr size_t kFirstColon = 1 + 13, kSecondColon = 1 + 16;

bool OpensRecord(const char* at, size_t room) {
  return room >= kRecordOpening && at[0] == kQuote && at[kFirstColon] == ':' &&
         at[kSecondColon] == ':';
}

// Whether the log's last record is cut inside a quoted field: it does not
// end in a closing quote, and an odd number of quotes stand from its start.
// (A record cut just after a field's opening quote ends in a quote too,
// after the comma or the line end before it.) Its
// start is the last line end followed by a record's opening (or the log's
// start) within the last kTailRoom bytes; a record longer than that is cut
// in one of its long fields, which are quoted. A log that cannot be read
// counts as closed.
bool LastRecordOpen(LogOutput& out) {
  char tail[kTailRoom];
  const size_t got = ReadLogTail(out, tail, sizeof tail);
  // A whole record ends in the quote of its last field. (Values are written
  // unescaped, so a quote inside one may stand anywhere: only a record that
  // does not end as a whole one does is counted.)
  if (got == 0) return false;
  const bool opensField = got >= 2 && (tail[got - 2] == kComma || tail[got - 2] == '\n');
  if (tail[got - 1] == kQuote && !opensField) return false;
  const bool wholeLog = got == static_cast<size_t>(out.start);
  size_t from = got;
  for (size_t i = got; i-- > 0;) {
    const bool atLineStart = i >= 2 && tail[i - 2] == '\r' && tail[i - 1] == '\n';
    if ((atLineStart || (i == 0 && wholeLog)) && OpensRecord(tail + i, got - i)) {
      from = i;
      break;
    }
  }
  if (from == got) return !wholeLog;
  size_t quotes = 0;
  for (size_t i = from; i < got; ++i) quotes += tail[i] == kQuote;
  return quotes % 2 != 0;
}

}  // namespace

int16_t WriteCommaLog(HCTL hctl, const char* logName, int16_t action) {
  EntryValues values;
  if (!ReadEntryValues(hctl, &values)) return 1;
  LogOutput out{};
  if (!OpenLogOutput(out, logName)) return 0;
  if (out.start > 0) {
    // A record left open by a writer killed in mid-record is closed first,
    // so that a reader does not take this record into its last field.
    if (LastRecordOpen(out)) PutChar(out, kQuote);
    PutLineEnd(out);
  }

  char timestamp[kTimestampSize];
  FormatTimestamp(timestamp);
  PutChar(out, kQuote);
  PutBytes(out, timestamp, kTimestampSize);
  PutChar(out, kQuote);
  PutChar(out, kComma);

  PutQuotedProperty(out, values.userId, kFieldRoom);
  PutQuotedProperty(out, values.exeName, kFieldRoom);
  PutQuotedProperty(out, values.module, kFieldRoom);
  PutQuotedProperty(out, values.procedure, kFieldRoom);
  PutBare(out, values.number);
  PutBare(out, values.level);
  PutBare(out, values.line);
  PutQuotedProperty(out, values.message, kWholeText);

  if (LogNamesAnswer(values, action)) {
    PutQuoted(out, AnswerName(values.response), kAnswerNameSize);
  } else {
    PutQuoted(out, kLogOnlyText, kLogOnlyTextSize);
  }
  PutChar(out, kComma);

  PutQuotedProperty(out, values.logText, kWholeText);
  for (size_t k = 0; k < kUserLogCount; ++k) {
    PutQuoted(out, HszText(values.fields[k]), kFieldRoom);
    if (k + 1 < kUserLogCount) PutChar(out, kComma);
  }
  return FinishLog(out);
}
