// Timestamps masked and entries compared with at most one piece missing.
#include "log_pieces.h"

#include <cctype>
#include <cstddef>

namespace faults_test {
namespace {

constexpr size_t kTimestampSize = 24;
constexpr char kMask[] = "<<<<<<<<timestamp>>>>>>>";
// Equal lengths keep each byte after a masked timestamp at its old offset, so masking does not
// change the size of an entry.
static_assert(sizeof kMask - 1 == kTimestampSize);

// "Www Mmm dd hh:mm:ss yyyy": A letter, d digit, the rest literal.
constexpr char kShape[] = "Aaa Aaa dd dd:dd:dd dddd";
static_assert(sizeof kShape - 1 == kTimestampSize);

bool IsTimestampAt(const std::string& text, size_t at) {
  if (at + kTimestampSize > text.size()) return false;
  for (size_t i = 0; i < kTimestampSize; ++i) {
    // The <cctype> tests are undefined for negative values, which a plain char can hold.
    const auto c = static_cast<unsigned char>(text[at + i]);
    switch (kShape[i]) {
      case 'A':
        if (!std::isupper(c)) return false;
        break;
      case 'a':
        if (!std::islower(c)) return false;
        break;
      case 'd':
        if (!std::isdigit(c)) return false;
        break;
      default:
        if (c != static_cast<unsigned char>(kShape[i])) return false;
    }
  }
  return true;
}

// appended is entry with one contiguous piece (possibly empty) taken out.
bool OnePieceShort(const std::string& entry, const std::string& appended) {
  // Must come first: a longer appended would index past entry below and make entry.size() - rest
  // wrap around.
  if (appended.size() > entry.size()) return false;
  size_t prefix = 0;
  while (prefix < appended.size() && appended[prefix] == entry[prefix]) ++prefix;
  // Taking the longest common prefix loses no match; what is left must be the tail of entry. For
  // "abcdef" and "abef", prefix is 2, rest is 2, and "ef" is found at offset 4. An empty appended
  // has rest 0 and fits any entry.
  const size_t rest = appended.size() - prefix;
  return entry.compare(entry.size() - rest, rest, appended, prefix, rest) == 0;
}

}  // namespace

std::string MaskTimestamps(const std::string& text) {
  std::string masked = text;
  for (size_t at = 0; at + kTimestampSize <= masked.size(); ++at) {
    // A timestamp starts with a capital and the mask holds none, so stepping on by one byte finds
    // nothing inside a mask.
    if (IsTimestampAt(masked, at)) masked.replace(at, kTimestampSize, kMask);
  }
  return masked;
}

::testing::AssertionResult IsEntryWithOnePieceMissing(const std::vector<std::string>& entries,
                                                      const std::string& appended) {
  const std::string masked = MaskTimestamps(appended);
  for (const std::string& entry : entries) {
    if (OnePieceShort(MaskTimestamps(entry), masked)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the log gained " << appended.size()
                                       << " bytes that are no known entry with one piece missing:\n"
                                       << appended;
}

}  // namespace faults_test
