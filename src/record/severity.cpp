// The severity model's look-ups, and the checks that hold its table
// together.
#include "record/severity.h"

#include <iterator>

namespace {

constexpr bool BandsCoverEveryLevel() {
  if (kSeverityBands[0].lowest != INT16_MIN) return false;
  for (size_t i = 1; i < std::size(kSeverityBands); ++i) {
    if (kSeverityBands[i].lowest != kSeverityBands[i - 1].highest + 1) return false;
  }
  return kSeverityBands[std::size(kSeverityBands) - 1].highest == INT16_MAX;
}
static_assert(BandsCoverEveryLevel(), "the bands follow each other from the lowest level up");

constexpr const SeverityBand& BandOf(int16_t level) {
  for (const SeverityBand& band : kSeverityBands) {
    if (level >= band.lowest && level <= band.highest) return band;
  }
  return kSeverityBands[0];  // not reached: the bands cover every level
}
static_assert(BandOf(kHighestAnsweredLevel + 1).outcome == BandOutcome::kExplicitResult,
              "the entries of explicit results and above name no answer");
static_assert(BandOf(kNotFoundLevel).outcome == BandOutcome::kBox);

// The box styles and literal lengths as the system has always given them.
static_assert(BandOf(5).Style() == 64 && BandOf(15).Style() == 52 && BandOf(25).Style() == 562 &&
              BandOf(45).Style() == 16);
static_assert(BandOf(5).literalLength == 92 && BandOf(15).literalLength == 91 &&
              BandOf(25).literalLength == 137 && BandOf(45).literalLength == 83 &&
              BandOf(65).literalLength == 119);

// The last decimal digit of a level that gives the tens digit kTensLowDigit.
constexpr int16_t kLowDigitLowest = 1;
constexpr int16_t kLowDigitHighest = 5;
constexpr int16_t kDecimalBase = 10;

}  // namespace

const SeverityBand& BandForLevel(int16_t level) {
  return BandOf(level);
}

int16_t CodeAnswer(int16_t answer, int16_t level) {
  if (answer == IDOK && BandOf(level).okAcknowledges) return kResultAcknowledged;
  const int16_t digit = static_cast<int16_t>(level % kDecimalBase);
  const bool low = digit >= kLowDigitLowest && digit <= kLowDigitHighest;
  return static_cast<int16_t>(answer + (low ? kTensLowDigit : kTensOtherDigit));
}
