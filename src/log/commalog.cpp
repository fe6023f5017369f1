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

// The record's writes but the line end before it, in order: quoted texts
// are four writes (quote, value, quote, comma), numbers two (digits,
// comma), the last field three (no comma after it). Found before the log is opened,
// the texts fetched from the host at once (nothing reaches the host until
// the record is written) and cut to their fields; the timestamp's bytes are
// filled in once the log is open.
constexpr size_t kQuotedFields = 13, kBareFields = 3;
constexpr size_t kRecordWrites = 4 * kQuotedFields + 2 * kBareFields - 1;
static_assert(kQuotedFields + kBareFields == 16, "sixteen fields");

constexpr char kQuoteByte[] = {kQuote};
constexpr char kCommaByte[] = {kComma};

struct RecordWrites {
  char timestamp[kTimestampSize];
  char digits[kBareFields][kDecimalRoom];
  Span spans[kRecordWrites];
  size_t count = 0;

  void Add(const char* bytes, size_t length) { spans[count++] = Span{bytes, length}; }
  void AddQuoted(const char* bytes, size_t length, bool last = false) {
    Add(kQuoteByte, 1);
    Add(bytes, length);
    Add(kQuoteByte, 1);
    if (!last) Add(kCommaByte, 1);
  }
  void AddProperty(HSZ property, size_t limit, bool last = false) {
    const char* text = HszText(property);
    AddQuoted(text, TextLength(text, limit), last);
  }
  void AddBare(size_t field, int32_t value) {
    Add(digits[field], FormatDecimal(value, digits[field]));
    Add(kCommaByte, 1);
  }
};

void FindRecordWrites(const EntryValues& entry, int16_t action, RecordWrites* record) {
  record->AddQuoted(record->timestamp, kTimestampSize);
  record->AddProperty(entry.userId, kFieldRoom);
  record->AddProperty(entry.exeName, kFieldRoom);
  record->AddProperty(entry.module, kFieldRoom);
  record->AddProperty(entry.procedure, kFieldRoom);
  record->AddBare(0, entry.number);
  record->AddBare(1, entry.level);
  record->AddBare(2, entry.line);
  record->AddProperty(entry.message, kWholeText);
  if (LogNamesAnswer(entry, action)) {
    const char* name = AnswerName(entry.response);
    record->AddQuoted(name, TextLength(name, kAnswerNameSize));
  } else {
    record->AddQuoted(kLogOnlyText, TextLength(kLogOnlyText, kLogOnlyTextSize));
  }
  record->AddProperty(entry.logText, kWholeText);
  for (size_t k = 0; k < kUserLogCount; ++k) {
    record->AddProperty(entry.fields[k], kFieldRoom, k + 1 == kUserLogCount);
  }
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
  EntryValues entry;
  if (!ReadEntryValues(hctl, &entry)) return 1;
  RecordWrites record;
  FindRecordWrites(entry, action, &record);
  LogOutput out{};
  if (!OpenLogOutput(out, logName)) return 0;
  if (out.start > 0) {
    // A record left open by a writer killed in mid-record is closed first,
    // so that a reader does not take this record into its last field.
    if (LastRecordOpen(out)) PutBytes(out, kQuoteByte, 1);
    PutLineEnd(out);
  }
  FormatTimestamp(record.timestamp);
  PutSpans(out, record.spans, record.count);
  return FinishLog(out);
}
