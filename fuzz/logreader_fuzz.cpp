// Fuzzes the log reader: each input is read as a log, whole and in pieces
// of a size its first byte chooses. Both readings must give the same
// entries and problems, each inside the input and in order, with nothing
// read twice.
#include <cstdint>
#include <cstdlib>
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

std::vector<Piece> Read(std::string_view bytes, size_t piece) {
  std::vector<Piece> read;
  LogParser parser(
      [&](const Entry& e) {
        read.push_back({true, e.offset, e.size,
                        e.timestamp + '\0' + e.userId + '\0' + e.module + '\0' + e.message + '\0' +
                            e.response + '\0' + e.logText + '\0' + std::to_string(e.number)});
      },
      [&](const Problem& p) {
        read.push_back({false, p.offset, p.size, std::string(dizez::logs::KindName(p.kind))});
      });
  for (size_t at = 0; at < bytes.size(); at += piece) parser.Feed(bytes.substr(at, piece));
  parser.Finish();
  return read;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 97;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<Piece> whole = Read(bytes, bytes.size() + 1);
  const std::vector<Piece> pieces = Read(bytes, piece);
  Check(whole.size() == pieces.size());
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
