// Host strings and language strings: copies, live counts, and every misuse
// of a handle caught as a fault with a safe result.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "dizez/host.h"
#include "host/vbapi.h"
#include "vbhost/testing.h"

namespace {

using dizez::Host;

TEST(HostStrings, CreateCopiesTheTextAndCountsLiveHandles) {
  const size_t live = dizez::diag::LiveStrings();
  char text[] = "Error table";
  const HSZ string = VBCreateHsz(1, text);
  text[0] = 'X';
  ASSERT_NE(string, 0u);
  EXPECT_STREQ(VBDerefHsz(string), "Error table");
  EXPECT_EQ(dizez::diag::LiveStrings(), live + 1);
  VBDestroyHsz(string);
  EXPECT_EQ(dizez::diag::LiveStrings(), live);
}

TEST(HostStrings, LanguageStringsHoldAnyBytesWithTheirLength) {
  const size_t live = dizez::diag::LiveLanguageStrings();
  const size_t strings = dizez::diag::LiveStrings();
  const char bytes[] = {'a', '\0', 'b', '\0', 'c'};
  const HLSTR string = VBCreateHlstr(bytes, sizeof bytes);
  ASSERT_NE(string, 0u);
  EXPECT_EQ(dizez::diag::LiveLanguageStrings(), live + 1);
  EXPECT_EQ(dizez::diag::LiveStrings(), strings);  // a table of its own
  VBDestroyHlstr(string);
  EXPECT_EQ(dizez::diag::LiveLanguageStrings(), live);
}

TEST(HostStrings, HandlesAreNeverReused) {
  // Enough rounds for one table slot to be used more often than the
  // generations a handle can tell apart.
  constexpr int kRounds = 5000;
  const size_t faults = dizez::diag::Faults();
  std::set<uint32_t> seen;
  for (int i = 0; i < kRounds; ++i) {
    const HSZ string = VBCreateHsz(1, "x");
    const HLSTR language = VBCreateHlstr("y", 1);
    EXPECT_NE(string, 0u);
    EXPECT_TRUE(seen.insert(string).second);
    EXPECT_TRUE(seen.insert(language).second);
    VBDestroyHsz(string);
    VBDestroyHlstr(language);
  }
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
}

#if defined(__SANITIZE_ADDRESS__)
#define STRINGS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRINGS_ASAN 1
#endif
#endif

// Under the address checker each release poisons its text: the ten million
// handles take ten times as long there, and the count is the same.
#ifndef STRINGS_ASAN
// A slot is retired once its generations run out (32,767 handles); retired
// slots come back a chunk (256) at a time, so however many handles come
// and go the table grows by a chunk and a slot at most. (When retired slots
// came back only once all 131,072 had been used, the table grew by a slot
// for each one retired: some 50 KB a million passes.)
TEST(HostStrings, RetiredSlotsComeBackSoTheTableStaysBounded) {
  constexpr size_t kGenerations = 32767;
  constexpr size_t kRetired = 300;  // more than a chunk
  constexpr size_t kChunk = 256;
  const size_t slots = dizez::diag::StringTableSlots();
  const size_t faults = dizez::diag::Faults();
  for (size_t i = 0; i < kRetired * kGenerations; ++i) VBDestroyHsz(VBCreateHsz(1, "x"));
  EXPECT_LE(dizez::diag::StringTableSlots() - slots, kChunk + 1);
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
}
#endif

#ifdef STRINGS_ASAN
TEST(HostStrings, TextPointerKeptPastItsReleaseIsCaught) {
  for (const char* text : {"short", "a text too long to sit inside the handle's own slot"}) {
    EXPECT_DEATH(
        {
          const HSZ string = VBCreateHsz(1, text);
          const char* kept = VBDerefHsz(string);
          VBDestroyHsz(string);
          volatile char first = kept[0];
          (void)first;
        },
        "use-after-(poison|free)")
        << text;
  }
}
#endif

struct Misuse {
  const char* name;
  std::function<void()> act;  // one misuse, with handles made for it
  const char* fault;          // what the fault says
};

void PrintTo(const Misuse& misuse, std::ostream* out) {
  *out << misuse.name;
}

class HostStringMisuse : public ::testing::TestWithParam<Misuse> {};

TEST_P(HostStringMisuse, IsCaughtCountedAndChangesNothing) {
  const Misuse& misuse = GetParam();
  const size_t faults = dizez::diag::Faults();
  const size_t strings = dizez::diag::LiveStrings();
  const size_t languages = dizez::diag::LiveLanguageStrings();
  misuse.act();
  EXPECT_EQ(dizez::diag::Faults(), faults + 1);
  EXPECT_NE(dizez::diag::LastFault().find(misuse.fault), std::string::npos)
      << dizez::diag::LastFault();
  EXPECT_EQ(dizez::diag::LiveStrings(), strings);
  EXPECT_EQ(dizez::diag::LiveLanguageStrings(), languages);
}

HSZ Released() {
  const HSZ string = VBCreateHsz(1, "gone");
  VBDestroyHsz(string);
  return string;
}

INSTANTIATE_TEST_SUITE_P(
    Handles, HostStringMisuse,
    ::testing::Values(Misuse{"DoubleRelease", [] { VBDestroyHsz(Released()); },
                             "VBDestroyHsz: string"},
                      Misuse{"DerefAfterRelease",
                             [] {
                               const char* text = VBDerefHsz(Released());
                               EXPECT_STREQ(text, "");
                             },
                             "already released"},
                      Misuse{"DerefAfterANewStringTookItsPlace",
                             [] {
                               const HSZ gone = Released();
                               const HSZ fresh = VBCreateHsz(1, "fresh");
                               EXPECT_STREQ(VBDerefHsz(gone), "");
                               EXPECT_STREQ(VBDerefHsz(fresh), "fresh");
                               VBDestroyHsz(fresh);
                             },
                             "already released"},
                      Misuse{"ReleaseAfterALanguageStringTookItsPlace",
                             [] {
                               const HSZ gone = Released();
                               const HLSTR fresh = VBCreateHlstr("abc", 3);
                               VBDestroyHsz(gone);  // refused: the language string stays
                               VBDestroyHlstr(fresh);
                             },
                             "VBDestroyHsz: string"},
                      Misuse{"DerefUnknown",
                             [] {
                               const char* text = VBDerefHsz(0xFFFFFFF0u);
                               EXPECT_STREQ(text, "");
                             },
                             "unknown string handle"},
                      Misuse{"DestroyZero", [] { VBDestroyHsz(0); }, "the handle 0"},
                      Misuse{"LanguageStringAsString",
                             [] {
                               const HLSTR language = VBCreateHlstr("abc", 3);
                               VBDestroyHsz(language);    // refused: it stays alive,
                               VBDestroyHlstr(language);  // so this release is no fault
                             },
                             "language string"},
                      Misuse{"DoubleLanguageRelease",
                             [] {
                               const HLSTR language = VBCreateHlstr("abc", 3);
                               VBDestroyHlstr(language);
                               VBDestroyHlstr(language);
                             },
                             "VBDestroyHlstr: language string"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return info.param.name; });

}  // namespace
