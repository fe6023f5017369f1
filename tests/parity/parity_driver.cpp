// The parity driver: one fixed set of passes through the DIzez control, the
// same on every desktop the host runs on. It writes a transcript (each box
// and dialog as the face shows it, and what the application reads after
// each pass) to standard output and leaves the text and comma logs in the
// work directory, so that runs on two desktops can be compared byte for
// byte.
//   parity_driver WORK_DIR        the passes
//   parity_driver --warm-up       one box, answered (a new desktop's first)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dizez/host.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#undef LoadLibrary  // the host's, not the desktop's
#else
#include "win/testing.h"
#endif

namespace {

constexpr int kOk = 1, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7;
constexpr int64_t kActionCancel = 0, kActionLogOnly = 2, kActionNoLog = 3;

constexpr size_t kTextSize = 200;

struct TableRow {
  int16_t number;
  int16_t level;
  const char* text;
};

// A level in every band, the edges included, and one text that fills the
// whole text field.
constexpr TableRow kRows[] = {
    {1001, 5, "The order was saved."},
    {1002, 15, "The customer's credit limit is nearly reached."},
    {1003, 25, "The order record is locked by another user."},
    {1004, 45, "The order file is damaged."},
    {1005, 75, "Explicit result, chosen by the application."},
    {1006, 0, "Logged without a box."},
    {1007, 150, "A level above the explicit results."},
    {1008, -3, "A negative level."},
    {1009, 10, "Top of the informational band."},
    {1010, 30, "Top of the user decision band."},
    {1011, 59, "Top of the uncorrectable band."},
    {1012, 21, "Bottom of the user decision band, with \"quotes\", commas,\r\nand a line break."},
};

void PutInt16(std::string& out, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutRecord(std::string& out, int16_t number, int16_t level, const std::string& text) {
  PutInt16(out, number);
  PutInt16(out, level);
  std::string field = text.substr(0, kTextSize);
  field.resize(kTextSize, '\0');
  out += field;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

std::string Table() {
  std::string bytes;
  PutRecord(bytes, 0, 0, "JX DIZ entry.");
  for (const TableRow& row : kRows) PutRecord(bytes, row.number, row.level, row.text);
  PutRecord(bytes, 2000, 20, std::string(kTextSize, 'W'));  // no terminating zero
  return bytes;
}

std::string BadHeaderTable() {
  std::string bytes;
  PutRecord(bytes, 0, 0, "Not a message table.");
  PutRecord(bytes, 1001, 5, "never read");
  return bytes;
}

// A table that opens but cannot be read: under Wine, through its drive of
// the POSIX root, a file whose first read fails; on the real desktop
// otherwise, a file whose bytes another handle holds locked (Wine keeps such
// locks but does not hold reads to them). This desktop opens no file of the
// proc pseudo file system, so here a valid table is read while every read
// is made to fail, until the pass's ErrorTrap (EndTableReadFailure): then
// the log is written as on the others.
class UnreadableTable {
 public:
  explicit UnreadableTable(const std::string& dir) {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr) {
      path_ = "Z:\\proc\\self\\mem";
      return;
    }
    path_ = dir + "/locked.tbl";
    WriteFile(path_, Table());
    lock_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock_ != INVALID_HANDLE_VALUE) LockFile(lock_, 0, 0, 0x10000, 0);
#else
    path_ = dir + "/unreadable.tbl";
    WriteFile(path_, Table());
    win::fault::FailNth(win::fault::Service::Read, 1, true);
#endif
  }
  ~UnreadableTable() {
#ifdef _WIN32
    if (lock_ != INVALID_HANDLE_VALUE) {
      UnlockFile(lock_, 0, 0, 0x10000, 0);
      CloseHandle(lock_);
    }
#else
    EndTableReadFailure();
#endif
  }
  // The table's reads are over once the pass reaches its ErrorTrap.
  static void EndTableReadFailure() {
#ifndef _WIN32
    win::fault::Reset();
#endif
  }
  UnreadableTable(const UnreadableTable&) = delete;
  UnreadableTable& operator=(const UnreadableTable&) = delete;
  const std::string& Path() const {
    return path_;
  }

 private:
  std::string path_;
#ifdef _WIN32
  HANDLE lock_ = INVALID_HANDLE_VALUE;
#endif
};

int64_t Integer(dizez::Control& control, const char* name) {
  return std::get<int64_t>(control.Get(name));
}

// What the application reads after a pass.
void Report(dizez::Control& control, const char* step) {
  std::printf("after %s: ErrorResult %lld, ErrorLevel %lld, ErrorBoxResponse %lld\n", step,
              static_cast<long long>(Integer(control, "ErrorResult")),
              static_cast<long long>(Integer(control, "ErrorLevel")),
              static_cast<long long>(Integer(control, "ErrorBoxResponse")));
  std::fflush(stdout);
}

void Raise(dizez::Control& control, const char* step, int64_t number) {
  try {
    control.Set("ErrorNumber", number);
  } catch (const dizez::Error& error) {
    std::printf("%s failed: %s\n", step, error.what());
  }
  Report(control, step);
}

void ReportFaceError() {
  if (const std::string error = dizez::TakeUserInterfaceError(); !error.empty()) {
    std::printf("face: %s\n", error.c_str());
  }
}

void SetFace(std::vector<int> answers, std::vector<std::string> dialogActions) {
  ReportFaceError();  // of the face being replaced
  dizez::FaceOptions face;
#ifdef _WIN32
  // The desktop's own boxes, read back from its windows (every box here
  // has its listed answer).
  face.kind = dizez::FaceKind::Window;
#else
  face.kind = dizez::FaceKind::Scripted;
#endif
  face.answers = std::move(answers);
  face.dialogActions = std::move(dialogActions);
  face.trace = stdout;
  dizez::SetUserInterface(face);
}

// The buttons a level's box offers, as the bands give them.
std::vector<int> ButtonsFor(int64_t level) {
  if (level >= 11 && level <= 20) return {kYes, kNo};
  if (level >= 21 && level <= 30) return {kAbort, kRetry, kIgnore};
  return {kOk};
}

// The next box is answered with each of its buttons in turn, box after box.
void AnswerNextBox(int64_t level) {
  static size_t turn = 0;
  const std::vector<int> buttons = ButtonsFor(level);
  SetFace({buttons[turn++ % buttons.size()]}, {});
}

// The action and level an ErrorTrap handler gives, by error number; a
// number that starts a nested pass from the handler.
struct TrapRule {
  int64_t number;
  int64_t action;  // -1: unchanged
  int64_t level;   // -1: unchanged
  int64_t nested;  // 0: none
};
constexpr TrapRule kTrapRules[] = {
    {1101, kActionCancel, -1, 0},
    {1102, kActionLogOnly, -1, 0},
    {1103, kActionNoLog, -1, 0},
    {1104, -1, 65, 0},
    {1105, -1, 12, 0},
    {1106, -1, -1, 1003},
};

void OnTrap(dizez::Control& control, dizez::EventArgs& e) {
  UnreadableTable::EndTableReadFailure();
  const int64_t number = e.GetInteger("ErrorNumber");
  const int64_t composedLevel = e.GetInteger("ErrorLevel");  // the box's buttons follow it
  std::printf("ErrorTrap %lld, level %lld, action %lld\n", static_cast<long long>(number),
              static_cast<long long>(e.GetInteger("ErrorLevel")),
              static_cast<long long>(e.GetInteger("ErrorAction")));
  for (const TrapRule& rule : kTrapRules) {
    if (rule.number != number) continue;
    if (rule.action >= 0) e.SetInteger("ErrorAction", rule.action);
    if (rule.level >= 0) e.SetInteger("ErrorLevel", rule.level);
    if (rule.nested != 0) {
      control.Set("ErrorModule", std::string("nested.cpp"));
      control.Set("ErrorNumber", rule.nested);
      std::printf("  nested pass: ErrorResult %lld\n",
                  static_cast<long long>(Integer(control, "ErrorResult")));
    }
  }
  AnswerNextBox(composedLevel);
}

// Every band through the look-up in use, and the options that shape a box.
void Bands(dizez::Control& err, const char* lookup) {
  std::printf("== bands, %s ==\n", lookup);
  for (const TableRow& row : kRows) {
    err.Set("ErrorLine", int64_t{row.number} * 10);
    Raise(err, lookup, row.number);
  }
  Raise(err, "whole text field", 2000);
  Raise(err, "not in the table", 1500);
  err.Set("ErrorLevelOVD", int64_t{22});
  Raise(err, "override", 1001);
  err.Set("DisplayNumber", true);
  err.Set("DeveloperMode", true);
  err.Set("MessageLiteral", true);
  err.Set("ErrorProcedure", std::string("cmdSave_Click"));
  Raise(err, "number, developer and literal", 1003);
  Raise(err, "the same on a warning", 1002);
  err.Set("DisplayNumber", false);
  err.Set("DeveloperMode", false);
  err.Set("MessageLiteral", false);
}

void Passes(dizez::Control& err, const std::string& dir) {
  const std::string table = dir + "/parity.tbl";
  const std::string badHeader = dir + "/badheader.tbl";
  WriteFile(table, Table());
  WriteFile(badHeader, BadHeaderTable());

  err.OnEvent("ErrorTrap", OnTrap);
  err.OnEvent("ErrorLogSet",
              [](dizez::Control&, dizez::EventArgs&) { std::printf("ErrorLogSet\n"); });
  // A control whose ErrorBoxTitle was never set passes an empty caption,
  // which each desktop shows as it is (a missing one would read "Error").
  Raise(err, "no caption", 1500);
  err.Set("ErrorBoxTitle", std::string("Parity"));
  err.Set("ErrorUserID", std::string("JSMITH"));
  err.Set("ErrorModule", std::string("parity.cpp"));
  err.Set("ErrorTableName", table);
  err.Set("TableEnabled", true);
  err.Set("LogEnabled", true);

  for (const int64_t format : {int64_t{0}, int64_t{1}}) {
    const char* name = format == 0 ? "text" : "comma";
    err.Set("LogFormat", format);
    err.Set("ErrorLogName", dir + "/parity-" + name + ".log");
    std::printf("==== %s log ====\n", name);

    err.Set("ErrorMemoryEnabled", false);
    err.Set("ErrorLogText", std::string("Order 55812, customer 0093"));
    err.Set("UserLogTitle1", std::string("Customer"));
    err.Set("UserLogField1", std::string("Acme Hardware"));
    err.Set("UserLogField3", std::string("third field"));
    Bands(err, "file look-up");
    err.Set("ErrorMemoryEnabled", true);
    Bands(err, "cache look-up");
    err.Set("ErrorMemoryEnabled", false);

    std::printf("== the handler's actions and a nested pass ==\n");
    for (const TrapRule& rule : kTrapRules) {
      err.Set("ErrorLevelOVD", int64_t{25});
      Raise(err, "trap rule", rule.number);
    }
    std::printf("== log only ==\n");
    err.Set("ErrorLogText", std::string("Log only, no box."));
    err.Set("LogOnly", true);
    Report(err, "LogOnly");

    std::printf("== broken tables ==\n");
    for (const bool cached : {false, true}) {
      err.Set("ErrorMemoryEnabled", cached);
      err.Set("ErrorTableName", dir + "/missing.tbl");
      Raise(err, "missing table", 1001);
      err.Set("ErrorTableName", badHeader);
      Raise(err, "invalid table", 1001);
      {
        const UnreadableTable unreadable(dir);
        err.Set("ErrorTableName", unreadable.Path());
        Raise(err, "unreadable table", 1001);
      }
      err.Set("ErrorTableName", table);
    }
    err.Set("ErrorMemoryEnabled", false);
    err.Set("LogEnabled", false);
    Raise(err, "logging off", 1001);
    err.Set("LogEnabled", true);
  }
}

int Run(const std::string& dir) {
  const auto library = dizez::LoadLibrary("RAZIZ100", {DIZEZ_MODULE_DIR});
  {
    dizez::Host host(dizez::HostOptions{});
    host.Use(library);
    dizez::Control& err = host.CreateForm("Main").AddControl("DIzez", "Err");
    Passes(err, dir);
    ReportFaceError();
  }
  std::printf("==== the About box ====\n");
  {
    dizez::HostOptions design;
    design.mode = dizez::Mode::Design;
    dizez::Host host(design);
    host.Use(library);
    dizez::Control& err = host.CreateForm("Design").AddControl("DIzez");
    SetFace({}, {"ok", "close"});
    std::printf("About... reads \"%s\"\n", std::get<std::string>(err.Get("About...")).c_str());
    for (int shown = 0; shown < 2; ++shown) {
      std::printf("pop-up given: %s\n", err.OpenPropertyPopup("About...") ? "yes" : "no");
    }
  }
  std::printf("==== a host that is too old ====\n");
  {
    dizez::HostOptions old;
    old.version = 0x0100;
    dizez::Host host(old);
    SetFace({kOk}, {});
    try {
      host.Use(library);
      std::printf("accepted\n");
    } catch (const dizez::Error& error) {
      std::printf("refused: %s\n", error.what());
    }
  }
  ReportFaceError();
  return 0;
}

int WarmUp() {
  SetFace({kOk}, {});
  const auto library = dizez::LoadLibrary("RAZIZ100", {DIZEZ_MODULE_DIR});
  dizez::HostOptions old;
  old.version = 0x0100;
  dizez::Host host(old);
  try {
    host.Use(library);
  } catch (const dizez::Error&) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parity_driver WORK_DIR | --warm-up\n");
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the transcript's bytes as written
#endif
  try {
    if (std::strcmp(argv[1], "--warm-up") == 0) return WarmUp();
    return Run(argv[1]);
  } catch (const dizez::Error& error) {
    std::printf("error: %s\n", error.what());
    return 1;
  }
}
