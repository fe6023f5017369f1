// The comma-delimited log: one record of sixteen fields per error, texts in
// double quotes and numbers bare, CR LF between records.
#include <iterator>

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

void PutQuotedProperty(LogOutput& out, HCTL hctl, uint16_t offset, size_t limit) {
  PutQuoted(out, StringPropertyText(hctl, offset), limit);
  PutChar(out, kComma);
}

void PutBare(LogOutput& out, int32_t value) {
  char digits[kDecimalRoom];
  PutBytes(out, digits, FormatDecimal(value, digits));
  PutChar(out, kComma);
}

}  // namespace

int16_t WriteCommaLog(HCTL hctl, const char* logName, int16_t action) {
  if (LogGateClosed(hctl)) return 1;
  LogOutput out{OpenLogFile(logName), false};
  if (out.file == HFILE_ERROR) return 0;
  // A length that cannot be told (-1) counts as an empty file.
  if (_filelength(out.file) > 0) PutLineEnd(out);

  char timestamp[kTimestampSize];
  FormatTimestamp(timestamp);
  PutChar(out, kQuote);
  PutBytes(out, timestamp, kTimestampSize);
  PutChar(out, kQuote);
  PutChar(out, kComma);

  PutQuotedProperty(out, hctl, kOffErrorUserID, kFieldRoom);
  PutQuotedProperty(out, hctl, kOffErrorEXEName, kFieldRoom);
  PutQuotedProperty(out, hctl, kOffErrorModule, kFieldRoom);
  PutQuotedProperty(out, hctl, kOffErrorProcedure, kFieldRoom);
  // The three numbers are read together: the writes between do not reach
  // the host.
  const ErrCtlData* record = ErrCtl(hctl);
  const int32_t number = record->ErrorNumber, level = record->ErrorLevel, line = record->ErrorLine;
  PutBare(out, number);
  PutBare(out, level);
  PutBare(out, line);
  PutQuotedProperty(out, hctl, kOffErrorMessage, kWholeText);

  if (LogNamesAnswer(hctl, action)) {
    PutQuoted(out, AnswerName(ErrCtl(hctl)->ErrorBoxResponse), kAnswerNameSize);
  } else {
    PutQuoted(out, kLogOnlyText, kLogOnlyTextSize);
  }
  PutChar(out, kComma);

  PutQuotedProperty(out, hctl, kOffErrorLogText, kWholeText);
  for (size_t k = 0; k < std::size(kUserLogPairs); ++k) {
    PutQuoted(out, StringPropertyText(hctl, kUserLogPairs[k].field), kFieldRoom);
    if (k + 1 < std::size(kUserLogPairs)) PutChar(out, kComma);
  }
  return FinishLog(out);
}
