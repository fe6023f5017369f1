// The log reader's logs: written by the real writers entry by entry, their
// timestamps then spread over weeks; the cleaned CSV copy; pinned runs.
#include "logread_logs.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "dizez/logreader.h"
#include "log/log.h"
#include "record/errctl.h"

namespace bench {
namespace {

// Chunk holds this many entries in memory at once, and MadeLog grows a log by whole chunks, so a
// log may pass its asked size by up to one chunk.
constexpr int kChunkEntries = 4096;
constexpr time_t kMarch1994 = 762480000;  // 1994-03-01 00:00:00 UTC
// The fixed width of the form below: 3+1+3+1+2+1+8+1+4 = 24. Chunk overwrites stamps in place, so
// a form of another length would shift the offsets it has gathered.
constexpr size_t kTimestampBytes = 24;
long g_logMegabytes = 100;

[[noreturn]] void Fail(const std::string& what) {
  EndRun("logread", what);
}

// "Tue Mar 08 14:05:09 1994" of a time, as the writers form it (UTC here).
void FormatTime(time_t at, char out[kTimestampBytes + 1]) {
  std::tm t{};
  gmtime_r(&at, &t);
  std::strftime(out, kTimestampBytes + 1, "%a %b %d %H:%M:%S %Y", &t);
}

// Writes entries first to first + count - 1 into a fresh scratch log, the
// timestamps moved to start, a few seconds apart; its bytes.
std::string Chunk(bool comma, int64_t first, int count, time_t start) {
  const std::string path = ScratchPath(comma ? "chunk.csv" : "chunk.log");
  // The writers append, so entries left from the chunk before would be read back too and break the
  // count check below.
  std::remove(path.c_str());
  const auto writer = comma ? WriteCommaLog : WriteTextLog;
  for (int i = 0; i < count; ++i) {
    DescribeVaried(first + i);
    if (AppendEntry(writer, path) != 1) Fail("a write");
  }
  std::string bytes = ReadWhole(path);
  std::vector<size_t> stamps;
  // The stamp lies at a fixed distance from the entry's start: 1 byte in a comma record, 91 in a
  // text entry. The whole log is fed at once from its first byte, so e.offset indexes straight
  // into bytes.
  dizez::logs::LogParser parser(
      [&](const dizez::logs::Entry& e) { stamps.push_back(e.offset + (comma ? 1 : 80 + 11)); },
      [&](const dizez::logs::Problem& p) { Fail("chunk: " + p.reason); });
  parser.Feed(bytes);
  parser.Finish();
  if (stamps.size() != static_cast<size_t>(count)) Fail("chunk: not every entry read back");
  char stamp[kTimestampBytes + 1];
  time_t at = start;
  for (size_t k = 0; k < stamps.size(); ++k) {
    // Steps run 1, 2, 3, 4, 5 seconds, 15 for five entries. At 3 seconds each, 4096 entries take
    // about 12288 seconds, which is how far apart MadeLog starts its chunks.
    at += static_cast<time_t>(1 + (first + static_cast<int64_t>(k)) % 5);  // 3 s on average
    FormatTime(at, stamp);
    bytes.replace(stamps[k], kTimestampBytes, stamp, kTimestampBytes);
  }
  return bytes;
}

// Appends value to out in quotes, its own quotes doubled: say "no" becomes "say ""no""", and an
// empty value becomes "". Commas and line breaks pass unchanged, as the quotes enclose them.
void Quoted(std::string& out, const std::string& value) {
  out += '"';
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The cleaned copy of commaLog (see CleanedCsvOf) into out, which is path.
void WriteCleaned(const std::string& commaLog, const std::string& path, FILE* out) {
  std::string line =
      "timestamp,user_id,exe_name,module,procedure,number,level,line,message,response,log_text,"
      "user_field_1,user_field_2,user_field_3,user_field_4,user_field_5\n";
  // Writes the pending line and empties it for the next record, so only one record's text is
  // gathered here at a time. The first call writes the header.
  const auto put = [&] {
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) Fail("write " + path);
    line.clear();
  };
  put();
  std::string error;
  const bool read = dizez::logs::ReadLogFile(
      commaLog,
      [&](const dizez::logs::Entry& e) {
        for (const std::string* value :
             {&e.timestamp, &e.userId, &e.exeName, &e.module, &e.procedure}) {
          Quoted(line, *value);
          line += ',';
        }
        line += std::to_string(e.number) + ',' + std::to_string(e.level) + ',' +
                std::to_string(e.line) + ',';
        for (const std::string* value : {&e.message, &e.response, &e.logText}) {
          Quoted(line, *value);
          line += ',';
        }
        // Always five columns, to match the header: missing user fields become empty values and
        // any past the fifth are left out. The fifth ends the record with a line feed.
        for (size_t i = 0; i < 5; ++i) {
          Quoted(line, i < e.userFields.size() ? e.userFields[i].value : std::string());
          line += i < 4 ? ',' : '\n';
        }
        put();
      },
      [&](const dizez::logs::Problem& p) { Fail("clean copy: " + p.reason); }, &error);
  if (!read) Fail("clean copy: " + error);
}

}  // namespace

uint64_t BigLogBytes() {
  // Widened before the shift, so the product is formed in 64 bits: 100 gives 104857600.
  return static_cast<uint64_t>(g_logMegabytes) << 20;
}

void SetBigLogMegabytes(long megabytes) {
  // Zero and negative sizes become 1; a negative one would turn into a huge unsigned size in
  // BigLogBytes. Set it before any log is made, since both name and size come from it.
  g_logMegabytes = std::max(1L, megabytes);
}

std::string BigLogName() {
  return std::to_string(g_logMegabytes) + "MB";
}

// The same k gives the same entry, so a log made again has the same texts. The record is shared
// between calls, so optional fields are set to empty rather than skipped; otherwise they would
// keep an earlier entry's value.
void DescribeVaried(int64_t k) {
  static const char* kUsers[] = {"JSMITH", "ADOE", "BKING", "MLEE", "TNGUYEN", "RPATEL", "OKAFOR"};
  static const char* kModules[] = {"frmOrder", "frmCustomer", "modBatch", "modPrint", "modSync"};
  static const char* kProcedures[] = {"cmdSave_Click", "txtZip_Validate", "RunNightly",
                                      "PrintInvoice",  "PushChanges",     "Form_Load"};
  static const char* kMessages[] = {
      "Order record is locked by another user.",
      "The postal code does not match the city.",
      "The nightly run could not reach the archive; it will try again in an hour.",
      "The printer is out of paper.",
      "The server refused the changes: \"quota\", retry later.",
      "Invoice ",
      "Customer \"",
  };
  // Unsigned, so overflow wraps. Remainders and shifted bits of h pick the values: k = 1 gives h =
  // 2654435761, h % 7 = 5 and the message "Invoice 35761".
  const uint64_t h = static_cast<uint64_t>(k) * 2654435761u;
  BenchControl& c = BenchControl::Get();
  std::string message = kMessages[h % 7];
  if (h % 7 >= 5) message += std::to_string(h % 100000) + (h % 7 == 6 ? "\" has no address." : "");
  // A few entries carry line breaks, quotes and commas inside the message, which the reader must
  // not take for the end of a record or value.
  if (h % 53 == 7) message += "\r\nDetails: \"disk\",\"full\"\r\n" + std::string(h % 300, '.');
  c.SetText(kOffErrorUserID, kUsers[(h >> 8) % 7]);
  c.SetText(kOffErrorEXEName, "C:\\ORDERS\\ORDERS.EXE");
  c.SetText(kOffErrorModule, kModules[(h >> 12) % 5]);
  c.SetText(kOffErrorProcedure, kProcedures[(h >> 16) % 6]);
  c.SetText(kOffErrorMessage, message);
  c.SetText(kOffErrorLogText, "Order " + std::to_string(50000 + k) + ", customer " +
                                  std::to_string(h % 10000) +
                                  (h % 11 == 0 ? ", " + std::string(h % 400, 'n') : ""));
  c.SetText(kOffUserLogTitle1, "Customer");
  c.SetText(kOffUserLogField1, h % 3 == 0 ? "Acme Hardware, \"East\"" : "");
  c.SetText(kOffUserLogTitle2, h % 4 == 0 ? "Amount" : "");
  c.SetText(kOffUserLogField2, h % 4 == 0 ? std::to_string(h % 99999) + ".00" : "");
  for (uint16_t field : {kOffUserLogField3, kOffUserLogField4, kOffUserLogField5}) {
    c.SetText(field, "");
  }
  ErrCtlData* record = ErrCtl(c.Hctl());
  // Numbers run from 1000 to 1096 and levels from 0 to 99. The filtered show in logread_bench.cpp
  // asks for number 1007 and levels from 60, so keep both within these ranges.
  record->ErrorNumber = static_cast<int16_t>(1000 + (h >> 4) % 97);
  record->ErrorLevel = static_cast<int16_t>((h >> 6) % 100);
  record->ErrorLine = static_cast<int32_t>(100 + k % 30000);
  record->ErrorLevelOVD = static_cast<int16_t>(h % 4 == 0 ? 30 : 0);
  record->ErrorBoxResponse = static_cast<int16_t>(1 + (h >> 10) % 7);
  record->LogEnabled = 1;
  record->BypassLog = 0;
}

std::string MadeLog(const std::string& name, bool comma, uint64_t size) {
  const std::string path = std::string(DIZEZ_BENCH_LOGS) + "/" + name;
  // Only the path and size are checked here, so after a change to DescribeVaried or Chunk, delete
  // the kept logs to have them made anew.
  if (Kept(path, size)) return path;
  WriteWholeOnce(
      path,
      [&](FILE* out) {
        uint64_t written = 0;
        for (int64_t first = 0; written < size; first += kChunkEntries) {
          // About 3 seconds an entry: a month in about 900,000 entries.
          const std::string bytes = Chunk(comma, first, kChunkEntries, kMarch1994 + first * 3);
          // Each chunk comes from a fresh file, so the break between its last record and the next
          // chunk's first is added here. These two bytes are not counted in written.
          if (comma && first > 0) std::fputs("\r\n", out);
          if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            Fail("write " + path);
          }
          written += bytes.size();
        }
      },
      Fail);
  return path;
}

