// fnmatch without flags (posix/fnmatch.h): "*" any run, "?" any one
// character, "[...]" a set (ranges, "!" or "^" negating, "]" first taken
// as itself), "\" quoting the next character. Backtracks over the last "*"
// only, so the time is at most the pattern's length times the string's.
#include <fnmatch.h>

#include <cstring>

namespace {

// Whether C is in the set that starts at SET (after its "["); END is set
// to the character after its "]", or to null when the set is not closed.
bool InSet(const char* set, unsigned char c, const char** end) {
  bool negated = false;
  if (*set == '!' || *set == '^') {
    negated = true;
    ++set;
  }
  bool found = false;
  bool first = true;
  while (*set != '\0' && (first || *set != ']')) {
    first = false;
    unsigned char low = static_cast<unsigned char>(*set);
    if (low == '\\' && set[1] != '\0') low = static_cast<unsigned char>(*++set);
    ++set;
    unsigned char high = low;
    if (*set == '-' && set[1] != ']' && set[1] != '\0') {
      const char* top = set + 1;
      if (*top == '\\' && top[1] != '\0') ++top;
      high = static_cast<unsigned char>(*top);
      set = top + 1;
    }
    if (low <= c && c <= high) found = true;
  }
  if (*set != ']') {
    *end = nullptr;
    return false;
  }
  *end = set + 1;
  return found != negated;
}

}  // namespace

int fnmatch(const char* pattern, const char* string, int) {
  const char* starP = nullptr;
  const char* starS = nullptr;
  const char* p = pattern;
  const char* s = string;
  while (true) {
    if (*p == '*') {
      while (*p == '*') ++p;
      starP = p;
      starS = s;
      continue;
    }
    if (*s == '\0') {
      if (*p == '\0') return 0;
    } else {
      bool step = false;
      const char* next = p + 1;
      if (*p == '?') {
        step = true;
      } else if (*p == '[') {
        const char* end = nullptr;
        step = InSet(p + 1, static_cast<unsigned char>(*s), &end);
        if (end != nullptr) {
          next = end;
        } else {
          step = *s == '[';  // an open "[" is itself
        }
      } else if (*p == '\\' && p[1] != '\0') {
        step = p[1] == *s;
        next = p + 2;
      } else {
        step = *p != '\0' && *p == *s;
      }
      if (step) {
        p = next;
        ++s;
        continue;
      }
    }
    if (starP == nullptr || *starS == '\0') return FNM_NOMATCH;
    p = starP;
    s = ++starS;
  }
}
