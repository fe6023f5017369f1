// The processing tests' fixture: recording face, tables, logs, handlers.
#include "pass_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace processing_test {

// The base fixture goes first because the handlers are set on its control. Script({}) leaves
// Face() valid, and null handlers still fill traps and logSets in tests that script nothing.
void PassTest::SetUp() {
  dizez_test::ControlTest::SetUp();
  Script({});
  OnTrap(nullptr);
  OnLogSet(nullptr);
}

void PassTest::TearDown() {
  // Replaces this test's face, and the reset clears injected faults, so neither carries into the
  // next test.
  win::ui::SetFace(win::ui::MakeNoFace());
  win::fault::Reset();
  dizez_test::ControlTest::TearDown();
}

RecordingFace& PassTest::Script(std::vector<int> answers) {
  // A new face per call starts its recorded boxes at none; don't use a reference from an earlier
  // call.
  face_ = std::make_shared<RecordingFace>(std::move(answers));
  win::ui::SetFace(face_);
  return *face_;
}

void PassTest::UseTable(const std::vector<dizez_test::TableRow>& rows) {
  const std::string path = dir.Path("messages.tbl");
  dizez_test::WriteFile(path, dizez_test::TableBytes(rows));
  ctl().Set("ErrorTableName", path);
  ctl().Set("TableEnabled", true);
}

void PassTest::LogTo(int format) {
  // Entries from an earlier LogTo in the same test would otherwise still be found by Log().
  std::remove(LogPath().c_str());
  ctl().Set("ErrorLogName", LogPath());
  ctl().Set("LogEnabled", true);
  ctl().Set("LogFormat", int64_t{format});
}

std::string PassTest::LogPath() const {
  return dir.Path("errors.log");
}

std::string PassTest::Log() const {
  // Binary mode keeps CR LF pairs unchanged; a failed open yields an empty range.
  std::ifstream in(LogPath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PassTest::Raise(int number) {
  ctl().Set("ErrorNumber", int64_t{number});
}

ErrCtlData& PassTest::Record() {
  return *ErrCtl(ctl().Handle());
}

std::string PassTest::MessageProperty() {
  return StringPropertyText(ctl().Handle(), kOffErrorMessage);
}

void PassTest::OnTrap(Then then) {
  ctl().OnEvent("ErrorTrap", [this, then](dizez::Control& control, dizez::EventArgs& args) {
    // Recorded before then runs, so an ErrorAction that then sets does not show in traps.
    traps.push_back(TrapSeen{args.GetInteger("ErrorNumber"), args.GetInteger("ErrorLevel"),
                             args.GetString("ErrorMessage"), args.GetInteger("ErrorAction")});
    if (then) then(control, args);
  });
}

void PassTest::OnLogSet(Then then) {
  ctl().OnEvent("ErrorLogSet", [this, then](dizez::Control& control, dizez::EventArgs& args) {
    ++logSets;
    if (then) then(control, args);
  });
}

}  // namespace processing_test
