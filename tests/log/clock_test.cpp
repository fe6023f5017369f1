// The log entries with the clock fixed at Tue Mar 08 14:05:09 1994 UTC (the
// test runs under libfaketime with TZ=UTC): the reference examples byte for
// byte, the timestamp in other zones and locales, and failing writes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "log/log.h"
#include "log_fixture.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace log_test {
namespace {

// The reference examples, as their texts show them.
const char* const kExampleEntryLines[] = {
    "******************************************************************************",
    "Date/Time: Tue Mar 08 14:05:09 1994         User ID: JSMITH",
    "------------------------------------------------------------",
    "Executable File Name:",
    "---------------------",
    "C:\\ORDERS\\ORDERS.EXE",
    "",
    "Module:    frmOrder",
    "Procedure: cmdSave_Click",
    "Message Number: 1042       Message Level: 30        Line Number: 220",
    "------------------------------------------------------------",
    "User Message:",
    "-------------",
    "Order record is locked by another user.",
    "--------------",
    "User Response:",
    "--------------",
    "The User Chose: RETRY",
    "------------------------------------------------------------",
    "---------------------------------",
    "Application Provided Information:",
    "---------------------------------",
    "Order 55812, customer 0093",
    "",
    "Customer",
    "--------",
    "Acme Hardware",
    "******************************************************************************",
};
// Which of them are free texts (written as they stand, then CR LF); the
// others are fixed lines of 78 bytes and CR LF.
const bool kExampleEntryIsText[] = {false, false, false, false, false, true,  true,
                                    false, false, false, false, false, false, true,
                                    false, false, false, false, false, false, false,
                                    false, true,  true,  true,  false, true,  false};
static_assert(std::size(kExampleEntryLines) == std::size(kExampleEntryIsText));

const char kExampleRecord[] =
    "\"Tue Mar 08 14:05:09 1994\",\"JSMITH\",\"C:\\ORDERS\\ORDERS.EXE\",\"frmOrder\","
    "\"cmdSave_Click\",1042,30,220,\"Order record is locked by another user.\",\"RETRY \","
    "\"Order 55812, customer 0093\",\"Acme Hardware\",\"\",\"\",\"\",\"\"";

std::string ExampleEntry() {
  std::string entry;
  for (size_t i = 0; i < std::size(kExampleEntryLines); ++i) {
    entry += kExampleEntryIsText[i] ? kExampleEntryLines[i] + kCrLf : Fixed(kExampleEntryLines[i]);
  }
  return entry;
}

using ClockLogTest = LogTest;

TEST_F(ClockLogTest, TextExampleIs1800BytesAsShown) {
  SetExample();
  EXPECT_EQ(WriteText(), 1);
  const std::string entry = ExampleEntry();
  ASSERT_EQ(entry.size(), 1800u);
  EXPECT_EQ(Log(), entry);
  // The same bytes, write by write, as the other tests expect them.
  EXPECT_EQ(Join(ExampleTextWrites(kExampleTimestamp)), entry);
}

TEST_F(ClockLogTest, CommaExampleIs205BytesAfterTheSeparator) {
  const std::string before = "\"Mon Mar 07 09:00:00 1994\",\"JSMITH\"";
  PutLog(before);
  SetExample();
  EXPECT_EQ(WriteComma(), 1);
  const std::string record = kExampleRecord;
  ASSERT_EQ(record.size(), 205u);
  EXPECT_EQ(Log(), before + "\r\n" + record);
  EXPECT_EQ(Join(ExampleCommaWrites(kExampleTimestamp)), record);
}

// ---------------------------------------------------------------------------
// TZ applies; the day and the hour keep their leading zeros.
class ZoneTest : public testing::Test {
 protected:
  void SetZone(const char* zone) {
    const char* old = std::getenv("TZ");
    saved_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", zone, 1);
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(ZoneTest, TimestampFollowsTheZone) {
  struct Case {
    const char* zone;
    const char* expected;
  };
  const Case cases[] = {
      {"UTC", "Tue Mar 08 14:05:09 1994"},
      {"EST5EDT", "Tue Mar 08 09:05:09 1994"},
      {"<+12>-12", "Wed Mar 09 02:05:09 1994"},
      {"<-14>14", "Tue Mar 08 00:05:09 1994"},
      {"<-1405>14:05:09", "Tue Mar 08 00:00:00 1994"},
      {"<+1000>-09:54:51", "Wed Mar 09 00:00:00 1994"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    SetZone(c.zone);
    char timestamp[kTimestampSize];
    FormatTimestamp(timestamp);
    EXPECT_EQ(std::string(timestamp, kTimestampSize), c.expected);
  }
}

// Some locale other than C, installed or built here from the system's locale
// sources; empty when there is none.
std::string OtherLocale(const std::string& buildDir) {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) return name;
  }
  if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return "";
  std::filesystem::create_directories(buildDir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + buildDir + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  setenv("LOCPATH", buildDir.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return "de_DE.UTF-8";
  unsetenv("LOCPATH");
  return "";
}

TEST_F(ClockLogTest, NamesStayEnglishInAnotherLocale) {
  const std::string locale = OtherLocale(dir.Path("locales"));
  if (locale.empty()) GTEST_SKIP() << "no locale other than C can be had here";
  // The locale really names days differently.
  std::tm day{};
  day.tm_wday = 2;
  day.tm_mon = 2;
  char localName[32];
  std::strftime(localName, sizeof localName, "%a %b", &day);
  EXPECT_NE(std::string(localName), "Tue Mar") << locale;

  SetExample();
  EXPECT_EQ(WriteText(), 1);
  EXPECT_EQ(WriteComma(), 1);
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(Log(), ExampleEntry() + "\r\n" + kExampleRecord);
}

// ---------------------------------------------------------------------------
// The entry's one write fails: nothing of it reaches the log, nothing needs
// cutting back, the log is closed, and the writer reports the failure. An
// entry is whole or absent. (Writes the file takes in part are in
// entry_write_test.cpp.)
TEST_F(ClockLogTest, AFailedWriteLeavesNoPartOfTheEntry) {
  struct Case {
    const char* format;
    int16_t (LogTest::*write)(int16_t);
    std::string before;
  };
  const Case cases[] = {{"text", &LogTest::WriteText, "earlier\r\n"},
                        {"comma", &LogTest::WriteComma, "\"earlier\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    PutLog(c.before);
    SetExample();
    win::fault::Reset();
    win::fault::FailNth(win::fault::Service::Write, 1);
    EXPECT_EQ((this->*c.write)(kActionDefault), 0);
    EXPECT_EQ(win::fault::Calls(win::fault::Service::Write), 1u) << "one write, no cut";
    EXPECT_EQ(win::fault::Calls(win::fault::Service::Close), 1u);
    EXPECT_EQ(Log(), c.before);
  }
}

TEST_F(ClockLogTest, EveryWriteFailing) {
  for (auto write : {&LogTest::WriteText, &LogTest::WriteComma}) {
    std::filesystem::remove(LogPath());
    SetExample();
    win::fault::Reset();
    win::fault::FailNth(win::fault::Service::Write, 1, true);
    EXPECT_EQ((this->*write)(kActionDefault), 0);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(win::fault::Calls(win::fault::Service::Close), 1u);
  }
}

}  // namespace
}  // namespace log_test
