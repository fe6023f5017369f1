// Fuzzes the log round trip: the input chooses the values of an error (the
// lines shaped like the entry's own, stars, CR LF, quotes, commas, Latin-1
// bytes, the lengths at each edge of the text layout, or raw bytes of its
// own), which the control logs through the host between two plain entries
// in each log; the log must read back field for field, as the round-trip
// test requires (tests/support/log_roundtrip.h).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "support/log_roundtrip.h"

namespace {

namespace roundtrip = dizez_test::roundtrip;
using dizez::logs::LogFormat;

constexpr size_t kLongestRaw = 4096;

// Bytes of the input as a host text (which ends at its first zero byte).
std::string Raw(FuzzedDataProvider& input) {
  std::string bytes = input.ConsumeRandomLengthString(kLongestRaw);
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const roundtrip::Draw draw = [&](uint32_t bound) {
    return input.ConsumeIntegralInRange<uint32_t>(0, bound - 1);
  };
  roundtrip::Values values = roundtrip::Generate(draw);
  // Now and then a text of the input's own bytes.
  switch (draw(8)) {
    case 0:
      values.message = Raw(input);
      break;
    case 1:
      values.logText = Raw(input);
      break;
    case 2:
      values.fields[draw(5)] = Raw(input);
      break;
    case 3:
      values.titles[draw(5)] = Raw(input);
      break;
    default:
      break;
  }
  fuzz::Harness& harness = fuzz::Harness::Get();
  for (LogFormat format : roundtrip::EveryFormat()) {
    const std::string path =
        harness.InputPath() + "." + std::string(dizez::logs::FormatName(format));
    std::remove(path.c_str());
    const std::array<roundtrip::Written, 3> written = {
        roundtrip::Write(harness.Ctl(), format, path, roundtrip::Values{}),
        roundtrip::Write(harness.Ctl(), format, path, values),
        roundtrip::Write(harness.Ctl(), format, path, roundtrip::Values{})};
    const std::string failure = roundtrip::Check(format, dizez_test::ReadFile(path), written);
    if (!failure.empty()) {
      std::fprintf(stderr, "%s log: %s\n", dizez::logs::FormatName(format).data(), failure.c_str());
      fuzz::Disagree("the log does not read back as written", 0);
    }
  }
  fuzz::CheckHostQuiet();
  return 0;
}
