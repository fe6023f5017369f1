// The host for applications that use controls: load a control library by
// module name, start host tasks, create forms, place controls, set and read
// their properties with the host's conversions and access rules, and handle
// their events. Everything runs on the caller's thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace win {
struct ResourceTable;
}

namespace dizez {

// A module's resources (dialogs, icons, bitmaps) as the desktop keeps them;
// a control library hands its own table on without looking inside.
using ModuleResources = win::ResourceTable;

// A desktop handle as the application sees it (a window, a module
// instance), at the width of the desktop the host runs on: 16 bits on our
// own, a pointer's width on the real desktop.
#ifdef _WIN32
using DesktopHandle = uintptr_t;
#else
using DesktopHandle = uint16_t;
#endif

// What went wrong, for an Error.
enum class ErrorKind {
  LoadFailed,       // a module file missing or not loadable
  MissingEntry,     // a module lacks an entry point
  Refused,          // the library refused the host task (VBINITCC 0)
  UnknownClass,     // no model of that class name
  NameInUse,        // a control of that name is already on the form
  UnknownProperty,  // no property of that name
  NotReadable,      // application code cannot read it now
  NotWritable,      // application code cannot set it now
  WrongType,        // a value of the wrong kind
  OutOfRange,       // an integer outside the property's range
  HandlerFailed,    // an event handler failed; reported after the set
  HostFault,        // the control misused the host (a bad handle, ...)
  CreateFailed,     // the host could not make a window for a form or control
  LimitReached,     // every host string is in use: a string could not be made
};

// How a name, or any other text the application or a user gave, is quoted
// in the message of an Error and in the tool's error lines: whole up to 64
// bytes, else its first 60 bytes, "..." and its length in bytes; a control
// byte shown as \n, \r, \t or \xHH, so that a quote is always one line
// and sends nothing to a terminal (the rule of common/quoted.h).
std::string Shortened(std::string_view text);

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// A property value as applications see it: integers (16-bit, 32-bit and
// enumerations), booleans and strings.
using Value = std::variant<int64_t, bool, std::string>;

enum class PropertyType { String, Short, Long, Bool, Enum };

struct PropertyInfo {
  int position;  // in the model's property list
  std::string name;
  PropertyType type;
  bool standard;                      // kept by the host (Name, Index, Left, Top, Tag, Enabled)
  uint32_t flags;                     // the model's PF_ flags (0 for standard ones)
  bool inDesignList;                  // listed in the design-time property list
  bool runtimeReadable;               // application code may read it at run time
  bool runtimeWritable;               // application code may set it at run time
  bool saved;                         // saved with the form
  std::vector<std::string> enumList;  // list texts of an enumeration
  int enumMax;                        // largest enumeration value, 0 for others
};

enum class Mode { Design = 1, Run = 2 };

// An event of a control's model, as its handlers see it.
struct EventParameter {
  std::string name;  // from the model's parameter profile (Param1, ... when unnamed)
  bool isString;     // a string; otherwise a 16-bit integer by reference
};
struct EventInfo {
  int index;  // in the model's event list
  std::string name;
  std::vector<EventParameter> parameters;  // declared order
};

// The arguments of one event, typed by the model's event description and
// named by its parameter profile. 16-bit integers are by reference: what a
// handler sets is what the control reads back.
class EventArgs {
 public:
  virtual ~EventArgs() = default;
  virtual const std::string& EventName() const = 0;
  virtual size_t Count() const = 0;
  virtual const std::string& Name(size_t index) const = 0;
  virtual bool IsString(size_t index) const = 0;
  virtual bool Has(const std::string& name) const = 0;
  virtual int64_t GetInteger(const std::string& name) const = 0;
  virtual void SetInteger(const std::string& name, int64_t value) = 0;  // range-checked
  virtual std::string GetString(const std::string& name) const = 0;
  virtual void SetString(const std::string& name, const std::string& value) = 0;
};

class Control;
// A handler runs under protection: what it throws is kept and reported as
// an Error (HandlerFailed, the message of what was thrown) when the property
// set or call that fired the event returns to the application.
using EventHandler = std::function<void(Control&, EventArgs&)>;

class Form;
class Host;

// The real desktop's header names its SendMessage and LoadLibrary variants
// through macros; the host's own keep their names whatever was included
// first (a program that includes that header calls them as
// dizez::LoadLibrary after an #undef, or includes this header alone).
#pragma push_macro("SendMessage")
#undef SendMessage

// A placed control.
class Control {
 public:
  virtual ~Control() = default;
  virtual const std::string& Name() const = 0;
  virtual const std::string& ClassName() const = 0;
  virtual Form& Parent() = 0;
  virtual uint32_t Handle() const = 0;       // the HCTL
  virtual DesktopHandle Window() const = 0;  // the control's window

