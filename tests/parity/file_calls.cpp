// The control's file calls on the real desktop, one check per way the
// desktop is stricter than a lenient stand-in: a log that is missing is
// created and written, comma records are kept apart, the message table is
// cached, a log that exists keeps what it held, and a log that another
// appender holds is waited for, within a bound past which the entry is not
// written and a warning says so, a log past 4 GB gets its entry at its
// end, and each entry or table lost is warned of with its reason. Each
// check prints "ok: ..." or
// "FAILED: ..."; the exit status is 1 when one failed.
//   file_calls WORK_DIR
#include <windows.h>
#undef LoadLibrary  // the host's, not the desktop's

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dizez/host.h"

namespace {

// Runs one DIzez control against real files: main loads the module, writes a message table and
// passes the control to the checks in a Fixture. A check names its log, sets ErrorNumber, which
// runs a pass through the control, and then judges the bytes left on disk. Property values stay on
// the shared control from one check to the next, so the checks set the log format and name
// themselves, before ErrorNumber. Check counts the failures that decide the exit status.
constexpr size_t kRecordSize = 204;
constexpr size_t kTextSize = 200;
constexpr int kOk = 1;
// How long the control waits for a held log, and a hold well inside it.
constexpr auto kLockBound = std::chrono::milliseconds(5000);
constexpr auto kShortHold = std::chrono::milliseconds(500);

// Needs no lock: the thread that gives up a held log does not call Check.
int g_failed = 0;

void Check(bool passed, const std::string& what, const std::string& detail = "") {
  if (passed) {
    std::printf("ok: %s\n", what.c_str());
  } else {
    ++g_failed;
    std::printf("FAILED: %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  }
  // Flushed at once, so the results so far are visible while a later check waits on a lock, or if
  // it ends the program.
  std::fflush(stdout);
}

// A log that cannot be opened reads as an empty string, the same as an empty one, so the callers
// test for bytes and not for the file. Binary mode keeps CR LF as written.
std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Number and level go out as two bytes each, low byte first: 1001 is 0x03E9, written E9 03. The
// text is cut or zero-filled to 200 bytes, which makes a record 204 bytes long; a text of 200 or
// more leaves no terminating zero.
void PutRecord(std::string& out, int number, int level, const std::string& text) {
  out.push_back(static_cast<char>(number & 0xFF));
  out.push_back(static_cast<char>((number >> 8) & 0xFF));
  out.push_back(static_cast<char>(level & 0xFF));
  out.push_back(static_cast<char>((level >> 8) & 0xFF));
  std::string field = text.substr(0, kTextSize);
  field.resize(kTextSize, '\0');
  out += field;
}

std::string Table() {
  std::string bytes;
  // The table opens with a record numbered 0 that holds this text; the messages follow it.
  PutRecord(bytes, 0, 0, "JX DIZ entry.");
  PutRecord(bytes, 1001, 5, "The order was saved.");
  PutRecord(bytes, 1002, 6, "The order was printed.");
  return bytes;
}

// Every box answered OK.
void AnswerOk() {
  dizez::FaceOptions face;
  face.kind = dizez::FaceKind::Scripted;
  // One script serves the whole run, as main sets it once. The checks make nine passes, so 64
  // answers leave room for further boxes.
  face.answers = std::vector<int>(64, kOk);
  dizez::SetUserInterface(face);
}

// A handle on the log as another appender holds it: writing, others may
// read but not write.
HANDLE HoldLog(const std::string& path) {
  // Sharing for reading alone makes another open for writing fail until this handle is closed.
  // OPEN_ALWAYS creates the log if it was deleted, so a held log exists and is empty. The caller
  // tests for INVALID_HANDLE_VALUE and closes the handle.
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct Fixture {
  std::string dir;
  // Not owned: the control belongs to the host in main, which outlives the checks.
  dizez::Control* err;
};

void MissingLogsAreCreated(Fixture& f) {
  for (const int format : {0, 1}) {
    const std::string name = format == 0 ? "text" : "comma";
    const std::string log = f.dir + "\\created-" + name + ".log";
    // A log left by an earlier run would otherwise pass for one created now.
    DeleteFileA(log.c_str());
    f.err->Set("LogFormat", int64_t{format});
    f.err->Set("ErrorLogName", log);
    f.err->Set("ErrorNumber", int64_t{1001});
    const std::string bytes = Read(log);
    // The first byte tells the formats apart: an asterisk opens a text entry, a quote a comma
    // record.
    const char first = format == 0 ? '*' : '"';
    Check(!bytes.empty() && bytes[0] == first, "a missing " + name + " log is created and written",
          std::to_string(bytes.size()) + " bytes");
  }
}

void CommaRecordsAreKeptApart(Fixture& f) {
  const std::string log = f.dir + "\\apart.log";
  DeleteFileA(log.c_str());
  f.err->Set("LogFormat", int64_t{1});
  f.err->Set("ErrorLogName", log);
  f.err->Set("ErrorNumber", int64_t{1001});
  // The length after one record is where the second one's bytes must start. If it is 100, bytes
  // 100 and 101 are CR LF and byte 102 is the opening quote, so the line break comes with the
  // later record.
  const size_t first = Read(log).size();
  f.err->Set("ErrorNumber", int64_t{1002});
  const std::string bytes = Read(log);
  const bool apart =
      first > 0 && bytes.size() > first + 2 && bytes.compare(first, 3, "\r\n\"") == 0;
  Check(apart, "a second comma record begins on a line of its own",
        bytes.size() > first ? bytes.substr(first, 3) : "(nothing added)");
}

void ExistingLogsKeepTheirBytes(Fixture& f) {
  const std::string log = f.dir + "\\kept.log";
  const std::string earlier = "an earlier program's line\r\n";
  Write(log, earlier);
  f.err->Set("LogFormat", int64_t{0});
  f.err->Set("ErrorLogName", log);
  f.err->Set("ErrorNumber", int64_t{1001});
  const std::string bytes = Read(log);
  // The size is compared too, because the old bytes alone would also match if no entry had been
  // added.
  Check(bytes.compare(0, earlier.size(), earlier) == 0 && bytes.size() > earlier.size(),
        "a log that exists keeps what it held and gets the entry after it");
}

// The texts the look-ups found, as the comma log records them.
void TheTableIsCached(Fixture& f) {
  const std::string table = f.dir + "\\cached.tbl";
  const std::string moved = f.dir + "\\moved.tbl";
  const std::string log = f.dir + "\\cached.log";
  Write(table, Table());
  // MoveFileA fails when its target exists, and the table would then still be there to read from
  // its file.
  DeleteFileA(moved.c_str());
  DeleteFileA(log.c_str());
  f.err->Set("LogFormat", int64_t{1});
  f.err->Set("ErrorLogName", log);
  f.err->Set("ErrorTableName", table);
  f.err->Set("ErrorMemoryEnabled", true);
  f.err->Set("ErrorNumber", int64_t{1001});
  MoveFileA(table.c_str(), moved.c_str());
  // 1002 has not been looked up before, so its text can be found only if the cache holds more than
  // the entry already used.
  f.err->Set("ErrorNumber", int64_t{1002});
  f.err->Set("ErrorMemoryEnabled", false);
  const std::string bytes = Read(log);
  Check(bytes.find("\"The order was saved.\"") != std::string::npos &&
            bytes.find("\"The order was printed.\"") != std::string::npos,
        "the table is looked up in its cache once its file is gone", bytes);
}

void HeldLogsAreWaitedFor(Fixture& f) {
  const std::string log = f.dir + "\\held.log";
  DeleteFileA(log.c_str());
  f.err->Set("LogFormat", int64_t{0});
  f.err->Set("ErrorLogName", log);
  const HANDLE held = HoldLog(log);
  if (held == INVALID_HANDLE_VALUE) {
    Check(false, "a held log is waited for", "cannot hold the log");
    return;
  }
  // The thread closes the handle while the main thread is inside the pass below. It starts after
  // the hold is known to be good, so the early return above has no thread to join.
  std::thread release([held] {
    std::this_thread::sleep_for(kShortHold);
    CloseHandle(held);
  });
  const auto began = std::chrono::steady_clock::now();
  f.err->Set("ErrorNumber", int64_t{1001});
  const auto waited = std::chrono::steady_clock::now() - began;
  release.join();
  const std::string bytes = Read(log);
  // Half the hold, 250 ms, is enough to show that the pass waited: the clock starts after the
  // thread does, so part of the 500 ms may already have gone by.
  Check(!bytes.empty() && bytes[0] == '*' && waited >= kShortHold / 2,
        "a log another appender holds is written once it is given up",
        std::to_string(bytes.size()) + " bytes after " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()) +
            " ms");
}

void LogsHeldPastTheBoundAreNotWritten(Fixture& f) {
  const std::string log = f.dir + "\\held-long.log";
  DeleteFileA(log.c_str());
  f.err->Set("LogFormat", int64_t{0});
  f.err->Set("ErrorLogName", log);
  std::vector<std::string> warnings;
  dizez::SetWarningHandler([&](const std::string& text) { warnings.push_back(text); });
  const HANDLE held = HoldLog(log);
  const auto began = std::chrono::steady_clock::now();
  f.err->Set("ErrorNumber", int64_t{1001});
  const auto waited = std::chrono::steady_clock::now() - began;
  CloseHandle(held);
  dizez::SetWarningHandler(nullptr);
  const std::string bytes = Read(log);
  std::string said;
  for (const std::string& text : warnings) said += text + "; ";
  // The control times its wait by the desktop's tick count, which moves in
  // steps coarser than this clock's.
  constexpr auto kTickStep = std::chrono::milliseconds(16);
  Check(bytes.empty() && waited >= kLockBound - kTickStep && waited < 3 * kLockBound,
        "a log held past the wait is left alone, the pass goes on",
        std::to_string(bytes.size()) + " bytes after " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()) +
            " ms");
  Check(said.find("another appender held it locked") != std::string::npos,
        "a log held past the wait is named in a warning", said);
}

// A log of 4 GB and a few bytes (sparse: its earlier bytes a hole, its last
// a whole record): the record goes at its end after a CR LF, as the
// desktop's 64-bit positions find it, not at a length wrapped to 32 bits.
constexpr int64_t kPastFourGigabytes = (int64_t{1} << 32) + 5;

bool MakeSparseLog(const std::string& path, int64_t size, const std::string& end) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = size - static_cast<int64_t>(end.size());
  DWORD written = 0;
  const bool made = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                    WriteFile(file, end.data(), static_cast<DWORD>(end.size()), &written, nullptr) &&
                    written == end.size();
  CloseHandle(file);
  return made;
}

// The bytes of path from offset to its end.
std::string ReadFrom(const std::string& path, int64_t offset) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  LARGE_INTEGER at;
  at.QuadPart = offset;
  std::string bytes;
  if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
    char piece[4096];
    DWORD got = 0;
    while (ReadFile(file, piece, sizeof piece, &got, nullptr) && got > 0) bytes.append(piece, got);
  }
  CloseHandle(file);
  return bytes;
}

