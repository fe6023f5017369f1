// The comma-delimited log: one record of sixteen fields per error, texts in
// double quotes and numbers bare, CR LF between records.
#include "log/log.h"
#include "log/logio.h"
#include "record/errctl.h"
#include "record/hoststr.h"

namespace {

// The record's sixteen fields, found before the log is opened: the texts
// fetched from the host at once (nothing reaches the host until the record
// is written) and cut to their fields; the timestamp's bytes are filled in
// once the log is open. A quoted field is its opening quote, its value and
// its closing quote, a number its digits; a comma follows every field but
// the last.
constexpr size_t kFieldCount = kCommaFieldCount;

struct Field {
  const char* bytes;
  size_t length;
  bool quoted;
};

struct RecordValues {
  char timestamp[kTimestampSize];
  char digits[3][kDecimalCapacity];
  Field fields[kFieldCount];
};

Field Quoted(const char* text, size_t limit) {
  return Field{text, TextLength(text, limit), true};
}

Field Bare(char* digits, int32_t value) {
  return Field{digits, FormatDecimal(value, digits), false};
}

void FindRecordValues(const EntryValues& entry, int16_t action, RecordValues* record) {
  Field* field = record->fields;
  *field++ = Field{record->timestamp, kTimestampSize, true};
  *field++ = Quoted(HszText(entry.userId), kCommaFieldCapacity);
  *field++ = Quoted(HszText(entry.exeName), kCommaFieldCapacity);
  *field++ = Quoted(HszText(entry.module), kCommaFieldCapacity);
  *field++ = Quoted(HszText(entry.procedure), kCommaFieldCapacity);
  *field++ = Bare(record->digits[0], entry.number);
  *field++ = Bare(record->digits[1], entry.level);
  *field++ = Bare(record->digits[2], entry.line);
  *field++ = Quoted(HszText(entry.message), kWholeText);
  *field++ = LogNamesAnswer(entry, action) ? Quoted(AnswerName(entry.response), kAnswerNameSize)
                                           : Quoted(kLogOnlyText.data(), kLogOnlyText.size());
  *field++ = Quoted(HszText(entry.logText), kWholeText);
  for (size_t k = 0; k < kUserLogCount; ++k)
    *field++ = Quoted(HszText(entry.fields[k]), kCommaFieldCapacity);
}
static_assert(1 + 4 + 3 + 3 + kUserLogCount == kFieldCount, "sixteen fields");

// The record's fields, quotes and commas.
void PutRecord(LogOutput& out, const Field* fields) {
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field& field = fields[i];
    if (field.quoted) PutByte(out, kQuote);
    PutBytes(out, field.bytes, field.length);
    if (field.quoted) PutByte(out, kQuote);
    if (i + 1 < kFieldCount) PutByte(out, kComma);
  }
}

// How far back the start of the last record is looked for.
constexpr size_t kTailCapacity = 4096;
// A record starts with a quoted timestamp: "Tue Mar 08 14:05:09 1994".
constexpr size_t kRecordOpening = 1 + kTimestampSize;
constexpr size_t kFirstColon = 1 + kStampMinute - 1, kSecondColon = 1 + kStampSecond - 1;

bool OpensRecord(const char* at, size_t capacity) {
  return capacity >= kRecordOpening && at[0] == kQuote && at[kFirstColon] == ':' &&
         at[kSecondColon] == ':';
}

// Whether the log's last record is cut inside a quoted field: it does not
// end in a closing quote, and an odd number of quotes stand from its start.
// (A record cut just after a field's opening quote ends in a quote too,
// after the comma or the line end before it.) Its
// start is the last line end followed by a record's opening (or the log's
// start) within the last kTailCapacity bytes; a record longer than that is cut
// in one of its long fields, which are quoted. A log that may not be read
// counts as closed.
bool LastRecordOpen(LogOutput& out) {
  char tail[kTailCapacity];
  const size_t got = ReadLogTail(out, tail, sizeof tail);
  // A whole record ends in the quote of its last field. (Values are written
  // unescaped, so a quote inside one may stand anywhere: only a record that
  // does not end as a whole one does is counted.)
  if (got == 0) return false;
  const bool opensField = got >= 2 && (tail[got - 2] == kComma || tail[got - 2] == '\n');
  if (tail[got - 1] == kQuote && !opensField) return false;
  const bool wholeLog = static_cast<int64_t>(got) == out.start;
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

int WriteCommaLog(HCTL hctl, const char* logName, int16_t action) {
  EntryValues entry;
  if (ReadEntryValues(hctl, &entry) == 0) return 1;
  RecordValues record;
  FindRecordValues(entry, action, &record);
  LogOutput out{};
  if (OpenLogOutput(out, logName) == 0) return 0;
  if (out.start > 0) {
    // A record left open by a writer killed in mid-record is closed first,
    // so that a reader does not take this record into its last field.
    if (LastRecordOpen(out)) PutByte(out, kQuote);
    PutLineEnd(out);
  }
  FormatTimestamp(record.timestamp);
  PutRecord(out, record.fields);
  return FinishLog(out);
}
