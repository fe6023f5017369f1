// The log formats, written once: one row a format, in the order of the
// LogFormat property's values. The host's list of the property's values,
// the writer the pass calls, the log reader's description of the format and
// the reader's names for it are all made from this list.
//
// Each row: X(value, name, title, word, writer, reading)
//   value    the LogFormat property's value that chooses it (0, 1, ...)
//   name     its dizez::logs::LogFormat enumerator (include/dizez/logreader.h)
//   title    its entry in the host's list ("0 - Text")
//   word     the word the log reader and the tool name it by
//   writer   the function that appends an entry of it (log/log.h)
//   reading  the log reader's description of it (logreader/format.h)
// A room expands only the columns it knows: the host's list takes the
// titles, the pass the writers, the log reader the names, words and
// readings.
#pragma once

// clang-format off
#define DIZEZ_LOG_FORMATS(X)                                                 \
  X(0, Text,  "Text",            "text",  WriteTextLog,  kTextReading)       \
  X(1, Comma, "Comma Delimited", "comma", WriteCommaLog, kCommaReading)
// clang-format on

// How many formats there are.
#define DIZEZ_COUNT_LOG_FORMAT(value, name, title, word, writer, reading) +1
constexpr int kLogFormatCount = 0 DIZEZ_LOG_FORMATS(DIZEZ_COUNT_LOG_FORMAT);
#undef DIZEZ_COUNT_LOG_FORMAT

// The rows stand in the order of their values, from 0: a value is the
// index of its row.
#define DIZEZ_LOG_FORMAT_VALUE(value, name, title, word, writer, reading) value,
constexpr bool LogFormatsInOrder() {
  constexpr int values[] = {DIZEZ_LOG_FORMATS(DIZEZ_LOG_FORMAT_VALUE)};
  for (int i = 0; i < kLogFormatCount; ++i) {
    if (values[i] != i) return false;
  }
  return true;
}
#undef DIZEZ_LOG_FORMAT_VALUE
static_assert(LogFormatsInOrder(), "the log formats' rows stand in the order of their values");
