// Bad input through the whole pass: table files of every wrong shape (read
// by the file look-up and by the cache), log paths that cannot be written,
// and strings of 64 KB and more in every string property. Each has one clear
// outcome, and the pass always runs to its end with nothing left open.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "record/errctl.h"
#include "support/fixture.h"
#include "table/table.h"

namespace faults_test {
namespace {

constexpr int kNumber = 1042;
constexpr int16_t kNoBoxLevel = 75;  // no box: the result is the level
constexpr int64_t kCommaLog = 1;
constexpr int64_t kTextLog = 0;
constexpr char kOpenFailure[] =
    "The JX handler has encountered a file error while opening the Message Table.";
constexpr char kInvalidTable[] = "The JX handler has encountered an invalid Message Table.";
constexpr char kNoWording[] = "No message handling wording has been provided by the application.";
// Fills the long strings: no path, name or timestamp holds it.
constexpr char kFill = '~';

std::string Record(int16_t number, int16_t level, const std::string& text) {
  return dizez_test::TableBytes({{number, level, text}}).substr(kRecordSize);
}

// The longest run of c in text.
size_t LongestRun(const std::string& text, char c) {
  size_t longest = 0, run = 0;
  for (char x : text) {
    run = x == c ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

class BadInputTest : public dizez_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    FreeTableCache(0);
    ctl().Set("TableEnabled", true);
    ctl().Set("LogEnabled", true);
    LogTo(LogPath(), kCommaLog);
  }
  void TearDown() override {
    FreeTableCache(0);
    ControlTest::TearDown();
  }

  std::string LogPath() const { return dir.Path("errors.log"); }
  void LogTo(const std::string& path, int64_t format) {
    ctl().Set("ErrorLogName", path);
    ctl().Set("LogFormat", format);
  }
  void UseTableName(const std::string& name, bool memory) {
    form().SetSavedProperty(ctl(), "ErrorTableName", name);
    ctl().Set("ErrorMemoryEnabled", memory);
  }
  // A table that answers the number at the level that shows no box.
  std::string GoodTable() {
    const std::string path = dir.Path("good.tbl");
    dizez_test::WriteFile(path, dizez_test::TableBytes({{kNumber, kNoBoxLevel, "Recalculated."}}));
    return path;
  }
  std::string Log() const {
    return std::filesystem::exists(LogPath()) ? dizez_test::ReadFile(LogPath()) : "";
  }
  int64_t Integer(const char* name) { return std::get<int64_t>(ctl().Get(name)); }
  // Runs the pass; it must return normally with nothing left open.
  void Raise() {
    ctl().Set("ErrorNumber", int64_t{kNumber});
    EXPECT_EQ(win::diag::OpenFiles(), 0u);
  }
};

TEST_F(BadInputTest, TablesOfEveryWrongShape) {
  struct Case {
    const char* label;
    std::string bytes;  // the file's content
    bool directory;     // a directory of that name instead
    const char* text;   // in the logged message
    bool loads;         // the cache holds it (its header is valid)
  };
  const std::string header = dizez_test::TableBytes({});
  const std::string wanted = Record(kNumber, 30, "Locked.");
  const std::vector<Case> cases = {
      {"empty file", "", false, kInvalidTable, false},
      {"16 bytes of a header", header.substr(0, 16), false, kInvalidTable, false},
      {"header level 1", Record(0, 1, "JX DIZ entry.") + wanted, false, kInvalidTable, false},
      {"header in other letter case", Record(0, 0, "JX DIZ ENTRY.") + wanted, false, kInvalidTable,
       false},
      {"header without its full stop", Record(0, 0, "JX DIZ entry") + wanted, false, kInvalidTable,
       false},
      {"a directory", "", true, kOpenFailure, false},
      {"17 bytes: a valid header check and nothing else", header.substr(0, 17), false, kNoWording,
       true},
      {"header only", header, false, kNoWording, true},
      {"the record in a trailing piece", header + wanted.substr(0, 203), false, kNoWording, true},
      {"the record after a greater number", header + Record(2000, 1, "Other.") + wanted, false,
       kNoWording, true},
      {"bytes that are no table at all", std::string(5000, '\xFF'), false, kInvalidTable, false},
  };
  for (bool memory : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (memory ? ", cache" : ", file"));
      // A cache that holds a table of the same name would answer instead.
      FreeTableCache(0);
      const std::string path = dir.Path("bad.tbl");
      std::filesystem::remove_all(path);
      if (c.directory) {
        std::filesystem::create_directory(path);
      } else {
        dizez_test::WriteFile(path, c.bytes);
      }
      UseTableName(path, memory);
      std::filesystem::remove(LogPath());
      Raise();
      EXPECT_EQ(TableCacheLoaded(), memory && c.loads);
      EXPECT_EQ(Integer("ErrorLevel"), 40);
      EXPECT_NE(Log().find(c.text), std::string::npos) << Log();
    }
  }
  // A missing file, and a name far too long for the file system.
  for (const std::string& name : {dir.Path("missing.tbl"), dir.Path(std::string(70000, 't'))}) {
    UseTableName(name, false);
    std::filesystem::remove(LogPath());
    Raise();
    EXPECT_EQ(Integer("ErrorLevel"), 40);
    EXPECT_NE(Log().find(kOpenFailure), std::string::npos);
  }
}

