// Table files written byte by byte for the tests, and the control that
// names them.
#include "table_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace table_test {

namespace {
// Builds table images as strings from plain integers and text, without the table code's own
// encoder, so that an error there cannot hide itself. TableTest brings cache, faults and control
// properties to a known state; a test then writes an image, points the control at it and looks
// numbers up.
constexpr size_t kTextBytes = 200;
constexpr char kValidHeaderText[] = "JX DIZ entry.";

// Low byte first: 0x1234 is appended as 0x34, 0x12.
void AppendLe16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}
}  // namespace

// Cutting and then padding gives 204 bytes for a text of any length.
std::string RecordBytes(uint16_t number, uint16_t level, std::string_view text) {
  std::string out;
  AppendLe16(&out, number);
  AppendLe16(&out, level);
  std::string field(text.substr(0, kTextBytes));
  field.resize(kTextBytes, '\0');
  return out + field;
}

std::string HeaderBytes() {
  return RecordBytes(0, 0, kValidHeaderText);
}

std::string MessageText(int16_t number) {
  return "Message " + std::to_string(number);
}

// Entries keep the caller's order and duplicates, so disordered tables can be built. The text uses
// the signed number: 0x8000 carries "Message -32768".
std::string TableOf(std::initializer_list<Entry> entries) {
  std::string out = HeaderBytes();
  for (const Entry& e : entries) {
    out += RecordBytes(e.number, e.level, MessageText(static_cast<int16_t>(e.number)));
  }
  return out;
}

// The zeroed record supplies the padding after a short text; a longer one is cut to the field.
MessageRecord Expected(int16_t number, int16_t level, std::string_view text) {
  MessageRecord record{};
  record.number = number;
  record.level = level;
  std::memcpy(record.text, text.data(), std::min(text.size(), sizeof record.text));
  return record;
}

::testing::AssertionResult SameRecord(const MessageRecord& expected, const MessageRecord& actual) {
  if (expected.number != actual.number) {
    return ::testing::AssertionFailure()
           << "number " << actual.number << ", expected " << expected.number;
  }
  if (expected.level != actual.level) {
    return ::testing::AssertionFailure()
           << "level " << actual.level << ", expected " << expected.level;
  }
  // Bytes after a terminator count too, so leftovers behind a short text are found.
  for (size_t i = 0; i < sizeof expected.text; ++i) {
    if (expected.text[i] != actual.text[i]) {
      return ::testing::AssertionFailure()
             << "text byte " << i << " is " << int(static_cast<uint8_t>(actual.text[i]))
             << ", expected " << int(static_cast<uint8_t>(expected.text[i])) << "; text \""
             << std::string(actual.text, strnlen(actual.text, sizeof actual.text)) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

// The directory iterator holds a descriptor of its own while counting, so compare two counts
// rather than rely on one.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

void TableTest::SetUp() {
  ControlTest::SetUp();
  FreeTableCache(0);
  win::fault::Reset();
  SetMemoryEnabled(false);
  SetOverride(0);
}

void TableTest::TearDown() {
  // Faults are cleared first, so that one still armed does not meet the clean-up.
  win::fault::Reset();
  FreeTableCache(0);
  ControlTest::TearDown();
}

HCTL TableTest::Hctl() {
  return ctl().Handle();
}

std::string TableTest::PathOf(const std::string& name) {
  return dir.Path(name);
}

std::string TableTest::WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = PathOf(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check brings a failed flush into the stream's state.
  out.close();
  EXPECT_TRUE(out.good()) << "writing " << path;
  return path;
}

void TableTest::UseTable(const std::string& path, bool enabled) {
  ctl().Set("ErrorTableName", path);
  ctl().Set("TableEnabled", enabled);
}

void TableTest::SetOverride(int16_t level) {
  ctl().Set("ErrorLevelOVD", static_cast<int64_t>(level));
}

void TableTest::SetMemoryEnabled(bool enabled) {
  ctl().Set("ErrorMemoryEnabled", enabled);
}

MessageRecord TableTest::FileLookup(int16_t number) {
  MessageRecord record{};
  const int found = LookupMessageInFile(Hctl(), number, &record);
  EXPECT_EQ(found, record.number == number ? 1 : 0) << "looking up " << number;
  return record;
}

}  // namespace table_test
