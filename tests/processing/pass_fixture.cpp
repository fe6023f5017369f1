// The processing tests' fixture: recording face, tables, logs, handlers.
#include "pass_fixture.h"

#include <fstream>
#include <iterator>

namespace processing_test {

namespace {

constexpr size_t kRecordBytes = 204;
constexpr size_t kTextBytes = 200;
constexpr char kHeader[] = "JX DIZ entry.";

void PutInt16(std::string* bytes, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  bytes->push_back(static_cast<char>(v & 0xFF));
  bytes->push_back(static_cast<char>(v >> 8));
}

void PutRecord(std::string* bytes, int16_t number, int16_t level, const std::string& text) {
  PutInt16(bytes, number);
  PutInt16(bytes, level);
  std::string field = text.substr(0, kTextBytes);
  field.resize(kTextBytes, '\0');
  bytes->append(field);
}

}  // namespace

void PassTest::SetUp() {
  dizez_test::ControlTest::SetUp();
  Script({});
  OnTrap(nullptr);
  OnLogSet(nullptr);
}

void PassTest::TearDown() {
  win::ui::SetFace(win::ui::MakeNoFace());
  win::fault::Reset();
  dizez_test::ControlTest::TearDown();
}

RecordingFace& PassTest::Script(std::vector<int> answers) {
  face_ = std::make_shared<RecordingFace>(std::move(answers));
  win::ui::SetFace(face_);
  return *face_;
}

void PassTest::UseTable(const std::vector<TableEntry>& entries) {
  std::string bytes;
  PutRecord(&bytes, 0, 0, kHeader);
  for (const TableEntry& entry : entries) PutRecord(&bytes, entry.number, entry.level, entry.text);
  EXPECT_EQ(bytes.size(), kRecordBytes * (entries.size() + 1));
  const std::string path = TempDir() + "/messages.tbl";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ctl().Set("ErrorTableName", path);
  ctl().Set("TableEnabled", true);
}

void PassTest::LogTo(int format) {
  std::remove(LogPath().c_str());
  ctl().Set("ErrorLogName", LogPath());
  ctl().Set("LogEnabled", true);
  ctl().Set("LogFormat", int64_t{format});
}

std::string PassTest::LogPath() const {
  return TempDir() + "/errors.log";
}

std::string PassTest::Log() const {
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
