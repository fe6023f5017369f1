// Texts cut to a byte limit keep whole UTF-8 characters: the cut rule
// itself, and every cut place of both logs, where a fixed column keeps its
// width and is filled with blanks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_fixture.h"
#include "record/errctl.h"
#include "record/textcut.h"

namespace log_test {
namespace {

// One character of each UTF-8 length.
const std::vector<std::string> kCharacters = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};

// A value of `length` bytes of 'a' followed by c and a tail: the limit falls
// `into` bytes into c when the value is cut at length + into.
std::string Straddling(size_t length, const std::string& c) {
  // The tail keeps the value longer than the limit even when the limit falls right behind c, so a
  // cut has to happen in every case. Straddling(24, c) with a 2-byte c gives 24 + 2 + 4 = 30
  // bytes, and a limit of 25 splits c after its first byte.
  return std::string(length, 'a') + c + "tail";
}

TEST(CharacterCutTest, BacksUpOnlyOverAWellFormedCharacter) {
  struct Case {
    const char* what;
    std::string text;
    size_t limit;
    size_t cut;
  };
  // The cut moves back only when the limit splits a well-formed character: with "ab", a 3-byte
  // character and limit 4 it goes back to 2. Malformed bytes are cut at the limit itself, so
  // damaged or Latin-1 text loses nothing extra. Deciding this takes a look past the limit: in
  // "sequence broken after the limit" the lead byte at offset 2 lacks its third byte, so the cut
  // stays at 3. Two values are built with an explicit length because they hold a terminator, which
  // ends the text before any limit.
  const std::vector<Case> cases = {
      {"shorter than the limit", "abc", 10, 3},
      {"ASCII at the limit", "abcdef", 4, 4},
      {"2-byte character split", "ab\xC3\xA9z", 3, 2},
      {"3-byte character split after 1", "ab\xE2\x82\xACz", 3, 2},
      {"3-byte character split after 2", "ab\xE2\x82\xACz", 4, 2},
      {"4-byte character split after 3", "a\xF0\x9F\x98\x80z", 4, 1},
      {"character ends at the limit", "ab\xC3\xA9z", 4, 4},
      {"character starts at the limit", "ab\xC3\xA9z", 2, 2},
      {"terminator inside the limit", std::string("ab\0cd", 5), 4, 2},
      {"Latin-1 letter before ASCII", "ab\xE9zz", 3, 3},
      {"stray continuation bytes", "a\x80\x80\x80\x80z", 3, 3},
      {"overlong form", "ab\xC0\x80z", 3, 3},
      {"surrogate", "ab\xED\xA0\x80z", 3, 3},
      {"above U+10FFFF", "a\xF4\x90\x80\x80z", 3, 3},
      {"sequence broken after the limit", "ab\xE2\x82z", 3, 3},
      {"sequence cut by the terminator", std::string("ab\xE2\x82\0", 5), 3, 3},
      {"limit 0", "\xC3\xA9", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CharacterCut(c.text.c_str(), c.limit), c.cut);
  }
}

// ---------------------------------------------------------------------------
class TextCutTest : public LogTest {};

TEST_F(TextCutTest, FixedColumnsKeepWholeCharactersAndTheirWidth) {
  struct Place {
    const char* property;
    // Offset and width of the value inside its 80-byte line. Each column here runs up to byte 78
    // (53 + 25, 11 + 67), where CR LF follows.
    size_t column;
    size_t capacity;
    size_t index;  // the write that carries it
  };
  const std::vector<Place> places = {
      {"ErrorUserID", 53, 25, kDateLine},
      {"ErrorModule", 11, 67, kModuleLine},
      {"ErrorProcedure", 11, 67, kProcedureLine},
  };
  for (const Place& place : places) {
    for (const std::string& c : kCharacters) {
      // Both ends are included: at 0 the character starts at the limit and is dropped whole, at
      // c.size() it ends there and is kept whole. The values between split it.
      for (size_t into = 0; into <= c.size(); ++into) {
        SCOPED_TRACE(std::string(place.property) + ", " + std::to_string(c.size()) +
                     "-byte character, limit " + std::to_string(into) + " bytes into it");
        std::filesystem::remove(LogPath());
        SetExample();
        const std::string value = Straddling(place.capacity - into, c);
        Set(place.property, value);
        EXPECT_EQ(WriteText(), 1);
        // For ErrorUserID and a 3-byte character cut 2 bytes in, the value starts with 23 letters;
        // those 23 bytes stay and 2 blanks fill the column of 25. At 3 bytes in, 22 letters and
        // the character fill all 25.
        const size_t kept = into == c.size() ? place.capacity : place.capacity - into;
        // The clock runs freely here, so the timestamp is taken from the log just written: behind
        // the first 80-byte line and the 11 bytes of "Date/Time: ". The offset holds only because
        // the log was removed before the entry.
        std::vector<std::string> expected = ExampleTextWrites(TimestampAt(Log(), 80 + 11));
        std::string& line = expected[place.index];
        // Blanking the whole column first removes the example's own value; the kept bytes then go
        // over the blanks. Both replacements keep the line's length.
        line.replace(place.column, place.capacity, std::string(place.capacity, ' '));
        line.replace(place.column, kept, value.substr(0, kept));
        ASSERT_EQ(line.size(), 80u);
        EXPECT_EQ(Log(), Join(expected));
      }
    }
  }
}

TEST_F(TextCutTest, UserLogTitleKeepsWholeCharactersAndItsDashesFollow) {
  for (const std::string& c : kCharacters) {
    // Only real splits are tried. The title's limit is 78 bytes, so a 4-byte character cut 3 bytes
    // in leaves 75 letters, and the underline must shrink to 75 dashes with it.
    for (size_t into = 1; into < c.size(); ++into) {
      SCOPED_TRACE(std::to_string(c.size()) + "-byte character, " + std::to_string(into));
      std::filesystem::remove(LogPath());
      SetExample();
      const std::string title = Straddling(78 - into, c);
      Set("UserLogTitle1", title);
      EXPECT_EQ(WriteText(), 1);
      const std::string block = Join(Block(title.substr(0, 78 - into), 78 - into, "Acme Hardware"));
      EXPECT_NE(Log().find(block), std::string::npos);
    }
  }
}

TEST_F(TextCutTest, CommaFieldsKeepWholeCharacters) {
  constexpr size_t kCapacity = 255;
  struct Field {
    const char* property;
    size_t index;
  };
  const std::vector<Field> fields = {
      {"ErrorUserID", kCommaUserId},
      {"ErrorModule", kCommaModule},
      {"ErrorProcedure", kCommaProcedure},
      {"UserLogField1", kCommaUserField1},
      {"UserLogField5", kCommaUserField1 + 4 * kCommaUserFieldStride},
  };
  for (const Field& field : fields) {
    for (const std::string& c : kCharacters) {
      for (size_t into = 0; into <= c.size(); ++into) {
        SCOPED_TRACE(std::string(field.property) + ", " + std::to_string(c.size()) +
                     "-byte character, " + std::to_string(into));
        std::filesystem::remove(LogPath());
        SetExample();
        const std::string value = Straddling(kCapacity - into, c);
        Set(field.property, value);
        EXPECT_EQ(WriteComma(), 1);
        // Comma fields have no width to keep: the same rule as for the fixed columns gives the
        // kept length, but no blanks follow. A character split 1 byte in leaves 254 bytes.
        const size_t kept = into == c.size() ? kCapacity : kCapacity - into;
        std::vector<std::string> expected = ExampleCommaWrites(TimestampAt(Log(), 1));
        expected[field.index] = value.substr(0, kept);
        EXPECT_EQ(Log(), Join(expected));
      }
    }
  }
  // The executable name is the host's: a path of the same shape.
  for (const std::string& c : kCharacters) {
    std::filesystem::remove(LogPath());
    SetExample();
    const std::string value = Straddling(kCapacity - 1, c);
    // The name goes straight into the record instead of through Set. One split per character is
    // tried: 254 letters, then a character whose first byte alone would fit.
    SetRecordText(kOffErrorEXEName, value);
    EXPECT_EQ(WriteComma(), 1);
    std::vector<std::string> expected = ExampleCommaWrites(TimestampAt(Log(), 1));
    expected[kCommaExe] = value.substr(0, kCapacity - 1);
    EXPECT_EQ(Log(), Join(expected));
  }
}

}  // namespace
}  // namespace log_test
