// The round trip as a property: errors described with generated values
// (frame-shaped lines, stars, CR LF, quotes, commas, Latin-1 bytes, every
// length edge of the text layout), each logged by the control through the
// host between two plain entries, in both logs, read back field for field
// (tests/support/log_roundtrip.h says what may read otherwise). The seed is
// fixed, so a failure names the case that shows it.
#include <filesystem>
#include <random>

#include "reader_support.h"
#include "support/log_roundtrip.h"

namespace reader_test {
namespace {

namespace roundtrip = dizez_test::roundtrip;

constexpr unsigned kSeed = 20270104;
constexpr int kCases = 400;

class RoundTripProperty : public ReaderTest {};

TEST_F(RoundTripProperty, GeneratedValuesReadBackFieldForField) {
  std::mt19937 random(kSeed);
  const roundtrip::Draw draw = [&](uint32_t bound) {
    return static_cast<uint32_t>(random() % bound);
  };
  for (int k = 0; k < kCases; ++k) {
    const roundtrip::Values values = roundtrip::Generate(draw);
    for (LogFormat format : EveryFormat()) {
      const std::string path = LogPath(format);
      std::filesystem::remove(path);
      const std::array<roundtrip::Written, 3> written = {
          roundtrip::Write(ctl(), format, path, roundtrip::Values{}),
          roundtrip::Write(ctl(), format, path, values),
          roundtrip::Write(ctl(), format, path, roundtrip::Values{})};
      const std::string failure = roundtrip::Check(format, LogBytes(format), written);
      EXPECT_EQ(failure, "") << "case " << k << " (" << dizez::logs::FormatName(format) << ")";
      if (!failure.empty()) return;
    }
  }
}

}  // namespace
}  // namespace reader_test
