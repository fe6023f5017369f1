// Cutting a text to a byte limit without splitting a character: a cut that
// would fall inside a well-formed UTF-8 sequence moves back to the start of
// that sequence, so that a text of valid UTF-8 stays valid once cut. Other
// bytes (a single-byte character set, broken sequences) are cut at the
// limit.
#pragma once

#include <cstddef>

// The length of the zero-terminated text, at most limit bytes, never
// ending inside a well-formed UTF-8 sequence. Reads at most 3 bytes beyond
// the limit, and none beyond the terminator.
size_t CharacterCut(const char* text, size_t limit);
