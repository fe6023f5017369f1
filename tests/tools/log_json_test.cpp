// Texts as JSON strings: the escapes, the bytes read as Latin-1 made UTF-8,
// and the plain runs around an escape wherever it falls in the eight-byte
// steps the scan takes.
#include <gtest/gtest.h>

#include <string>

#include "log_tools.h"

namespace {

using dizez::tool::AppendJsonString;

std::string Json(const std::string& bytes) {
  std::string out = "x";  // what is there already stays
  AppendJsonString(out, bytes);
  EXPECT_EQ(out[0], 'x');
  return out.substr(1);
}

TEST(JsonString, EscapesAndUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"exactly8", "\"exactly8\""},
      {"C:\\ORDERS\\ORDERS.EXE", "\"C:\\\\ORDERS\\\\ORDERS.EXE\""},
      {"say \"no\"", "\"say \\\"no\\\"\""},
      {"a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\"\"\"\"\"\"\"\"\"", "\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\""},  // nine quotes
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xff", "\"\xc3\xbf\""},                                   // Latin-1
      {"ab\\\xe9\"\x01z", "\"ab\\\\\xc3\xa9\\\"\\u0001z\""},      // escapes both sides
      {"12345678\xe2\x82\xac\n", "\"12345678\xe2\x82\xac\\n\""},  // at a step's end
      {"\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\xc2\x80\""},           // a surrogate, as Latin-1
  };
  for (const Case& c : cases) EXPECT_EQ(Json(c.in), c.out) << c.in;
}

TEST(JsonString, AnEscapeAtEveryPlaceOfARun) {
  for (const char special : {'"', '\\', '\n', '\x02', '\xe9'}) {
    const std::string escaped = special == '"'      ? "\\\""
                                : special == '\\'   ? "\\\\"
                                : special == '\n'   ? "\\n"
                                : special == '\x02' ? "\\u0002"
                                                    : "\xc3\xa9";
    for (size_t at = 0; at < 20; ++at) {
      const std::string before(at, 'a');
      const std::string after(19 - at, 'b');
      EXPECT_EQ(Json(before + special + after), "\"" + before + escaped + after + "\"")
          << "at " << at << " of " << static_cast<int>(special);
    }
  }
}

TEST(JsonString, EveryByteEscapedAtItsLongest) {
  std::string expected = "\"";
  for (int i = 0; i < 300; ++i) expected += "\\u0001";
  EXPECT_EQ(Json(std::string(300, '\x01')), expected + "\"");
}

}  // namespace
