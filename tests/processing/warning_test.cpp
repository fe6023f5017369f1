// The host's warning handler (dizez::SetWarningHandler) hears the work a
// pass lost: a table that could not be opened or read, with the file and
// the reason, and a nested pass refused at the bound. With or without a
// handler the pass does the same and returns the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pass_fixture.h"

namespace {

using processing_test::PassTest;

// Checks that each lost piece of work reaches the warning handler as an exact text, and that
// listening leaves ErrorResult alone. Each case of the table runs twice on the same control, first
// with no handler and then with one that collects the texts, and the two results are compared.
class Warnings : public PassTest {
 protected:
  void TearDown() override {
    // The last handler still refers to a vector local to the test body, gone by now, so it is
    // dropped before the base class tears down.
    dizez::SetWarningHandler(nullptr);
    PassTest::TearDown();
  }
};

TEST_F(Warnings, TheHandlerHearsWhatAPassLost) {
  std::filesystem::create_directory(dir.Path("tables"));
  struct Case {
    const char* what;
    std::function<void(dizez::Control&)> setUp;
    std::vector<std::string> warnings;
  };
  const std::string missing = dir.Path("none.tbl");
  const std::vector<Case> cases = {
      {"a missing table",
       [&](dizez::Control& c) {
         c.Set("TableEnabled", true);
         c.Set("ErrorTableName", missing);
       },
       {"cannot open " + missing + " for reading: No such file or directory"}},
      {"a missing table, with the cache",
       [&](dizez::Control& c) {
         c.Set("TableEnabled", true);
         c.Set("ErrorMemoryEnabled", true);
         c.Set("ErrorTableName", missing);
       },
       {"cannot open " + missing + " for reading: No such file or directory"}},
      {"a directory for a table",
       [&](dizez::Control& c) {
         c.Set("TableEnabled", true);
         c.Set("ErrorTableName", dir.Path("tables"));
       },
       {"cannot open " + dir.Path("tables") + " for reading: Is a directory"}},
      {"passes nested past the bound",
       [&](dizez::Control& c) {
         c.OnEvent("ErrorLogSet", [](dizez::Control& control, dizez::EventArgs&) {
           const int64_t number = std::get<int64_t>(control.Get("ErrorNumber"));
           // Setting the number inside the event starts a nested pass, which fires the event
           // again: Raise(7) is pass 1, number 22 is pass 16, and 23 is refused.
           control.Set("ErrorNumber", number + 1);
         });
       },
       {"a nested pass for error 23 was refused: 16 passes were already running "
        "(ErrorResult -2); its entry is not logged"}},
      {"a pass that loses nothing", [](dizez::Control&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t results[2];
    std::vector<std::string> heard;
    for (const bool watched : {false, true}) {
      // Also drops the previous case's handler, whose vector no longer exists.
      dizez::SetWarningHandler(nullptr);
      if (watched) {
        dizez::SetWarningHandler([&](const std::string& text) { heard.push_back(text); });
      }
      // Settings carry over between runs, so they are reset before setUp. ErrorTableName keeps its
      // old value; TableEnabled false keeps it out of play.
      OnLogSet(nullptr);
      ctl().Set("ErrorMemoryEnabled", false);
      ctl().Set("TableEnabled", false);
      c.setUp(ctl());
      Script({});
      ctl().Set("ErrorLevelOVD", int64_t{25});
      Raise(7);
      // Index 0 is the run without a handler, 1 the run with it.
      results[watched] = std::get<int64_t>(ctl().Get("ErrorResult"));
    }
    EXPECT_EQ(results[1], results[0]);
    // Order and count matter too: a repeated warning fails, and the last case demands silence.
    EXPECT_EQ(heard, c.warnings);
  }
}

}  // namespace
