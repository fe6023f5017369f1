#include "reader_support.h"

#include <filesystem>

namespace reader_test {

ReadBack ReadBytes(const std::string& bytes, size_t piece) {
  ReadBack back;
  dizez::logs::LogParser parser([&](const Entry& e) { back.entries.push_back(e); },
                                [&](const Problem& p) { back.problems.push_back(p); });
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

Written ReaderTest::Log(LogFormat format, const ErrorSpec& spec) {
  dizez::Control& c = ctl();
  c.Set("ErrorLogName", LogPath(format));
  c.Set("LogEnabled", true);
  c.Set("LogFormat", int64_t{format == LogFormat::Text ? 0 : 1});
  c.Set("ErrorUserID", spec.userId);
  c.Set("ErrorModule", spec.module);
  c.Set("ErrorProcedure", spec.procedure);
  c.Set("ErrorLine", int64_t{spec.line});
  c.Set("ErrorMessageVB", spec.message);
  c.Set("ErrorLogText", spec.logText);
  c.Set("ErrorLevelOVD", int64_t{spec.levelOverride});
  for (size_t k = 0; k < spec.fields.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    if (!spec.titles[k].empty()) c.Set("UserLogTitle" + n, spec.titles[k]);
    c.Set("UserLogField" + n, spec.fields[k]);
  }
  Answers(spec.answer == 0 ? std::vector<int>{} : std::vector<int>{spec.answer});
  Written written;
  written.spec = spec;
  written.exeName = std::get<std::string>(c.Get("ErrorEXEName"));
  // The message and level as the control settled them, seen by the trap.
  c.OnEvent("ErrorTrap", [&](dizez::Control&, dizez::EventArgs& args) {
    written.message = args.GetString("ErrorMessage");
  });
  if (spec.logOnly) {
    c.Set("LogOnly", true);
  } else {
    c.Set("ErrorNumber", int64_t{spec.number});
  }
  c.OnEvent("ErrorTrap", {});
  written.number = static_cast<int16_t>(std::get<int64_t>(c.Get("ErrorNumber")));
  written.level = static_cast<int16_t>(std::get<int64_t>(c.Get("ErrorLevel")));
  written.response = static_cast<int>(std::get<int64_t>(c.Get("ErrorBoxResponse")));
  EXPECT_EQ(FaceError(), "") << "a scripted answer the box did not offer";
  return written;
}

}  // namespace reader_test