// Tables by their size: the largest the compiler writes and a file of the
// limit's 65,536 records are read and loaded; past the limit a table is
// invalid, whatever it holds, and neither look-up reads it, past 2 and 4 GB
// too (where a length wrapped to 32 bits once let the cache load the
// table's first bytes). The files are sparse: the gaps read as records
// numbered 0, which every look-up passes.
TEST_F(BadInputTest, TablesUpToTheSizeLimitAndPastIt) {
  constexpr off_t kLimit = 65536 * 204;
  const std::string header = dizez_test::TableBytes({});
  const std::string wanted = Record(kNumber, kNoBoxLevel, "Recalculated.");
  std::string compiled = header;
  for (int number = 1; number <= 32767; ++number) {
    compiled +=
        number == kNumber ? wanted : Record(static_cast<int16_t>(number), kNoBoxLevel, "Message.");
  }
  struct Case {
    const char* label;
    std::string start;  // the file's first bytes
    off_t size;         // its length, the rest sparse
    bool wantedAtEnd;   // the wanted record is the file's last
    bool valid;
  };
  const Case cases[] = {
      {"the largest table the compiler writes", compiled, off_t(compiled.size()), false, true},
      {"the limit, the wanted record last", header, kLimit, true, true},
      {"one record past the limit, the wanted record first", header + wanted, kLimit + 204, false,
       false},
      {"a byte past the limit, the wanted record first", header + wanted, kLimit + 1, false, false},
      {"2 GB less a byte, the wanted record first", header + wanted, (off_t{1} << 31) - 1, false,
       false},
      {"2 GB, the wanted record first", header + wanted, off_t{1} << 31, false, false},
      {"2 GB and 3 bytes, the wanted record first", header + wanted, (off_t{1} << 31) + 3, false,
       false},
      {"4 GB less 2 bytes, the wanted record first", header + wanted, (off_t{1} << 32) - 2, false,
       false},
      {"4 GB, the wanted record first", header + wanted, off_t{1} << 32, false, false},
      // Its length wrapped to 32 bits is three whole records and a piece.
      {"4 GB and 612 bytes, the wanted record first", header + wanted, (off_t{1} << 32) + 612,
       false, false},
  };
  for (bool memory : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (memory ? ", cache" : ", file"));
      FreeTableCache(0);
      const std::string path = dir.Path("sized.tbl");
      dizez_test::WriteFile(path, c.start);
      ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
      if (c.wantedAtEnd) {
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fseek(file, static_cast<long>(c.size) - 204, SEEK_SET);
        std::fwrite(wanted.data(), 1, wanted.size(), file);
        std::fclose(file);
      }
      UseTableName(path, memory);
      std::filesystem::remove(LogPath());
      Raise();
      EXPECT_EQ(TableCacheLoaded(), memory && c.valid);
      EXPECT_EQ(Integer("ErrorLevel"), c.valid ? kNoBoxLevel : 40);
      EXPECT_NE(Log().find(c.valid ? "Recalculated." : kInvalidTable), std::string::npos) << Log();
    }
  }
  std::filesystem::remove(dir.Path("sized.tbl"));
}

