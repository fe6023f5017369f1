// The --answers list: names in any case and codes, blanks, and the item a
// usage error names.
#include "answers.h"

#include <gtest/gtest.h>

#include "tool_error.h"

namespace {

using dizez::tool::ParseAnswers;
using dizez::tool::UsageError;

// Runs lists through ParseAnswers and compares the codes in list order, then checks that a bad
// list throws a UsageError whose text gives the item's position, counted from 1.
TEST(Answers, NamesAndCodesInAnyCase) {
  EXPECT_EQ(ParseAnswers("ok,cancel,abort,retry,ignore,yes,no"),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ParseAnswers("Retry, IGNORE ,7,1"), (std::vector<int>{4, 5, 7, 1}));
  EXPECT_TRUE(ParseAnswers("").empty());
}

TEST(Answers, AMalformedItemIsAUsageErrorNamingIt) {
  struct Case {
    const char* list;
    const char* named;
  };
  // An empty list is no answers, but a comma promises another item: "ok," fails at an empty item
  // 2.
  const Case cases[] = {
      {"retry,maybe", "item 2 \"maybe\""}, {"8", "item 1 \"8\""},  {"0", "item 1 \"0\""},
      {"ok,,no", "item 2 \"\""},           {"ok,", "item 2 \"\""}, {"r", "item 1 \"r\""}};
  for (const Case& c : cases) {
    try {
      ParseAnswers(c.list);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << c.list << " was accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos)
          << c.list << ": " << error.what();
    }
  }
}

}  // namespace
