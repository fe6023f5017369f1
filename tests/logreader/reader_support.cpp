/*
 * Runs the control through one error pass per call so that it writes real log entries, and parses
 * log bytes back into entries and problems. Log sets the properties, scripts the answer, triggers
 * the pass and records what the control then held. LogBytes fetches the file, and ReadBytes
 * collects what the parser's two callbacks deliver.
 */
#include "reader_support.h"

#include <filesystem>

namespace reader_test {

ReadBack ReadBytes(const std::string& bytes, size_t piece) {
  ReadBack back;
  dizez::logs::LogParser parser([&](const Entry& e) { back.entries.push_back(e); },
                                [&](const Problem& p) { back.problems.push_back(p); });
  // piece must be above 0 or the loop never ends; 50 bytes at piece 20 go in as 20, 20 and 10.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    parser.Feed(std::string_view(bytes).substr(at, piece));
  }
  parser.Finish();
  return back;
}

std::string ReaderTest::LogPath(LogFormat format) const {
  return dir.Path(format == LogFormat::Text ? "errors.log" : "errors.csv");
}

std::string ReaderTest::LogBytes(LogFormat format) const {
  if (!std::filesystem::exists(LogPath(format))) return "";
  return dizez_test::ReadFile(LogPath(format));
}

Written ReaderTest::Log(LogFormat format, const ErrorDescription& described) {
  dizez::Control& c = ctl();
  c.Set("ErrorLogName", LogPath(format));
  c.Set("LogEnabled", true);
  c.Set("LogFormat", static_cast<int64_t>(format));
  c.Set("ErrorUserID", described.userId);
  c.Set("ErrorModule", described.module);
  c.Set("ErrorProcedure", described.procedure);
  c.Set("ErrorLine", int64_t{described.line});
  c.Set("ErrorMessageVB", described.message);
  c.Set("ErrorLogText", described.logText);
  c.Set("ErrorLevelOVD", int64_t{described.levelOverride});
  for (size_t k = 0; k < described.fields.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    // An empty title is not set, while an empty field is; index 0 goes to UserLogField1.
    if (!described.titles[k].empty()) c.Set("UserLogTitle" + n, described.titles[k]);
    c.Set("UserLogField" + n, described.fields[k]);
  }
  Answers(described.answer == 0 ? std::vector<int>{} : std::vector<int>{described.answer});
  Written written;
  written.described = described;
  written.exeName = std::get<std::string>(c.Get("ErrorEXEName"));
  // The message and level as the control settled them, seen by the trap.
  c.OnEvent("ErrorTrap", [&](dizez::Control&, dizez::EventArgs& args) {
    written.message = args.GetString("ErrorMessage");
  });
  // Either assignment starts the pass, so the properties, answer and trap must be in place by
  // here.
  if (described.logOnly) {
    c.Set("LogOnly", true);
  } else {
    c.Set("ErrorNumber", int64_t{described.number});
  }
  // The trap holds a reference to the local written, so it must be gone before this returns.
  c.OnEvent("ErrorTrap", {});
  written.number = static_cast<int16_t>(std::get<int64_t>(c.Get("ErrorNumber")));
  written.level = static_cast<int16_t>(std::get<int64_t>(c.Get("ErrorLevel")));
  written.response = static_cast<int>(std::get<int64_t>(c.Get("ErrorBoxResponse")));
  EXPECT_EQ(FaceError(), "") << "a scripted answer the box did not offer";
  return written;
}

}  // namespace reader_test
