// The reliability writers' host task and the entries they write.
#include "writer_host.h"

#include <cstdio>

#include "log/log.h"
#include "record/errctl.h"
#include "record/hoststr.h"

namespace reliability {
namespace {

constexpr char kExeName[] = "C:\\ORDERS\\ORDERS.EXE";
constexpr char kUserId[] = "JSMITH";
constexpr char kProcedure[] = "append";
constexpr int16_t kActionLogOnly = 2;
constexpr int kLetters = 26;

dizez_test::TaskSettings WriterSettings() {
  dizez_test::TaskSettings settings;
  settings.applicationPath = kExeName;  // every writer logs the same executable
  // The host then does not move records whenever it may, which the default settings ask for.
  settings.checkRecordPointers = false;
  return settings;
}

}  // namespace

std::string ModuleOf(int writer) {
  return "writer" + std::to_string(writer);
}

// Writer 27's entry 3 is "entry 27 3 " and then a run of B, since 27 % 26 is 1; the length of the
// run comes from FillerOf(3). WhoWrote rebuilds the same text, so a change here changes both sides
// of the check.
std::string LogTextOf(int writer, int k, const EntryShape& shape) {
  return "entry " + std::to_string(writer) + " " + std::to_string(k) + " " +
         std::string(shape.FillerOf(k), static_cast<char>('A' + writer % kLetters));
}

std::optional<Who> WhoIsNamedIn(const std::string& bytes) {
  const size_t at = bytes.find("entry ");
  if (at == std::string::npos) return std::nullopt;
  Who who;
  char after = 0;
  // The third conversion has to read the blank after k. Bytes torn inside the number, "entry 3 12"
  // out of "entry 3 125 ", give two conversions and no answer rather than entry 12.
  if (std::sscanf(bytes.c_str() + at, "entry %d %d%c", &who.writer, &who.k, &after) != 3 ||
      after != ' ') {
    return std::nullopt;
  }
  return who;
}

std::optional<Who> WhoWrote(const dizez::logs::Entry& entry, const EntryShape& shape,
                            std::string* why) {
  // The numbers are taken from the text itself, and the whole text is then made again from them
  // and compared, so a lost or foreign byte shows up. The shape must be the one the writer used,
  // or good entries differ in filler length. why is set only on failure.
  const std::optional<Who> who = WhoIsNamedIn(entry.logText);
  if (!who) {
    *why = "no writer named in the entry at " + std::to_string(entry.offset);
  } else if (entry.logText != LogTextOf(who->writer, who->k, shape)) {
    *why = "the text of entry " + std::to_string(who->k) + " of writer " +
           std::to_string(who->writer) + " differs";
  } else if (entry.module != ModuleOf(who->writer) || entry.procedure != kProcedure ||
             entry.userId != kUserId || entry.exeName != kExeName || !entry.logOnly) {
    *why = "the fixed fields of entry " + std::to_string(who->k) + " of writer " +
           std::to_string(who->writer) + " differ";
  } else {
    return who;
  }
  return std::nullopt;
}

// ctl_ points into task_, which is built first because the class declares it first. The format
// goes to the control and is also kept, since WriteDirect chooses the log writer itself.
WriterHost::WriterHost(const std::string& logPath, int format)
    : format_(format), task_(WriterSettings()), ctl_(&task_.ctl()) {
  ctl_->Set("ErrorLogName", logPath);
  ctl_->Set("LogEnabled", true);
  ctl_->Set("LogFormat", int64_t{format});
}

WriterHost::~WriterHost() = default;

void WriterHost::SetEntry(int writer, int k, const EntryShape& shape) {
  ctl_->Set("ErrorUserID", kUserId);
  ctl_->Set("ErrorModule", ModuleOf(writer));
  ctl_->Set("ErrorProcedure", kProcedure);
  ctl_->Set("ErrorLogText", LogTextOf(writer, k, shape));
}

void WriterHost::Append(int writer, int k, const EntryShape& shape) {
  SetEntry(writer, k, shape);
  // This assignment runs the pass, so the entry's fields have to be set before it.
  ctl_->Set("LogOnly", true);
}

int WriterHost::WriteDirect(int writer, int k, const EntryShape& shape) {
  SetEntry(writer, k, shape);
  const HCTL hctl = ctl_->Handle();
  // No pass runs here, so the executable name is put in by hand; WhoWrote compares it with
  // kExeName.
  ReplaceStringProperty(hctl, kOffErrorEXEName, kExeName);
  const char* name = StringPropertyText(hctl, kOffErrorLogName);
  return format_ == kTextFormat ? WriteTextLog(hctl, name, kActionLogOnly)
                                : WriteCommaLog(hctl, name, kActionLogOnly);
}

}  // namespace reliability
