// The log formats the reader knows, from the table of formats: the
// description of each and the word it is named by.
#include <algorithm>

#include "format.h"

namespace dizez::logs {

// Each row's enumerator has the row's value.
#define DIZEZ_ENUMERATOR_VALUE(value, name, title, word, writer, reading) \
  static_assert(static_cast<int>(LogFormat::name) == value,               \
                "LogFormat::" #name " is its row's value");
DIZEZ_LOG_FORMATS(DIZEZ_ENUMERATOR_VALUE)
#undef DIZEZ_ENUMERATOR_VALUE

namespace {

#define DIZEZ_READING(value, name, title, word, writer, reading) &detail::reading,
constexpr const detail::FormatReading* kReadings[] = {DIZEZ_LOG_FORMATS(DIZEZ_READING)};
#undef DIZEZ_READING

#define DIZEZ_WORD(value, name, title, word, writer, reading) word,
constexpr std::string_view kWords[] = {DIZEZ_LOG_FORMATS(DIZEZ_WORD)};
#undef DIZEZ_WORD

}  // namespace

std::string_view FormatName(LogFormat format) {
  return kWords[static_cast<size_t>(format)];
}

std::optional<LogFormat> FormatNamed(std::string_view word) {
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if (word == kWords[i]) return static_cast<LogFormat>(i);
  }
  return std::nullopt;
}

namespace detail {

const FormatReading& ReadingOf(LogFormat format) {
  return *kReadings[static_cast<size_t>(format)];
}

std::span<const FormatReading* const> Readings() {
  return kReadings;
}

size_t LongestStart() {
  static const size_t longest = [] {
    size_t most = 0;
    for (const FormatReading* reading : kReadings) most = std::max(most, reading->startSize);
    return most;
  }();
  return longest;
}

}  // namespace detail
}  // namespace dizez::logs