  virtual std::vector<PropertyInfo> Properties() const = 0;
  virtual PropertyInfo Property(const std::string& name) const = 0;

  // Application access, with the host's conversions and access rules for the
  // current mode. A refused call throws Error and changes nothing.
  virtual Value Get(const std::string& name) const = 0;
  virtual void Set(const std::string& name, const Value& value) = 0;
  // The same set for the property at a position of the list (its
  // PropertyInfo::position), for an application that finds a property once
  // and sets it often. A position outside the list throws
  // Error(UnknownProperty).
  virtual void SetAt(int position, const Value& value) = 0;

  // Sends a raw message to the control procedure, as the host would.
  virtual intptr_t SendMessage(uint16_t message, uint16_t wParam, intptr_t lParam) = 0;
  // Asks the control for its property pop-up (VBM_INITPROPPOPUP) and, when
  // it gives a window, shows it, pumps messages until the window's work is
  // done, and destroys it. Returns true when a window was given.
  virtual bool OpenPropertyPopup(const std::string& name) = 0;

  // The model's toolbox image: the library that registered the model and
  // its bitmap resource id (the pressed, monochrome and low-resolution
  // variants are the ids 1, 3 and 6 above it).
  struct ToolboxImage {
    DesktopHandle library;  // the library module that holds the bitmap
    int bitmapId;
  };
  virtual ToolboxImage Toolbox() const = 0;

