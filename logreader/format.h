// A log format as the reader sees it: where its entries start, how one is
// parsed, what joined pieces must hold to read as one entry, and what the
// parser says of the bytes around an entry. One description a format, in a
// file of its own (text_format.cpp, comma_format.cpp); the parser and the
// segment reader take every choice between formats from it, found through
// the table of formats (record/logformats.h) once a log's format is known.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "layout.h"
#include "record/logformats.h"

namespace dizez::logs::detail {

struct FormatReading {
  LogFormat format;
  // The bytes that stand before every entry but one that opens the log
  // (the comma log's CR LF; none in the text log). A start found in the
  // bytes is at them; the entry begins after them.
  std::string_view separator;
  // An entry's first byte.
  char opening;
  // The bytes from a start's position that show a whole start.
  size_t startSize;
  // Whether at holds a whole entry start (at its first byte, no separator).
  bool (*isStart)(std::string_view at);
  // The first start in bytes at or after from, or npos.
  size_t (*findStart)(std::string_view bytes, size_t from);
  // The first start of a log whose format is not known yet, or npos: the
  // first entry may follow other bytes without its separator. *skip is the
  // length of the separator before it (0 for an entry without one).
  size_t (*findFirstStart)(std::string_view bytes, size_t from, size_t* skip);
  // Whether a piece's last bytes can end an entry as parse takes it.
  bool (*canEnd)(std::string_view piece);
  // The piece as exactly one entry; as an entry followed by bytes that are
  // not one.
  PieceResult (*parse)(std::string_view piece, Entry& entry);
  PieceResult (*parsePrefix)(std::string_view piece, Entry& entry);
  // Where an entry that whole read from piece would end without the start
  // of a torn entry after it (a writer killed within it, the next one
  // ending it), when piece ends so; npos else. The part before is parsed
  // again and taken when it reads whole.
  size_t (*beforeTornStart)(std::string_view piece, const PieceResult& whole);
  // What pieces joined into one entry must hold: the landmarks (bits) that
  // the pieces show between them (landmarks nullptr: none), and a front
  // that the bytes from the first piece's start, at most frontSize of
  // them, read as (frontReads nullptr: none).
  unsigned (*landmarks)(std::string_view piece);
  unsigned wholeMarks;
  bool (*frontReads)(std::string_view front);
  size_t frontSize;
  // What the parser reports: an entry that is not whole; the words added
  // when the pieces up to a later entry would read as one too; the bytes
  // of a torn start after an entry (beforeTornStart).
  std::string_view tornReason;
  std::string_view joinedReason;
  std::string_view tornStartReason;
};

#define DIZEZ_DECLARE_READING(value, name, title, word, writer, reading) \
  extern const FormatReading reading;
DIZEZ_LOG_FORMATS(DIZEZ_DECLARE_READING)
#undef DIZEZ_DECLARE_READING

// The description of a format, and every format's, in the table's order.
const FormatReading& ReadingOf(LogFormat format);
std::span<const FormatReading* const> Readings();
// The most bytes that any format's start takes.
size_t LongestStart();

}  // namespace dizez::logs::detail