std::string CleanedCsvOf(const std::string& commaLog) {
  const std::string path = commaLog + ".clean.csv";
  // Existence is tested first because last_write_time throws for a missing file. A copy older than
  // its log is made again.
  if (std::filesystem::exists(path) &&
      std::filesystem::last_write_time(path) >= std::filesystem::last_write_time(commaLog)) {
    return path;
  }
  WriteWholeOnce(
      path, [&](FILE* out) { WriteCleaned(commaLog, path, out); }, Fail);
  return path;
}

ProgramRun RunPinned(const std::vector<std::string>& args) {
  // The last processor this process may run on.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int cpu = 0;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    // Each allowed processor replaces the one before, so the highest stays: 0 to 3 allowed gives
    // 3. If the mask can't be read, cpu remains 0.
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &allowed)) cpu = i;
    }
  }
  // taskset sets the processor and then becomes the program itself, so the figures are the
  // program's plus taskset's short start.
  std::vector<std::string> pinned = {"taskset", "-c", std::to_string(cpu)};
  pinned.insert(pinned.end(), args.begin(), args.end());
  return RunProgram(pinned);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  // Places just the middle element, without a full sort. An even count gives the upper of the two
  // middle values: 1, 2, 3, 4 gives 3. The vector is a copy, so the caller's order stays.
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace bench