// The pass runs as usual and nothing is written, created or changed.
TEST_F(BadInputTest, LogPathsThatCannotBeWritten) {
  UseTableName(GoodTable(), false);
  const std::string readOnly = dir.Path("read-only.log");
  dizez_test::WriteFile(readOnly, "kept");
  ::chmod(readOnly.c_str(), S_IRUSR | S_IRGRP | S_IROTH);
  const std::string directory = dir.Path("a-directory");
  std::filesystem::create_directory(directory);
  const struct {
    const char* label;
    std::string path;
  } cases[] = {
      {"a directory", directory},
      {"a read-only file", readOnly},
      {"in a missing directory", dir.Path("missing/errors.log")},
      {"under a file", readOnly + "/errors.log"},
      {"an empty name", ""},
      {"a name of 70,000 bytes", dir.Path(std::string(70000, 'l'))},
  };
  for (int64_t format : {kTextLog, kCommaLog}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (format == kTextLog ? ", text" : ", comma"));
      LogTo(c.path, format);
      Raise();
      EXPECT_EQ(Integer("ErrorResult"), kNoBoxLevel);
      EXPECT_EQ(dizez_test::ReadFile(readOnly), "kept");
      EXPECT_TRUE(std::filesystem::is_empty(directory));
      EXPECT_FALSE(std::filesystem::exists(dir.Path("missing")));
    }
  }
}

// Every string property holding 64 KB and more: set (or refused with a clear
// error), and the passes with both logs run to their end. What the logs
// keep of each: cut to its place, or whole.
TEST_F(BadInputTest, StringsOf64KBAndMoreInEveryStringProperty) {
  struct Kept {
    size_t text;   // bytes the text log keeps of the value (0: not logged)
    size_t comma;  // bytes the comma log keeps of it
  };
  constexpr size_t kWhole = SIZE_MAX;
  const auto keptOf = [](const std::string& name) -> Kept {
    if (name == "ErrorUserID") return {25, 255};
    if (name == "ErrorModule" || name == "ErrorProcedure") return {67, 255};
    if (name == "ErrorLogText") return {kWhole, kWhole};
    if (name.rfind("UserLogField", 0) == 0) return {kWhole, 255};
    return {0, 0};
  };
  const std::string table = GoodTable();
  size_t tried = 0;
  for (const dizez::PropertyInfo& info : ctl().Properties()) {
    if (info.type != dizez::PropertyType::String || info.name == "Name") continue;
    for (size_t size : {size_t{65536}, size_t{65537}, size_t{1} << 20}) {
      SCOPED_TRACE(info.name + ", " + std::to_string(size) + " bytes");
      const std::string value(size, kFill);
      for (int64_t format : {kTextLog, kCommaLog}) {
        UseTableName(table, false);
        LogTo(LogPath(), format);
        std::filesystem::remove(LogPath());
        try {
          form().SetSavedProperty(ctl(), info.name, value);
        } catch (const dizez::Error& refused) {
          EXPECT_FALSE(std::string(refused.what()).empty());
          std::printf("[ refused  ] %s: %s\n", info.name.c_str(), refused.what());
          continue;
        }
        Raise();
        const std::string log = Log();
        if (info.name == "ErrorLogName") {
          EXPECT_TRUE(log.empty()) << "no log of that name can be opened";
          continue;
        }
        if (info.name == "ErrorTableName") {
          EXPECT_NE(log.find(kOpenFailure), std::string::npos);
          continue;
        }
        EXPECT_EQ(Integer("ErrorResult"), kNoBoxLevel);
        const Kept kept = keptOf(info.name);
        const size_t expected = format == kTextLog ? kept.text : kept.comma;
        EXPECT_EQ(LongestRun(log, kFill), expected == kWhole ? size : expected);
      }
      // Properties the pass does not reset are emptied for the next one.
      try {
        form().SetSavedProperty(ctl(), info.name, std::string());
      } catch (const dizez::Error&) {
      }
      ++tried;
    }
  }
  EXPECT_GE(tried, 3u * 20u) << "every string property of the control is tried";
}

}  // namespace
}  // namespace faults_test
