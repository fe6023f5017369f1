// The comma-delimited log as the parser sees it: a record opens with its
// quoted timestamp after the CR LF that ends the record before it, ends
// with the closing quote of its last value, and records joined into one
// need a first record whose fields before the message read.
#include "format.h"

namespace dizez::logs::detail {
namespace {

// The first record may follow other bytes without a CR LF.
size_t FirstCommaStart(std::string_view bytes, size_t from, size_t* skip) {
  size_t comma = FindCommaStart(bytes, from);
  for (size_t at = bytes.find(kQuote, from); at != std::string_view::npos && at < comma;
       at = bytes.find(kQuote, at + 1)) {
    if (IsCommaStart(bytes.substr(at))) {
      comma = at;
      break;
    }
  }
  const bool bare = comma != std::string_view::npos && bytes[comma] == kQuote;
  *skip = bare ? 0 : kCrLf.size();
  return comma;
}

bool CommaCanEnd(std::string_view piece) {
  return !piece.empty() && piece.back() == kQuote;
}

// A record followed by a torn and fenced start reads whole too, its last
// value holding the start: the torn record is the likelier.
size_t CommaBeforeTornStart(std::string_view piece, const PieceResult& whole) {
  if (whole.end != piece.size()) return std::string_view::npos;
  return WithoutFencedStart(piece);
}

}  // namespace

const FormatReading kCommaReading = {
    .format = LogFormat::Comma,
    .separator = kCrLf,
    .opening = kQuote,
    .startSize = kCommaStartSize + kCrLf.size(),
    .isStart = IsCommaStart,
    .findStart = FindCommaStart,
    .findFirstStart = FirstCommaStart,
    .canEnd = CommaCanEnd,
    .parse = ParseCommaRecord,
    .parsePrefix = ParseCommaRecordPrefix,
    .beforeTornStart = CommaBeforeTornStart,
    .landmarks = nullptr,
    .wholeMarks = 0,
    .frontReads = CommaFrontReads,
    .frontSize = kCommaFrontSize,
    .tornReason = "a record that is not whole",
    .joinedReason = ", or one whose value holds a CR LF and the record",
    .tornStartReason =
        "a record torn in its timestamp and closed by the next writer (or the end of the "
        "last value before it, which is read without it)",
};

}  // namespace dizez::logs::detail
