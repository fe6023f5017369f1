// The error log: the opening rule, the timestamp text, the answer names and
// the two writers (fixed-column text, comma-delimited).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/vbapi.h"
#include "win/desktop.h"

constexpr size_t kTimestampSize = 24;
constexpr size_t kAnswerNameSize = 6;

// Opens the log file positioned at its end: OF_EXIST probe, then OF_WRITE
// (content in place) or, when the probe failed, OF_CREATE keeping a file
// that exists; either with the whole-file lock that other appenders wait
// for until the close. HFILE_ERROR when it cannot be opened or its end
// cannot be found (then nothing is left open).
HFILE OpenLogFile(const char* logName);
// The current local date and time, 24 bytes, no terminator:
// "Tue Mar 08 14:05:09 1994".
void FormatTimestamp(char out[kTimestampSize]);
// The six-byte name of an answer code ("OK    " ... "NO    ").
const char* AnswerName(int code);

// Append one entry; 1 when written or when logging is off or bypassed, 0
// when the file cannot be opened or a write fails.
int16_t WriteTextLog(HCTL control, const char* logName, int16_t action);
int16_t WriteCommaLog(HCTL control, const char* logName, int16_t action);
