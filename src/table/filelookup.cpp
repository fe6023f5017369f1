// The look-up that reads the message table file itself: a buffered stream
// read from the start up to the first record whose number is not below the
// wanted one. A table that cannot be used answers with a built-in text.
#include <cstdio>
#include <cstring>

#include "control/errctl.h"
#include "host/hoststr.h"
#include "table/table.h"

namespace {

// The stream is opened for update, without translation: a table the process
// may not write is refused like a missing one, although nothing is written.
constexpr const char kTableOpenMode[] = "r+b";

// The level of every built-in text.
constexpr int16_t kTableFailureLevel = 40;

// The built-in texts, two lines joined by CR LF each.
constexpr char kOpenFailureText[] =
    "The JX handler has encountered a file error while opening the Message Table.\r\n"
    "Notify an application design person.";
constexpr char kReadFailureText[] =
    "The JX handler has encountered a file error while accessing the Message Table.\r\n"
    "Notify an application design person.";
constexpr char kInvalidTableText[] =
    "The JX handler has encountered an invalid Message Table.\r\n"
    "Notify an application design person.";
static_assert(sizeof(kOpenFailureText) - 1 == 114);
static_assert(sizeof(kReadFailureText) - 1 == 116);
static_assert(sizeof(kInvalidTableText) - 1 == 94);

// A built-in text is followed by this many zero bytes in the result.
constexpr size_t kFailureTextZeros = 2;

// The failure result: the wanted number, the failure level and the text with
// its zero bytes; the rest of the text field stays zero.
template <size_t N>
MessageRecord FailureResult(int16_t number, const char (&text)[N]) {
  constexpr size_t kTextLength = N - 1;
  static_assert(kTextLength + kFailureTextZeros <= kMessageTextSize);
  MessageRecord result{};
  result.number = number;
  result.level = kTableFailureLevel;
  std::memcpy(result.text, text, kTextLength);
  std::memset(result.text + kTextLength, 0, kFailureTextZeros);
  return result;
}

// Closes the stream; a failed close does not change the result.
MessageRecord CloseAndReturn(std::FILE* stream, const MessageRecord& result) {
  std::fclose(stream);
  return result;
}

}  // namespace

MessageRecord LookupMessageInFile(HCTL control, int16_t number) {
  MessageRecord result{};
  const char* name = StringPropertyText(control, kOffErrorTableName);
  if (name[0] == '\0' || ErrCtl(control)->TableEnabled == 0) return result;

  std::FILE* stream = std::fopen(name, kTableOpenMode);
  if (stream == nullptr) return FailureResult(number, kOpenFailureText);

  uint8_t bytes[kRecordSize] = {};
  size_t got = std::fread(bytes, 1, kRecordSize, stream);
  if (std::ferror(stream)) return CloseAndReturn(stream, FailureResult(number, kReadFailureText));
  if (!IsValidTableHeader(bytes, got)) {
    return CloseAndReturn(stream, FailureResult(number, kInvalidTableText));
  }
  // The header is the last record read until a message follows it.
  DecodeMessageRecord(bytes, &result);

  for (;;) {
    got = std::fread(bytes, 1, kRecordSize, stream);
    if (std::ferror(stream)) return CloseAndReturn(stream, FailureResult(number, kReadFailureText));
    // A trailing piece shorter than a record is never compared.
    if (got < kRecordSize) return CloseAndReturn(stream, result);
    DecodeMessageRecord(bytes, &result);
    if (result.number == number) {
      const int16_t override = ErrCtl(control)->ErrorLevelOVD;
      if (override != 0) result.level = override;
      return CloseAndReturn(stream, result);
    }
    if (result.number > number) return CloseAndReturn(stream, result);
  }
}
