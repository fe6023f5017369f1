// The text log as the parser sees it: an entry opens with its star line and
// the date label, ends with its closing star line, and pieces joined into
// one entry must hold the fixed lines after the free texts.
#include "format.h"

namespace dizez::logs::detail {
namespace {

size_t FirstTextStart(std::string_view bytes, size_t from, size_t* skip) {
  *skip = 0;
  return FindTextStart(bytes, from);
}

// A closing star line, or one followed by a torn entry's start.
bool TextCanEnd(std::string_view piece) {
  return EndsWithClosingLine(piece) || WithoutTornTextStart(piece) != std::string_view::npos;
}

size_t TextBeforeTornStart(std::string_view piece, const PieceResult&) {
  return WithoutTornTextStart(piece);
}

}  // namespace

const FormatReading kTextReading = {
    .format = LogFormat::Text,
    .separator = {},
    .opening = kStar,
    .startSize = kTextStartSize,
    .isStart = IsTextStart,
    .findStart = FindTextStart,
    .findFirstStart = FirstTextStart,
    .canEnd = TextCanEnd,
    .parse = ParseTextEntry,
    .parsePrefix = ParseTextEntry,
    .beforeTornStart = TextBeforeTornStart,
    .landmarks = TextLandmarks,
    .wholeMarks = kWhereMark | kResponseMark,
    .frontReads = nullptr,
    .frontSize = 0,
    .tornReason = "an entry that is not whole",
    .joinedReason = ", or one whose text holds the entry",
    .tornStartReason = "an entry that is not whole",
};

}  // namespace dizez::logs::detail
