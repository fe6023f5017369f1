// Byte scans of the log reader: the search for a fixed run of bytes (an
// entry start, a line that follows a free text, a quote-comma place) over
// a log's bytes, sixteen places at a time with SSE2 (every x86-64), else
// from the hits of memchr.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dizez::logs::detail {

// A run of bytes looked for by two of its bytes: where both stand, the
// whole run is compared. Two bytes that are rare together in a log (a
// quote and a comma, the star line's last star and the slash of
// "Date/Time") make the comparisons few; the search stays linear whatever
// the bytes.
class Needle {
 public:
  // first < second < text.size(); text must outlive the Needle.
  constexpr Needle(std::string_view text, size_t first, size_t second)
      : text_(text), first_(first), second_(second) {}
  std::string_view text() const { return text_; }

  // The first place at or after from where the run stands whole, or npos.
  size_t Find(std::string_view bytes, size_t from) const {
    return Scan(bytes, from, [](size_t) { return true; });
  }
  // Every place where the run stands whole, in order, appended to places.
  template <typename Places>
  void FindAll(std::string_view bytes, Places& places) const {
    Scan(bytes, 0, [&](size_t at) {
      places.push_back(at);
      return false;
    });
  }

 private:
  // Calls take(at) at each place from from on, in order, until it returns
  // true; returns that place, or npos.
  template <typename Take>
  size_t Scan(std::string_view bytes, size_t from, Take take) const {
    const size_t length = text_.size();
    if (from > bytes.size() || bytes.size() - from < length) return std::string_view::npos;
    const char* const s = bytes.data();
    const char a = text_[first_];
    const char b = text_[second_];
    const size_t last = bytes.size() - length;  // the last place the run fits
    size_t i = from;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 15 <= last; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + first_));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + second_));
      unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(y, vb))));
      for (; mask != 0; mask &= mask - 1) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        if (Whole(s + at) && take(at)) return at;
      }
    }
#endif
    while (i <= last) {
      const void* hit = std::memchr(s + i + first_, a, last - i + 1);
      if (hit == nullptr) break;
      const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - s) - first_;
      if (s[at + second_] == b && Whole(s + at) && take(at)) return at;
      i = at + 1;
    }
    return std::string_view::npos;
  }
  // Whether the run stands at at (its two bytes known to).
  bool Whole(const char* at) const {
    return text_.size() <= 2 || std::memcmp(at, text_.data(), text_.size()) == 0;
  }

  std::string_view text_;
  size_t first_;
  size_t second_;
};

}  // namespace dizez::logs::detail