void LogsPastFourGigabytesGetTheirEntryAtTheEnd(Fixture& f) {
  const std::string log = f.dir + "\\large.log";
  const std::string earlier = "\"earlier\"";
  if (!MakeSparseLog(log, kPastFourGigabytes, earlier)) {
    Check(false, "a comma log past 4 GB gets its record at its end", "cannot make the log");
    return;
  }
  f.err->Set("LogFormat", int64_t{1});
  f.err->Set("ErrorLogName", log);
  f.err->Set("ErrorNumber", int64_t{1001});
  const std::string tail = ReadFrom(log, kPastFourGigabytes - static_cast<int64_t>(earlier.size()));
  DeleteFileA(log.c_str());
  const std::string after = earlier + "\r\n\"";
  Check(tail.size() > after.size() && tail.compare(0, after.size(), after) == 0,
        "a comma log past 4 GB gets its record at its end, after a CR LF",
        std::to_string(tail.size()) + " bytes from its old end");
}

// What each lost entry is warned of, in the words of the Linux build's
// warnings: a directory, a missing directory, a read-only log (left as it
// was, the administrator included), a device, a file of Linux's /proc as
// Wine shows it (where there is one; writing it would rename the
// process), no name; and a table that is a directory, once a pass with
// the cache as without it.
void LostWorkIsWarnedOfWithTheReason(Fixture& f) {
  const std::string dir = f.dir + "\\adir";
  const std::string readOnly = f.dir + "\\read-only.log";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  Write(readOnly, "kept\r\n");
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::string proc = "/proc/self/comm";
  const bool hasProc = GetFileAttributesA(proc.c_str()) != INVALID_FILE_ATTRIBUTES;
  const std::string processName = hasProc ? Read(proc) : "";
  struct Case {
    std::string log;
    std::string table;
    bool memory;
    std::string warning;
  };
  std::vector<Case> cases = {
      {dir, "", false, "cannot open " + dir + " for writing: Is a directory"},
      {f.dir + "\\nodir\\app.log", "", false,
       "cannot open " + f.dir + "\\nodir\\app.log for writing: No such file or directory"},
      {readOnly, "", false, "cannot open " + readOnly + " for writing: it is read-only"},
      {"NUL", "", false, "cannot open NUL for writing: it is not a regular file"},
      {"", "", false, "cannot open a file without a name for writing"},
      {f.dir + "\\fine.log", dir, false, "cannot open " + dir + " for reading: Is a directory"},
      {f.dir + "\\fine.log", dir, true, "cannot open " + dir + " for reading: Is a directory"},
  };
  if (hasProc) {
    cases.push_back({proc, "", false,
                     "cannot open " + proc +
                         " for writing: it is on a virtual device of no volume, not a file"});
  }
  f.err->Set("LogFormat", int64_t{0});
  for (const Case& c : cases) {
    std::vector<std::string> heard;
    dizez::SetWarningHandler([&](const std::string& text) { heard.push_back(text); });
    f.err->Set("ErrorLogName", c.log);
    f.err->Set("ErrorTableName", c.table);
    f.err->Set("ErrorMemoryEnabled", c.memory);
    f.err->Set("ErrorNumber", int64_t{1001});
    dizez::SetWarningHandler(nullptr);
    std::string said;
    for (const std::string& text : heard) said += text + "; ";
    Check(heard == std::vector<std::string>{c.warning},
          "one warning with the reason: " + c.warning, said);
  }
  f.err->Set("ErrorMemoryEnabled", false);
  Check(Read(readOnly) == "kept\r\n", "a read-only log is left as it was");
  if (hasProc) Check(Read(proc) == processName, "the process keeps its name");
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: file_calls WORK_DIR\n");
    return 2;
  }
  try {
    const auto library = dizez::LoadLibrary("RAZIZ100", {DIZEZ_MODULE_DIR});
    dizez::Host host(dizez::HostOptions{});
    host.Use(library);
    dizez::Control& err = host.CreateForm("Main").AddControl("DIzez", "Err");
    AnswerOk();
    const std::string dir = argv[1];
    const std::string table = dir + "\\orders.tbl";
    Write(table, Table());
    err.Set("ErrorTableName", table);
    err.Set("TableEnabled", true);
    err.Set("LogEnabled", true);
    Fixture f{dir, &err};
    const std::vector<std::function<void(Fixture&)>> checks = {
        MissingLogsAreCreated, CommaRecordsAreKeptApart, ExistingLogsKeepTheirBytes,
        TheTableIsCached,      HeldLogsAreWaitedFor,     LogsHeldPastTheBoundAreNotWritten,
        LogsPastFourGigabytesGetTheirEntryAtTheEnd, LostWorkIsWarnedOfWithTheReason};
    for (const auto& check : checks) {
      err.Set("ErrorTableName", table);
      check(f);
    }
  } catch (const dizez::Error& error) {
    Check(false, "the control runs", error.what());
  }
  return g_failed == 0 ? 0 : 1;
}
