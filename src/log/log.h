// The error log: the opening rule, the timestamp text, the answer names and
// the writers, one a format (fixed-column text, comma-delimited).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "host/vbapi.h"
#include "log/layout.h"
#include "record/logformats.h"
#include "win/desktop.h"

// How long an appender waits for a log that another appender holds locked
// (a stopped or very slow one) before it gives the entry up.
constexpr DWORD kLockWaitMilliseconds = 5000;

// The log is opened for reading too, so that the writers can look at how
// it ends.
constexpr DWORD kLogAccess = GENERIC_READ | GENERIC_WRITE;
// OpenLogFile after its first try, whose outcome is first: a log that may
// be written but not read, and the wait for a log another appender holds.
HFILE OpenLogFileAfter(HANDLE first, const char* logName, int64_t* end, bool* readable);
// Opens the log file at its end, with the whole-file lock that keeps other
// appenders out until the close: a log that exists is opened as it is
// (content in place; for writing only when it cannot be read), one that
// does not is created, in one step (CreateFile, OPEN_ALWAYS), and a log
// that another appender holds is tried again every millisecond for
// kLockWaitMilliseconds. *end is the log's length (of any size the file
// system holds: 64-bit), *readable whether it was
// opened for reading too. HFILE_ERROR when it cannot be opened in that time
// or its end cannot be found (then nothing is left open).
//
// (The first try is made inline, in the writer's own frame: every frame
// between a writer and the open's system calls costs a mispredicted return
// once they come back.)
// speed: comma_record_vs_same_calls_floor
inline HFILE OpenLogFile(const char* logName, int64_t* end, bool* readable) {
  if (logName == nullptr) logName = "";
  // A log that exists is opened as it is, one that does not is created,
  // in one step: no creation empties what another appender has just
  // written. The open takes the lock, or fails at once while another
  // appender holds it: the wait is in OpenLogFileAfter, bounded.
  const HANDLE first = CreateFile(logName, kLogAccess, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  return OpenLogFileAfter(first, logName, end, readable);
}
// The current local date and time, 24 bytes, no terminator:
// "Tue Mar 08 14:05:09 1994".
void FormatTimestamp(char out[kTimestampSize]);
// The six-byte name of an answer code ("OK    " ... "NO    ").
const char* AnswerName(int code);

// Append one entry; 1 when written or when logging is off or bypassed, 0
// when the file cannot be opened or a write fails. One a format
// (record/logformats.h).
using LogWriter = int (*)(HCTL control, const char* logName, int16_t action);
int WriteTextLog(HCTL control, const char* logName, int16_t action);
int WriteCommaLog(HCTL control, const char* logName, int16_t action);

#define DIZEZ_LOG_WRITER(value, name, title, word, writer, reading) writer,
inline constexpr LogWriter kLogWriters[] = {DIZEZ_LOG_FORMATS(DIZEZ_LOG_WRITER)};
#undef DIZEZ_LOG_WRITER

// The writer of a LogFormat value, looked up once an entry. A value past
// the last format's (which the host's list does not offer) takes the last
// format's writer.
inline LogWriter LogWriterOf(uint8_t format) {
  constexpr size_t kLast = std::size(kLogWriters) - 1;
  return kLogWriters[format < kLast ? format : kLast];
}
