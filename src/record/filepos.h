// Positions in a file, 64-bit: a log past 2 or 4 GB is ordinary, and the
// desktop's _llseek, whose LONG cannot name such a position, refuses it.
#pragma once

#include <cstdint>

#include "win/desktop.h"

// What SeekFile answers when the move fails.
constexpr int64_t kNoPosition = -1;

// Moves the file's position by offset from origin (FILE_BEGIN,
// FILE_CURRENT, FILE_END) and answers where it now is, or kNoPosition when
// the move fails (also when writes it passed on to the file were refused).
inline int64_t SeekFile(HFILE file, int64_t offset, DWORD origin) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER reached;
  reached.QuadPart = kNoPosition;
  if (!SetFilePointerEx(HandleOfFile(file), distance, &reached, origin)) return kNoPosition;
  return reached.QuadPart;
}
