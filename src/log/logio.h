// What the two log writers share: the gate, one open log file with its
// failure flag and the block its entry is composed in, and the answer rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "host/vbapi.h"
#include "log/log.h"
#include "record/decimal.h"
#include "record/errctl.h"
#include "record/filepos.h"
#include "record/textcut.h"
#include "win/desktop.h"

// The block an entry is composed in, the library's own: every entry but
// one with long free texts fits it. (One entry is composed at a time: on
// the host's one thread, and nothing reaches the host while it is.)
constexpr size_t kEntryCapacity = 64 * 1024;
extern char g_entryBlock[kEntryCapacity];

// Both writers append through one of these: the open log, the length it
// had when the entry began (under the lock), the entry as composed so far,
// and whether a write failed. The entry is composed whole and reaches the
// file in one write (_lwrite) at the close, so that no other process sees
// a part of it; a longer one is composed in a block of global memory of its
// own. Where no block can be had, what is composed goes to the file each
// time the block fills, in several writes. After the first failed write
// nothing more is written, and the close takes the log back to start: an
// entry is whole or absent.
struct LogOutput {
  HFILE file;
  int64_t start;
  bool failed;
  const char* name;
  // The log is the one whose end this process keeps (found by ReadLogTail).
  bool named;
  // Opened for reading too; a log that may only be written is appended to
  // without the look at its end.
  bool readable;
  // The entry: bytes[0, length) of a block of capacity bytes, g_entryBlock
  // or (block not 0) the block's.
  char* bytes;
  size_t length;
  size_t capacity;
  HGLOBAL block;
};

// Opens the log (OpenLogFile) into out. 1 when opened, 0 when it cannot be.
// (Inline, as FinishLog is: every frame that stands between a writer and
// a system call costs a mispredicted return once the call comes back.)
// speed: comma_record_vs_same_calls_floor
inline int OpenLogOutput(LogOutput& out, const char* logName) {
  out.failed = false;
  out.named = false;
  out.start = 0;
  out.name = logName != nullptr ? logName : "";
  out.bytes = g_entryBlock;
  out.length = 0;
  out.capacity = kEntryCapacity;
  out.block = 0;
  out.file = OpenLogFile(logName, &out.start, &out.readable);
  return out.file != HFILE_ERROR ? 1 : 0;
}
// Reads the log's last bytes, at most count, into tail, and leaves the log
// appending at its end again: what a writer looks at to see whether the log
// ends where a whole entry ends. The bytes read; 0 for an empty log, one
// that may not be read, one whose end cannot be read (then the entry fails:
// its bytes could land on a torn entry there, unfenced), and one that ends
// where this process's last entry to it ended (nobody has written it since:
// nothing to look at).
size_t ReadLogTail(LogOutput& out, char* tail, size_t count);

// The user log title and field pairs an entry shows.
constexpr size_t kUserLogCount = std::size(kUserLogPairs);

// What an entry writes from the control's record, read in one visit to it
// (no host call stands between the reads): the numbers, and the string
// properties as their handles, each text fetched (HszText) when it is
// written. From the visit to the entry's last write nothing reaches the
// host but those fetches, so no string is created or released meanwhile.
struct EntryValues {
  int16_t number;
  int16_t level;
  int16_t levelOverride;
  int16_t response;
  int32_t line;
  HSZ userId;
  HSZ exeName;
  HSZ module;
  HSZ procedure;
  HSZ message;
  HSZ logText;
  HSZ titles[kUserLogCount];
  HSZ fields[kUserLogCount];
};

// Reads the entry's values into *values: 1 when there is an entry to write;
// 0, reading nothing more, when logging is switched off (LogEnabled zero) or
// bypassed for this error (BypassLog non-zero), or when the control has no
// record.
int ReadEntryValues(HCTL hctl, EntryValues* values);

// True when the entry names the user's answer: ErrorNumber non-zero, action
// not ActionLogOnly, ErrorLevel kHighestAnsweredLevel or lower.
bool LogNamesAnswer(const EntryValues& values, int16_t action);

// The largest single write: every count below it is told apart from the
// failure value of _lwrite.
constexpr size_t kMaxWrite = INT32_MAX;

// Adds bytes that do not fit the block: to a larger block, or (none to be
// had) after what is composed has gone to the file.
void PutBeyondCapacity(LogOutput& out, const void* bytes, size_t count);
// Writes what is composed to the file and empties the block: one write, in
// pieces of kMaxWrite only past it. Nothing after a failed write.
void WriteComposed(LogOutput& out);
// Gives a block the entry grew into back.
void ReleaseEntryBlock(LogOutput& out);

// Adds bytes (of any length, 0 included) to the entry.
inline void PutBytes(LogOutput& out, const void* bytes, size_t count) {
  if (count > out.capacity - out.length) {
    PutBeyondCapacity(out, bytes, count);
    return;
  }
  if (count != 0) std::memcpy(out.bytes + out.length, bytes, count);
  out.length += count;
}
inline void PutByte(LogOutput& out, char byte) {
  if (out.length == out.capacity) {
    PutBeyondCapacity(out, &byte, 1);
    return;
  }
  out.bytes[out.length++] = byte;
}
// A limit that keeps a text whole.
constexpr size_t kWholeText = SIZE_MAX;
// The length of a zero-terminated text, at most limit, never ending inside
// a UTF-8 character (CharacterCut); a cut value leaves its place's blanks.
inline size_t TextLength(const char* text, size_t limit) {
  if (limit == kWholeText) return std::strlen(text);
  // A text that ends before the limit is whole.
  if (const void* end = std::memchr(text, '\0', limit)) {
    return static_cast<size_t>(static_cast<const char*>(end) - text);
  }
  return CharacterCut(text, limit);
}
// A zero-terminated text, at most limit bytes of it.
inline void PutText(LogOutput& out, const char* text, size_t limit) {
  PutBytes(out, text, TextLength(text, limit));
}
// CR LF.
inline void PutLineEnd(LogOutput& out) {
  static constexpr char kLineEnd[] = {'\r', '\n'};
  PutBytes(out, kLineEnd, sizeof kLineEnd);
}
// What the close of an entry does before the file is closed: end is where
// the held bytes ended once passed on (kNoPosition when they were not
// taken); a failed entry is cut back.
void SettleEntry(LogOutput& out, int64_t end);
// Writes the entry (one write) and closes the file; 1 when every write and
// the close succeeded, else 0, and the log is first cut back to where the
// entry began (when the desktop lets it be, and nobody else has cut or
// appended to the log since the open).
inline int FinishLog(LogOutput& out) {
  WriteComposed(out);
  if (out.block != 0) ReleaseEntryBlock(out);
  // The move passes bytes the desktop holds on and says whether the file
  // took them.
  SettleEntry(out, SeekFile(out.file, 0, FILE_CURRENT));
  if (_lclose(out.file) == HFILE_ERROR) out.failed = true;
  return out.failed ? 0 : 1;
}
