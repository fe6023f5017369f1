// Fuzzes the log reader: each input is read as a log, whole, in pieces of
// a size its first byte chooses, and in segments of a size its second byte
// chooses (the reading on several threads, here on one). Every reading
// must give the same entries and problems, each inside the input and in
// order, with nothing read twice.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dizez/logreader.h"

namespace {

using dizez::logs::Entry;
using dizez::logs::LogParser;
using dizez::logs::Problem;

struct Piece {
  bool entry;
  uint64_t offset;
  uint64_t size;
  std::string text;  // what was read, to compare the two readings
};

Piece Describe(const Entry& e) {
  return {true, e.offset, e.size,
          e.timestamp + '\0' + e.userId + '\0' + e.module + '\0' + e.message + '\0' + e.response +
              '\0' + e.logText + '\0' + std::to_string(e.number)};
}
Piece Describe(const Problem& p) {
  return {false, p.offset, p.size, std::string(dizez::logs::KindName(p.kind)) + ' ' + p.reason};
}

std::vector<Piece> Read(std::string_view bytes, size_t piece) {
  std::vector<Piece> read;
  LogParser parser([&](const Entry& e) { read.push_back(Describe(e)); },
                   [&](const Problem& p) { read.push_back(Describe(p)); });
  for (size_t at = 0; at < bytes.size(); at += piece) parser.Feed(bytes.substr(at, piece));
  parser.Finish();
  return read;
}

class Kept : public dizez::logs::SegmentHandler {
 public:
  explicit Kept(std::vector<Piece>& read) : read_(read) {}
  void OnEntry(const Entry& e) override { kept_.push_back(Describe(e)); }
  void OnProblem(const Problem& p) override { kept_.push_back(Describe(p)); }
  void Done() { read_.insert(read_.end(), kept_.begin(), kept_.end()); }

 private:
  std::vector<Piece>& read_;
  std::vector<Piece> kept_;
};

std::vector<Piece> ReadInSegments(std::string_view bytes, size_t segment) {
  std::vector<Piece> read;
  dizez::logs::ReadLogBytesInSegments(
      bytes, [&] { return std::make_unique<Kept>(read); },
      [](dizez::logs::SegmentHandler& h) { static_cast<Kept&>(h).Done(); }, {1, segment});
  return read;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t piece = 1 + data[0] % 97;
  const size_t segment = 16 + data[1] % 241;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::vector<Piece> whole = Read(bytes, bytes.size() + 1);
  const std::vector<Piece> pieces = Read(bytes, piece);
  const std::vector<Piece> segments = ReadInSegments(bytes, segment);
  Check(whole.size() == pieces.size());
  Check(whole.size() == segments.size());
  for (size_t k = 0; k < whole.size(); ++k) {
    const Piece& a = whole[k];
    const Piece& c = segments[k];
    Check(a.entry == c.entry && a.offset == c.offset && a.size == c.size && a.text == c.text);
  }
  uint64_t entriesEnd = 0;
  for (size_t k = 0; k < whole.size(); ++k) {
    const Piece& a = whole[k];
    const Piece& b = pieces[k];
    Check(a.entry == b.entry && a.offset == b.offset && a.size == b.size && a.text == b.text);
    Check(a.offset + a.size <= bytes.size());
    Check(a.size > 0);
    if (a.entry) {
      Check(a.offset >= entriesEnd);  // entries in order, never overlapping
      entriesEnd = a.offset + a.size;
    }
  }
  return 0;
}