  // The events of the control's model, in list order.
  virtual std::vector<EventInfo> Events() const = 0;
  // Handler of an event by name ("ErrorTrap"); an empty function removes it.
  virtual void OnEvent(const std::string& eventName, EventHandler handler) = 0;
};

#pragma pop_macro("SendMessage")

// A form: the controls of one window of the application.
class Form {
 public:
  virtual ~Form() = default;
  virtual const std::string& Name() const = 0;
  virtual Host& Task() = 0;
  // Places a control of a registered class; name "" takes the model's
  // default name with the next free number ("DIzez1").
  virtual Control& AddControl(const std::string& className, const std::string& name = "") = 0;
  // Removes and destroys a control.
  virtual void RemoveControl(const std::string& name) = 0;
  virtual Control* Find(const std::string& name) = 0;
  virtual std::vector<Control*> Controls() = 0;
  // Sends the after-load message to controls whose model asks for it.
  virtual void Loaded() = 0;
  // Loading a saved form: sets a saved property by name through the normal
  // property path but without the application's access rules.
  virtual void SetSavedProperty(Control& control, const std::string& name, const Value& value) = 0;
  // The value a saved form keeps for a property.
  virtual Value GetSavedProperty(const Control& control, const std::string& name) const = 0;
};

// A loaded control library, shared by the host tasks of the process.
class Library {
 public:
  virtual ~Library() = default;
  virtual const std::string& ModuleName() const = 0;
  virtual DesktopHandle Instance() const = 0;
};

// Loads a control library module "<name>.so" ("<name>.dll" on the real
// desktop) from the directory of the running executable, then from
// searchDirs, and calls its LibMain (on the real desktop its loader does).
// A library already loaded is shared. Throws Error (LoadFailed,
// MissingEntry).
#pragma push_macro("LoadLibrary")
#undef LoadLibrary
std::shared_ptr<Library> LoadLibrary(const std::string& moduleName,
                                     const std::vector<std::string>& searchDirs = {});
#pragma pop_macro("LoadLibrary")

// A control library linked into the program: its entry points by address.
// Our own desktop only: on the real desktop a control library is a DLL.
struct StaticEntryPoints {
  int (*libMain)(uint16_t instance, uint16_t dataSegment, uint16_t heapSize,
                 const char* commandLine);
  int (*initialise)(uint16_t hostVersion, int runtime);  // VBINITCC
  void (*terminate)();                                   // VBTERMCC
  int (*exitRoutine)(int exitCode);                      // on unload, may be null
  const ModuleResources* resources;                      // may be null
};
std::shared_ptr<Library> RegisterStaticLibrary(const std::string& moduleName,
                                               const StaticEntryPoints& entries);

struct HostOptions {
  Mode mode = Mode::Run;
  uint16_t version = 0x0300;    // the host version VBINITCC receives
  std::string applicationPath;  // module file name of the running application
  // A checking aid: while a task with this on lives, every record moves to
  // fresh memory whenever a string is created or an event fired, so that a
  // control keeping a record pointer across such a call reads freed memory
  // (caught under a memory checker). Off, records stay put.
  bool checkRecordPointers = false;
  // Durable logs: while a task with this on lives, each log entry is synced
  // to the disk (fsync) before the log's lock is given up, so that an entry
  // the writer reported written survives a crash of the machine as well.
  // Off, an entry written survives a crash of the program (it is in the
  // system's cache once the writer returns), not of the machine. It costs
  // a disk flush per entry (see `make bench`).
  // Our own desktop only: on the real desktop the control closes its logs
  // through the desktop's own calls, whose write-back the host cannot change.
  bool durableLogs = false;
};

// One host task. Each task initialises the libraries it uses (VBINITCC) and
// terminates them (VBTERMCC) when it ends.
class Host {
 public:
  explicit Host(HostOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Initialises the library for this task. Throws Error (Refused).
  void Use(std::shared_ptr<Library> library);
  Mode GetMode() const;
  void SetMode(Mode mode);
  DesktopHandle ApplicationInstance() const;

  Form& CreateForm(const std::string& name);
  Form* FindForm(const std::string& name);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Warnings about work that was lost while the control ran: a file that
// could not be opened, read or written (named, with the reason), a nested
// pass that the control refused. The text is one line, without a prefix.
// The handler is called on the thread that runs the control, in the middle
// of the call that caused it; it must not call back into the host. A text
// repeated within one application call is given once. No handler (the
// default): warnings are dropped. Warnings never change what the control
// does or returns.
using WarningHandler = std::function<void(const std::string& text)>;
void SetWarningHandler(WarningHandler handler);

// The user-interface face for message boxes and dialogs.
//   None      no box or dialog can be shown: boxes answer 0, dialogs fail
//   Terminal  asked on the controlling terminal when standard input is one
//             (even with standard output redirected), else on standard
//             input and output
//   Scripted  the scripted answers only; when they run out the terminal
//             (fallBackToTerminal) or none
//   Window    windows on the desktop, through the window face's module
//   Auto      the face that DIZEZ_FACE names; else the window face where a
//             display is named (DISPLAY, WAYLAND_DISPLAY) and the module
//             starts; else the terminal where standard input is one; else none
// On the real desktop, Terminal asks on the console when standard input is
// one, Window shows the desktop's own boxes, and Auto is the console where
// standard input is one, else the desktop's windows, else none; dialogs are
// the desktop's own windows with every face.
// With any face but Scripted, scripted answers and dialog actions, when
// given, answer first and the face answers the rest.
enum class FaceKind { None, Terminal, Scripted, Window, Auto };
struct FaceOptions {
  FaceKind kind = FaceKind::None;
  std::vector<int> answers;                // scripted answers, codes 1 to 7
  std::vector<std::string> dialogActions;  // scripted dialog actions: "ok", "close"
  bool fallBackToTerminal = false;         // Scripted: the terminal when answers run out
  FILE* trace = nullptr;                   // boxes written here (stderr, ...)
};
// Makes the face current. Returns the face that answers once the scripted
// answers are used up (None, Terminal or Window). Throws Error (LoadFailed)
// when Window was asked for and cannot start, with the reason.
FaceKind SetUserInterface(const FaceOptions& options);
// The names of the faces: "none", "terminal", "scripted", "window", "auto".
const char* FaceKindName(FaceKind kind);
// The face a name gives; false for a name that is none of them.
bool ParseFaceKind(const std::string& name, FaceKind* kind);
// The first error of the scripted face since the last call ("" for none).
std::string TakeUserInterfaceError();
// Whether TakeUserInterfaceError has an error to give: a cheap question for
// after every call.
bool UserInterfaceErrorWaiting();
// How many of the scripted face's answers no box has taken yet (0 when the
// face in use has none).
size_t UnusedAnswers();
// While set, the terminal face reads no answer: a box that waits for one, or
// is about to, answers as one not shown (0), a dialog closes. Safe to call
// from a signal handler (an interrupt's), however close to the read it comes.
void SetInputInterrupted(bool interrupted);

}  // namespace dizez
