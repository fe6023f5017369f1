// The decimal form of numbers, as the box text and both logs write them.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>

// Space for the decimal form of any signed 32-bit value: "-2147483648".
constexpr size_t kDecimalCapacity = 11;

// The decimal form of value into out (at least kDecimalCapacity bytes, no
// terminator); returns its length.
inline size_t FormatDecimal(int32_t value, char* out) {
  return static_cast<size_t>(std::to_chars(out, out + kDecimalCapacity, value).ptr - out);
}
