// The look-up that reads the message table file itself, through the
// desktop's file calls: read from the start, in pieces of whole records, up
// to the first record whose number is not below the wanted one. A table that
// cannot be used answers with a built-in text.
#include <algorithm>
#include <cstring>

#include "record/errctl.h"
#include "record/filepos.h"
#include "record/hoststr.h"
#include "table/table.h"
#include "win/desktop.h"

namespace {

// The table is opened for update: a table the process may not write is
// refused like a missing one, although nothing is written. (The desktop
// opens only regular files, so a FIFO or device is refused at the open,
// which neither waits nor acts.)
constexpr UINT kTableOpenStyle = OF_READWRITE;
constexpr long kReadFailed = HFILE_ERROR;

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

// The records are read in pieces of whole records: first a few, then
// twice as many each time, so a look-up near the start reads little, and
// one far down the table makes few large reads. Library-wide: a look-up
// runs to its end before another begins.
constexpr size_t kFirstPieceRecords = 20;
uint8_t g_piece[kLargestPieceRecords * kRecordSize];

// Whether the file is longer than the size limit: 1 or 0, and the file back
// at its start; -1 when a move fails.
int PassesTheSizeLimit(HFILE file) {
  const int64_t length = SeekFile(file, 0, FILE_END);
  if (length == kNoPosition || SeekFile(file, 0, FILE_BEGIN) != 0) return -1;
  return static_cast<uint64_t>(length) > kTableSizeLimit ? 1 : 0;
}

// Reads count bytes (fewer only at the end of the file) into the piece;
// kReadFailed when the read fails.
long ReadPiece(HFILE file, size_t count) {
  return _hread(file, g_piece, static_cast<long>(count));
}

// Closes the file; a failed close does not change the result.
int CloseAndReturn(HFILE file, int found) {
  _lclose(file);
  return found;
}

// Closes the file and answers with a built-in text (found, as the wanted
// number's message).
template <size_t N>
int CloseAndFail(HFILE file, int16_t number, const char (&text)[N], MessageRecord* found) {
  *found = FailureResult(number, text);
  return CloseAndReturn(file, 1);
}

}  // namespace

int LookupMessageInFile(HCTL control, int16_t number, MessageRecord* found) {
  *found = MessageRecord{};
  const char* name = StringPropertyText(control, kOffErrorTableName);
  if (name[0] == '\0' || ErrCtl(control)->TableEnabled == 0) return 0;

  // (The desktop tells whoever watches its diagnostics why a file could
  // not be opened or read; the user sees only the built-in text.)
  OFSTRUCT reopen{};
  const HFILE file = OpenFile(name, &reopen, kTableOpenStyle);
  if (file == HFILE_ERROR) {
    *found = FailureResult(number, kOpenFailureText);
    return 1;
  }
  // A file over the limit is refused before any of it is read.
  const int past = PassesTheSizeLimit(file);
  if (past < 0) return CloseAndFail(file, number, kReadFailureText, found);
  if (past > 0) return CloseAndFail(file, number, kInvalidTableText, found);

  // The first piece holds the header and the records after it.
  size_t records = kFirstPieceRecords;
  long read = ReadPiece(file, records * kRecordSize);
  if (read == kReadFailed) return CloseAndFail(file, number, kReadFailureText, found);
  size_t got = static_cast<size_t>(read);
  size_t total = got;
  // The file ended inside the header: what was read is all there is.
  if (got < kRecordSize) std::memset(g_piece + got, 0, kRecordSize - got);
  if (!IsValidTableHeader(g_piece, got)) {
    return CloseAndFail(file, number, kInvalidTableText, found);
  }
  // The header is the last record read until a message follows it.
  DecodeMessageRecord(g_piece, found);
  size_t first = 1;

  for (;;) {
    // The whole records of the piece, compared in file order; a trailing
    // piece shorter than a record is never compared.
    const size_t whole = got / kRecordSize;
    for (size_t i = first; i < whole; ++i) {
      const uint8_t* record = g_piece + i * kRecordSize;
      const int16_t recordNumber = DecodeInt16(record + kNumberOffset);
      if (recordNumber < number) continue;
      DecodeMessageRecord(record, found);
      if (recordNumber != number) return CloseAndReturn(file, 0);
      const int16_t override = ErrCtl(control)->ErrorLevelOVD;
      if (override != 0) found->level = override;
      return CloseAndReturn(file, 1);
    }
    if (whole > first) DecodeMessageRecord(g_piece + (whole - 1) * kRecordSize, found);
    if (got < records * kRecordSize) return CloseAndReturn(file, 0);
    // A file that grew past the limit while it was read is refused as well.
    if (total >= kTableSizeLimit) {
      read = ReadPiece(file, 1);
      if (read == kReadFailed) return CloseAndFail(file, number, kReadFailureText, found);
      if (read > 0) return CloseAndFail(file, number, kInvalidTableText, found);
      return CloseAndReturn(file, 0);
    }
    records = records * 2 < kLargestPieceRecords ? records * 2 : kLargestPieceRecords;
    records = std::min(records, (kTableSizeLimit - total) / kRecordSize);
    read = ReadPiece(file, records * kRecordSize);
    if (read == kReadFailed) return CloseAndFail(file, number, kReadFailureText, found);
    got = static_cast<size_t>(read);
    total += got;
    first = 0;
  }
}
