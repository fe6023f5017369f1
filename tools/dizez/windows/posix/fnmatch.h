// <fnmatch.h> for the Windows build of the tool: shell patterns ("*", "?",
// "[...]" with ranges and "!" or "^", "\" quoting the next character)
// matched as the GNU C library does without flags (posix_match.cpp).
#pragma once

#define FNM_NOMATCH 1

// 0 when STRING matches PATTERN, FNM_NOMATCH otherwise; FLAGS must be 0.
int fnmatch(const char* pattern, const char* string, int flags);
