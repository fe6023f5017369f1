// The look-up that reads the message table file itself: a buffered stream
// read from the start, in pieces of whole records, up to the first record
// whose number is not below the wanted one. A table that cannot be used
// answers with a built-in text.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "record/errctl.h"
#include "record/hoststr.h"
#include "record/textcut.h"
#include "table/table.h"
#include "win/desktop.h"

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

// The records are read in pieces of whole records: first as many as the
// stream's usual 4 KB buffer holds, then twice as many each time, so a
// look-up near the start reads what a record-by-record read would, and one
// far down the table makes few large reads. The stream's own buffer is one
// first piece long: every piece is a whole number of buffers, which the
// stream reads straight into the piece. Library-wide: a look-up runs to its
// end before another begins.
constexpr size_t kFirstPieceRecords = 20;
constexpr size_t kStreamBufferSize = kFirstPieceRecords * kRecordSize;
static_assert(kStreamBufferSize <= 4096);
// The file's bytes are copied into these by the kernel, which copies into a
// page-aligned buffer at full speed; into one starting elsewhere in a page,
// some processors take up to three times as long.
constexpr size_t kPageAlignment = 4096;
alignas(kPageAlignment) char g_streamBuffer[kStreamBufferSize];
alignas(kPageAlignment) uint8_t g_piece[kLargestPieceRecords * kRecordSize];

// Whether the file holds a byte past the size limit: 1 or 0, found by a
// look at that byte, and the stream back at its start; -1 when the look or
// the seek back fails. (Not by the file's length: a stream's long cannot
// hold the length of a file of 2 or 4 GB on every desktop, while the limit
// fits it on all of them.)
int PassesTheSizeLimit(std::FILE* stream) {
  static_assert(kTableSizeLimit <= 0x7FFFFFFF, "a position a 32-bit long holds");
  if (std::fseek(stream, static_cast<long>(kTableSizeLimit), SEEK_SET) != 0) return -1;
  const bool more = std::fgetc(stream) != EOF;
  if (std::ferror(stream) || std::fseek(stream, 0, SEEK_SET) != 0) return -1;
  return more ? 1 : 0;
}

// Space for the line that tells why the table could not be used, and for the
// table's name in it.
constexpr size_t kReportCapacity = 640;
constexpr size_t kReportNameCapacity = 512;

// Tells whoever watches the program's diagnostics why the table could not
// be opened or read (the user sees only the built-in text).
void ReportTableFailure(const char* verb, const char* name, const char* purpose,
                        const char* reason) {
  char line[kReportCapacity];
  std::snprintf(line, sizeof line, "cannot %s %.*s%s: %s", verb,
                static_cast<int>(CharacterCut(name, kReportNameCapacity)), name, purpose, reason);
  OutputDebugString(line);
}

void ReportTableFailure(const char* verb, const char* name, const char* purpose, int error) {
  ReportTableFailure(verb, name, purpose, std::strerror(error));
}

// A FIFO, socket or device: opening one may wait (for a writer, a line, a
// carrier) or act (a device may start on being opened), and reading one may
// wait for ever, so the name is refused before anything is opened. What
// cannot be looked at is left to the open, which reports it.
bool NamesAStreamOrDevice(const char* name) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(name, error).type();
  if (error) return false;
  return type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket ||
         type == std::filesystem::file_type::block || type == std::filesystem::file_type::character;
}

// Reports the failed read, closes the stream and answers with the built-in
// text.
MessageRecord ReadFailure(std::FILE* stream, const char* name, int16_t number) {
  ReportTableFailure("read", name, "", errno);
  std::fclose(stream);
  return FailureResult(number, kReadFailureText);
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

  if (NamesAStreamOrDevice(name)) {
    ReportTableFailure("open", name, " for reading", "not a regular file");
    return FailureResult(number, kOpenFailureText);
  }
  std::FILE* stream = std::fopen(name, kTableOpenMode);
  if (stream == nullptr) {
    ReportTableFailure("open", name, " for reading", errno);
    return FailureResult(number, kOpenFailureText);
  }
  std::setvbuf(stream, g_streamBuffer, _IOFBF, kStreamBufferSize);
  // A file over the limit is refused before any of it is read.
  const int past = PassesTheSizeLimit(stream);
  if (past < 0) return ReadFailure(stream, name, number);
  if (past > 0) return CloseAndReturn(stream, FailureResult(number, kInvalidTableText));

  // The first piece holds the header and the records after it.
  size_t records = kFirstPieceRecords;
  size_t got = std::fread(g_piece, 1, records * kRecordSize, stream);
  size_t total = got;
  if (got < kRecordSize) {
    if (std::ferror(stream)) return ReadFailure(stream, name, number);
    // The file ended inside the header: what was read is all there is.
    std::memset(g_piece + got, 0, kRecordSize - got);
  }
  if (!IsValidTableHeader(g_piece, got)) {
    return CloseAndReturn(stream, FailureResult(number, kInvalidTableText));
  }
  // The header is the last record read until a message follows it.
  DecodeMessageRecord(g_piece, &result);
  size_t first = 1;

  for (;;) {
    // The whole records of the piece, compared in file order; a trailing
    // piece shorter than a record is never compared.
    const size_t whole = got / kRecordSize;
    for (size_t i = first; i < whole; ++i) {
      const uint8_t* record = g_piece + i * kRecordSize;
      const int16_t recordNumber = DecodeInt16(record + kNumberOffset);
      if (recordNumber < number) continue;
      DecodeMessageRecord(record, &result);
      if (recordNumber == number) {
        const int16_t override = ErrCtl(control)->ErrorLevelOVD;
        if (override != 0) result.level = override;
      }
      return CloseAndReturn(stream, result);
    }
    if (whole > first) DecodeMessageRecord(g_piece + (whole - 1) * kRecordSize, &result);
    // Only once the records read before it are compared does a failed read
    // count, as it would reading record by record.
    if (std::ferror(stream)) return ReadFailure(stream, name, number);
    if (got < records * kRecordSize) return CloseAndReturn(stream, result);
    // A file that grew past the limit while it was read is refused as well.
    if (total >= kTableSizeLimit) {
      const bool more = std::fgetc(stream) != EOF;
      if (std::ferror(stream)) return ReadFailure(stream, name, number);
      return CloseAndReturn(stream, more ? FailureResult(number, kInvalidTableText) : result);
    }
    records = records * 2 < kLargestPieceRecords ? records * 2 : kLargestPieceRecords;
    records = std::min(records, (kTableSizeLimit - total) / kRecordSize);
    got = std::fread(g_piece, 1, records * kRecordSize, stream);
    total += got;
    first = 0;
  }
}
