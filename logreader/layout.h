// What the log reader's parts share: the layout of both logs as a reader
// sees it (over the layout the writers write, log/layout.h), the finding of
// entry starts, and the parse of one settled piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dizez/logreader.h"
#include "log/layout.h"

namespace dizez::logs::detail {

constexpr size_t kLogOnlySize = kLogOnlyText.size();
static_assert(kLogOnlySize == 58);

// A text entry begins with its star line and then the date line's label.
constexpr size_t kTextStartSize = kLineWidth + kDateLabel.size();
// A comma record begins with the quoted timestamp and its comma.
constexpr size_t kCommaStartSize = 1 + kTimestampSize + 2;

// Whether at holds a whole entry start of its format (at least its size).
bool IsTextStart(std::string_view at);
bool IsCommaStart(std::string_view at);
// The first entry start in bytes at or after from, or npos. A comma start
// other than at 0 is the CR LF before a record; the position is the CR's.
size_t FindTextStart(std::string_view bytes, size_t from);
size_t FindCommaStart(std::string_view bytes, size_t from);

// The outcome of parsing one piece that should hold exactly one entry.
struct PieceResult {
  bool ok = false;
  std::string reason;  // why it failed, or why it was ambiguous
  size_t end = 0;      // the entry's end in the piece (text: after its stars)
};
// piece starts at a text entry's star line; what follows its closing star
// line is left to the caller (end tells where the entry stops).
PieceResult ParseTextEntry(std::string_view piece, Entry& entry);
// record starts at the opening quote of the timestamp, without the CR LF
// before it, and must end with the closing quote of the last field.
PieceResult ParseCommaRecord(std::string_view record, Entry& entry);
// Whether the fields before the message of a record starting record can be
// read from its first kCommaFrontSize bytes (the most they take): records
// joined into one need that of their first one.
constexpr size_t kCommaFrontSize = 2048;
bool CommaFrontReads(std::string_view record);
// The first record that a prefix of piece holds, ending at a quote; end
// tells where. For a record followed by bytes that are not one.
PieceResult ParseCommaRecordPrefix(std::string_view piece, Entry& entry);

// Where a record that reads whole would end without the start of a torn
// record after it: a writer killed within the next record's quoted
// timestamp leaves a CR LF, a quote and part of a timestamp, and the next
// writer closes the open quote, so the bytes read as the end of the last
// value. npos when record does not end so.
size_t WithoutFencedStart(std::string_view record);

// Which of the fixed lines after a text entry's free texts stand whole in
// piece: the lines from "Module: " to the message's dashes (kWhereMark),
// from the response's dashes to the application heading's (kResponseMark).
// Neither holds a line of stars, so none of them runs across an entry start:
// pieces joined into one entry hold them only where one of the pieces does.
constexpr unsigned kWhereMark = 1;
constexpr unsigned kResponseMark = 2;
unsigned TextLandmarks(std::string_view piece);

// Whether piece ends with a text entry's closing star line and the CR LF
// before it.
bool EndsWithClosingLine(std::string_view piece);

// Where a text entry that reads whole would end without the start of a torn
// entry after it: a writer killed within the next entry's star line or its
// date label leaves the stars (and part of the label), and the next writer
// ends that line before its own star line, so the bytes read as a user text
// that holds a line of stars. npos when piece does not end so.
size_t WithoutTornTextStart(std::string_view piece);

// A decimal number as the writers form it: an optional "-", no leading
// zeros, within [low, high].
bool ParseDecimal(std::string_view text, int64_t low, int64_t high, int64_t& value);

}  // namespace dizez::logs::detail
