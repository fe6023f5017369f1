// Fuzzes the log writers and the file services under them through the
// file services' system-call table: the input decides, call by call, which
// system call fails (and with which error) or moves fewer bytes than asked,
// and how long the entry is (below or above the 64 KB the desktop holds
// back). After each pass the log holds what it held and either the whole
// entry or nothing of it; only where the cut back of a refused entry was
// itself refused may the entry's first bytes stay, and then the next entry
// fences them. Every entry that was answered 1 is whole, and the log reads
// back through the log reader with nothing but those torn pieces unread.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "dizez/logreader.h"
#include "fuzz_support.h"
#include "log/log.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "win/syscall_faults.h"

namespace {

using win::sys::Call;

constexpr int kPasses = 3;
constexpr size_t kLongestText = 100 * 1024;
// A pass makes some twenty system calls; the faults fall among them.
constexpr unsigned kCallsAPass = 24;
// No EACCES: a refused access makes the writer open the log for writing
// only, and such a log is appended to without the look at its end, so a
// torn entry before it cannot be fenced (tests/log cover that log).
constexpr int kErrors[] = {ENOSPC, EIO, EFBIG, EINTR, ENOLCK, EDQUOT};
constexpr int16_t kActionDefault = 1;

bool MovesBytes(Call call) {
  return call == Call::Read || call == Call::Pread || call == Call::Write || call == Call::Pwrite ||
         call == Call::Pwritev2;
}

bool Writes(Call call) {
  return call == Call::Write || call == Call::Pwrite || call == Call::Pwritev2;
}

// One fault of a pass: the at-th system call fails with error, or (a read
// or write) moves at most keep bytes.
struct Fault {
  unsigned at = 0;
  int error = 0;
  size_t keep = 0;  // 0: fail with error
};

// Two faults a pass, the second after the first: a write cut short and
// then one refused, or a refusal and then a refused cut back.
struct Decisions {
  Fault faults[2];
  unsigned calls = 0;
  bool writeRefused = false;  // a write failed or moved less
  bool refusedAfter = false;  // and then another call failed
};

Fault ConsumeFault(FuzzedDataProvider& data, unsigned from) {
  Fault fault;
  fault.at = from + data.ConsumeIntegralInRange<unsigned>(0, kCallsAPass);
  fault.error = kErrors[data.ConsumeIntegralInRange<size_t>(0, std::size(kErrors) - 1)];
  if (data.ConsumeBool()) fault.keep = 1 + data.ConsumeIntegral<uint16_t>();
  return fault;
}

int Decide(Call call, size_t* count, void* context) {
  auto* d = static_cast<Decisions*>(context);
  const unsigned at = d->calls++;
  for (const Fault& fault : d->faults) {
    if (fault.at != at) continue;
    if (fault.keep != 0 && MovesBytes(call)) {
      if (*count <= fault.keep) return 0;
      *count = fault.keep;
      d->writeRefused = d->writeRefused || Writes(call);
      return 0;
    }
    if (d->writeRefused && !Writes(call)) d->refusedAfter = true;
    if (Writes(call)) d->writeRefused = true;
    return fault.error;
  }
  return 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every timestamp ("Tue Mar 08 14:05:09 1994") replaced by one text, so
// that an entry written a second later compares equal.
std::string Masked(std::string s) {
  constexpr size_t kSize = 24;
  for (size_t i = 0; i + kSize <= s.size(); ++i) {
    const char* t = s.data() + i;
    if (t[3] == ' ' && t[7] == ' ' && t[10] == ' ' && t[13] == ':' && t[16] == ':' &&
        t[19] == ' ' && std::isdigit(static_cast<unsigned char>(t[20])) &&
        std::isupper(static_cast<unsigned char>(t[0])) &&
        std::isupper(static_cast<unsigned char>(t[4]))) {
      s.replace(i, kSize, kSize, '#');
      i += kSize - 1;
    }
  }
  return s;
}

int16_t Write(HCTL hctl, bool comma) {
  const char* name = StringPropertyText(hctl, kOffErrorLogName);
  return comma ? WriteCommaLog(hctl, name, kActionDefault)
               : WriteTextLog(hctl, name, kActionDefault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  fuzz::Harness& harness = fuzz::Harness::Get();
  dizez::Control& ctl = harness.Ctl();
  const HCTL hctl = harness.Hctl();
  const std::string log = harness.InputPath() + ".log";
  const std::string reference = harness.InputPath() + ".ref";
  std::filesystem::remove(log);
  const bool comma = data.ConsumeBool();
  ctl.Set("LogEnabled", true);
  ctl.Set("LogFormat", int64_t{comma ? 1 : 0});
  ctl.Set("ErrorUserID", std::string("JSMITH"));
  ctl.Set("ErrorModule", std::string("fuzz"));

  int whole = 0;  // entries answered 1, or whole though answered 0
  int torn = 0;   // entries left torn because their cut back was refused
  for (int pass = 0; pass <= kPasses; ++pass) {
    const bool last = pass == kPasses;  // no faults: every torn piece is fenced by now
    const size_t length = data.ConsumeIntegralInRange<size_t>(0, kLongestText);
    const std::string text = "entry " + std::to_string(pass) + " " + std::string(length, 'x');
    ctl.Set("ErrorLogText", text);
    // The entry as the writers write it to this log without faults.
    const std::string before = ReadAll(log);
    WriteAll(reference, before);
    ctl.Set("ErrorLogName", reference);
    if (Write(hctl, comma) != 1) fuzz::Disagree("the reference entry was not written", pass);
    const std::string entry = Masked(ReadAll(reference).substr(before.size()));
    ctl.Set("ErrorLogName", log);

    Decisions decisions;
    decisions.faults[0] = ConsumeFault(data, 0);
    decisions.faults[1] = ConsumeFault(data, decisions.faults[0].at + 1);
    if (!last) win::sys::SetChooser(Decide, &decisions);
    const int16_t answer = Write(hctl, comma);
    win::sys::Reset();
    const std::string after = ReadAll(log);
    if (after.compare(0, before.size(), before) != 0) {
      fuzz::Disagree("what the log held changed", pass);
    }
    const std::string added = Masked(after.substr(before.size()));
    if (added == entry) {
      ++whole;
    } else if (answer == 1) {
      fuzz::Disagree("an entry answered 1 is not whole", static_cast<long>(added.size()));
    } else if (!added.empty()) {
      if (!decisions.refusedAfter) fuzz::Disagree("a refused entry left bytes", pass);
      if (entry.compare(0, added.size(), added) != 0) {
        fuzz::Disagree("a torn entry is not the entry's start", pass);
      }
      ++torn;
    }
    if (last && answer != 1) fuzz::Disagree("an entry without faults was not written", pass);
  }

  int entries = 0;
  int problems = 0;
  int ambiguous = 0;
  std::string error;
  dizez::logs::ReadLogFile(
      log, [&](const dizez::logs::Entry&) { ++entries; },
      [&](const dizez::logs::Problem& problem) {
        if (problem.kind == dizez::logs::Problem::Kind::Torn) ++problems;
        if (problem.kind == dizez::logs::Problem::Kind::Ambiguous) ++ambiguous;
      },
      &error);
  // Two fenced torn records in a row may also read as one record whose
  // values hold "," and a line end: the reader gives it and says it is
  // ambiguous (the entries' own texts hold neither).
  if (entries - ambiguous != whole) fuzz::Disagree("entries read back", entries);
  if (problems > torn) fuzz::Disagree("pieces that do not read", problems);
  fuzz::CheckHostQuiet();
  return 0;
}
