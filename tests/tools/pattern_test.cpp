// The patterns of --grep: an ordinary extended regular expression finds
// what the C library's matcher found before, over any bytes; what the
// matcher refuses is refused with its reason, never a crash.
#include "pattern.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <string>

namespace {

using dizez::tool::CompilePattern;

// What the C library's extended regular expressions find in text (in the C
// locale, as the tool runs, every byte a character).
bool LibraryFinds(const std::string& pattern, const std::string& text) {
  regex_t re;
  EXPECT_EQ(::regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_NOSUB), 0) << pattern;
  const bool found = ::regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
  ::regfree(&re);
  return found;
}

TEST(Pattern, FindsWhatAnExtendedRegularExpressionFound) {
  const std::string texts[] = {
      "Order record is locked by another user.",
      "disk\r\nfull",
      "no \"rows\", none",
      "",
      "caf\xC3\xA9 and na\xEFve",  // UTF-8, then a Latin-1 byte
      "a+b=c (1) [2] {3} $4 ^5 |6|",
      "AAA aaa 12345",
  };
  const std::string patterns[] = {
      "locked",   "^Order",       "user\\.$",    "full|locked", "disk.*full", "^no .rows",
      "[0-9]+",   "[[:digit:]]{3}", "a{3}",      "^$",          "(a|b)c",     "\\(1\\)",
      "\\[2\\]",  "[^a-z ]",      "caf\xC3\xA9", "\xEF",        ".",          "\\$4",
      "x*",       "(ab|a)(c|bcd)", "[[:upper:]]+ [[:lower:]]+", "^(A|a)+ ",   "e.$",
  };
  for (const std::string& pattern : patterns) {
    std::string why;
    const auto compiled = CompilePattern(pattern, &why);
    ASSERT_NE(compiled, nullptr) << pattern << ": " << why;
    for (const std::string& text : texts) {
      EXPECT_EQ(compiled->Finds(text), LibraryFinds(pattern, text))
          << "pattern " << pattern << " in " << text;
    }
  }
}

TEST(Pattern, ReadsTheWholeTextAndAsksForCaseOnlyWhenTold) {
  std::string why;
  const auto after = CompilePattern("after", &why);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->Finds(std::string("before\0after", 12)));  // past a zero byte
  EXPECT_FALSE(after->Finds("AFTER"));
  const auto folded = CompilePattern("(?i)after", &why);
  ASSERT_NE(folded, nullptr);
  EXPECT_TRUE(folded->Finds("AFTER"));
  const auto lines = CompilePattern("(?m)^full$", &why);
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(lines->Finds("disk\nfull\n"));
}

TEST(Pattern, WhatTheMatcherRefusesIsRefusedWithItsReason) {
  const struct {
    std::string pattern;
    std::string why;
  } cases[] = {
      {std::string(30000, '('), "missing )"},  // a crash before
      {"(.*)(.*)\\2\\1x", "back-references are not supported: \\2"},  // minutes before
      {"(a|aa)*\\1b", "back-references are not supported: \\1"},
      {"a)", "unexpected )"},  // the piece is the pattern: not said twice
      {"[z-a]", "invalid character class range: z-a"},
      {"a**", "bad repetition operator: **"},
      {"x\\", "trailing \\"},
      {"(\x01", "missing )"},
      {"x[\x02-\x01]", "invalid character class range: \\x02-\\x01"},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::string label = c.pattern.substr(0, 20);
    EXPECT_EQ(CompilePattern(c.pattern, &why), nullptr) << label;
    EXPECT_EQ(why, c.why) << label;
  }
  // Nesting that is closed is no problem for it.
  std::string why;
  const auto deep = CompilePattern(std::string(30000, '(') + "a" + std::string(30000, ')'), &why);
  ASSERT_NE(deep, nullptr) << why;
  EXPECT_TRUE(deep->Finds("a"));
}

}  // namespace
