// What the host counts for tests and diagnostics: the faults it caught (a
// control misusing a handle, a model it cannot use) and the calls of the
// default control procedure.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/ascii.h"
#include "common/quoted.h"
#include "vbhost/internal.h"
#include "vbhost/testing.h"
#include "win/ui.h"

namespace dizez::vbhost {
namespace {

struct Counters {
  size_t faults = 0;
  std::string lastFault;
  size_t defaultProcCalls = 0;
};

Counters& TheCounters() {
  static auto* counters = new Counters();  // outlives every static destructor
  return *counters;
}

}  // namespace

void RecordFault(const std::string& text) {
  Counters& counters = TheCounters();
  ++counters.faults;
  counters.lastFault = text;
}

void CountDefaultProcCall() {
  ++TheCounters().defaultProcCalls;
}

std::string NameKey(const std::string& name) {
  return ascii::Lowered(name);
}

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x80 * kEveryByte;

// Eight bytes of a name from at, count of them (up to eight, the rest
// zero).
uint64_t WordAt(const char* at, size_t count) {
  uint64_t word = 0;
  if (count == sizeof word) {
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  for (size_t i = 0; i < count; ++i) word |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  return word;
}

// Each ASCII capital of the word folded to lower case, eight at a time, as
// ascii::Folded does one at a time.
uint64_t FoldedWord(uint64_t word) {
  const uint64_t low7 = word & ~kHighBits;
  const uint64_t atLeastA = low7 + (0x80 - 'A') * kEveryByte;
  const uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kEveryByte;
  const uint64_t capitals = atLeastA & ~aboveZ & ~word & kHighBits;
  return word | (capitals >> 2);  // 0x80 >> 2 is the case bit
}

}  // namespace

size_t NameHash::operator()(const std::string& name) const {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t hash = name.size();
  for (size_t at = 0; at < name.size(); at += sizeof(uint64_t)) {
    const size_t count = std::min(sizeof(uint64_t), name.size() - at);
    hash = (hash ^ FoldedWord(WordAt(name.data() + at, count))) * kMultiplier;
    hash ^= hash >> 29;
  }
  return static_cast<size_t>(hash);
}

bool NameEqual::operator()(const std::string& a, const std::string& b) const {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size(); at += sizeof(uint64_t)) {
    const size_t count = std::min(sizeof(uint64_t), a.size() - at);
    if (FoldedWord(WordAt(a.data() + at, count)) != FoldedWord(WordAt(b.data() + at, count))) {
      return false;
    }
  }
  return true;
}

int DefaultNameNumber(const std::string& name, const std::string& base) {
  constexpr size_t kMostDigits = 9;  // any number of controls fits
  if (name.size() <= base.size() || name.size() - base.size() > kMostDigits) return 0;
  if (!ascii::StartsWithFolded(name, base)) return 0;
  if (name[base.size()] == '0') return 0;
  int number = 0;
  for (size_t i = base.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

}  // namespace dizez::vbhost

namespace dizez {

std::string Shortened(std::string_view text) {
  return ascii::Quoted(text);
}

size_t diag::Faults() {
  return vbhost::TheCounters().faults;
}

std::string diag::LastFault() {
  return vbhost::TheCounters().lastFault;
}

size_t diag::DefaultProcCalls() {
  return vbhost::TheCounters().defaultProcCalls;
}

void SetWarningHandler(WarningHandler handler) {
  win::diag::SetWarningSink(std::move(handler));
}

}  // namespace dizez
