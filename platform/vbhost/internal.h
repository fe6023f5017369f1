// The host's inner parts, shared by its source files: the registered models,
// the host tasks, forms and control instances, the string tables, the stack
// of running contexts and the diagnostics. Nothing here is public.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "dizez/host.h"
#include "host/vbapi.h"

// The real desktop's header names its A and W variants through macros; the
// host's own SendMessage and LoadLibrary are the public ones of dizez.
#undef SendMessage
#undef LoadLibrary

namespace dizez::vbhost {

// A desktop handle (HWND, HINSTANCE) as the application sees it.
template <class Handle>
DesktopHandle AsDesktopHandle(Handle handle) {
  if constexpr (std::is_pointer_v<Handle>) {
    return reinterpret_cast<DesktopHandle>(handle);
  } else {
    return static_cast<DesktopHandle>(handle);
  }
}

// ---------------------------------------------------------------------------
// Diagnostics (diagnostics.cpp).
void RecordFault(const std::string& text);
void CountDefaultProcCall();
// Case-insensitive comparison key for names (BASIC names ignore case).
std::string NameKey(const std::string& name);
// The same comparison without making a key: hash and equality of names.
struct NameHash {
  size_t operator()(const std::string& name) const;
};
struct NameEqual {
  bool operator()(const std::string& a, const std::string& b) const;
};
// Positions in a list by name, ignoring case; the first of equal names.
using NameIndex = std::unordered_map<std::string, size_t, NameHash, NameEqual>;
// The number n when name is base followed by n in decimal (base's letters in
// any case, n from 1, no leading zero), the way a default name is made; else 0.
int DefaultNameNumber(const std::string& name, const std::string& base);

// ---------------------------------------------------------------------------
// String tables (strings.cpp). A released handle is never taken for a live
// one; a bad handle is a fault (counted, with a safe result).
HSZ NewHsz(const char* text);
// Creations refused so far because every handle was in use (asked around
// every property set, so read in place).
extern constinit size_t g_refusedStrings;
inline size_t RefusedStrings() {
  return g_refusedStrings;
}
// True when a creation was refused since RefusedStrings() gave before and no
// Error has reported it yet; it then counts as reported.
bool ReportRefusedStrings();
inline bool StringsRefusedSince(size_t before) {
  return g_refusedStrings > before && ReportRefusedStrings();
}
// What an Error says when a string could not be created: the host's limit.
std::string StringLimitReason();
// The text of a host string, or null (a fault is recorded) for a bad handle.
const std::string* FindHsz(HSZ string, const char* caller);
// The same without recording a fault: null for a bad handle.
const std::string* LiveHsz(HSZ string);
void ReleaseHsz(HSZ string, const char* caller);
std::string* FindHlstr(HLSTR string, const char* caller);

// ---------------------------------------------------------------------------
// Models (model.cpp): a registered MODEL, read once into the host's terms.
struct PropertySlot {
  PropertyInfo info;
  int16_t standard = 0;            // the standard code; 0 for the control's own
  const PROPINFO* prop = nullptr;  // the control's description; null for standard
  uint8_t dataType = 0;            // DT_ type (own properties)
};

struct EventSlot {
  std::string name;
  std::vector<int16_t> types;       // declared order
  std::vector<std::string> params;  // names from the profile, declared order
  size_t handlerIndex = 0;          // the first event of this name: its handler's
};

struct ModelInfo {
  const MODEL* model = nullptr;
  HINSTANCE library = 0;
  std::string className;
  std::string defaultName;
  std::vector<PropertySlot> properties;  // by list position
  std::vector<EventSlot> events;         // by index
  NameIndex propertyByName;              // positions in properties
  NameIndex eventByName;                 // indices in events
  // The names last found, spelt as they were asked for, with their
  // positions: an application sets the same few properties again and again.
  // speed: whole_comma_log_only_vs_lean_lua
  struct RecentName {
    std::string name;
    size_t position = 0;
  };
  static constexpr size_t kRecentNames = 8;
  mutable std::array<RecentName, kRecentNames> recentProperties;
  mutable size_t recentCount = 0;  // names kept, the oldest replaced first

  const PropertySlot* FindProperty(const std::string& name) const;
  const EventSlot* FindEvent(const std::string& name) const;
};

// Reads a model; nullopt with *why set when the host cannot use it.
std::optional<ModelInfo> ReadModel(HINSTANCE library, const MODEL* model, std::string* why);

// ---------------------------------------------------------------------------
// Libraries (library.cpp).
class LibraryImpl : public Library {
 public:
  LibraryImpl(std::string name, HINSTANCE instance, StaticEntryPoints entries, bool loaded);
  ~LibraryImpl() override;
  const std::string& ModuleName() const override { return name_; }
  DesktopHandle Instance() const override { return AsDesktopHandle(instance_); }
  const StaticEntryPoints& Entries() const { return entries_; }

 private:
  std::string name_;
  HINSTANCE instance_;
  StaticEntryPoints entries_;
  bool loaded_;  // loaded from a module file: freed on the last reference
};

class ControlImpl;
class FormImpl;

}  // namespace dizez::vbhost

namespace dizez {

// One host task.
struct Host::Impl {
  Host* self = nullptr;
  HostOptions options;
  HINSTANCE instance = 0;
  std::vector<std::shared_ptr<vbhost::LibraryImpl>> libraries;             // in the order used
  std::map<std::string, std::shared_ptr<const vbhost::ModelInfo>> models;  // by NameKey
  std::vector<std::unique_ptr<vbhost::FormImpl>> forms;

  // Application calls in progress, and the first handler failure among them.
  int applicationDepth = 0;
  std::optional<std::string> handlerFailure;
  // RefusedStrings() when the outermost call began.
  size_t refusedAtStart = 0;

  const vbhost::ModelInfo* FindModel(const std::string& className) const;
};

}  // namespace dizez

namespace dizez::vbhost {

using Task = Host::Impl;

// ---------------------------------------------------------------------------
// Tasks and contexts (task.cpp). The top context answers VBGetMode and
// VBGetHInstance and gives the owner window of host-run dialogs. The
// contexts are the scopes themselves, each linked to the one it runs in:
// entering one and leaving it touch no allocation.
class ContextScope {
 public:
  ContextScope(Task* task, ControlImpl* control);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

  // The innermost context, or null when none runs.
  static const ContextScope* Innermost() { return innermost_; }
  Task* OwnerTask() const { return task_; }
  ControlImpl* RunningControl() const { return control_; }
  const ContextScope* Outer() const { return outer_; }

 private:
  static constinit ContextScope* innermost_;
  Task* const task_;
  ControlImpl* const control_;  // null for a context of the task alone
  ContextScope* const outer_;
};
Task* CurrentTask();
// The real path of the running executable.
ControlImpl* CurrentControl();
bool ControlIsRunning(const ControlImpl* control);

// Runs one application call of the task: when the outermost one returns, a
// handler failure kept meanwhile is thrown as Error(HandlerFailed).
void BeginApplicationCall(Task& task);
void EndApplicationCall(Task& task, bool unwinding);
template <class F>
auto ApplicationCall(Task& task, F&& work) -> decltype(work()) {
  using Result = decltype(work());
  BeginApplicationCall(task);
  if constexpr (std::is_void_v<Result>) {
    try {
      work();
    } catch (...) {
      EndApplicationCall(task, true);
      throw;
    }
    EndApplicationCall(task, false);
  } else {
    std::optional<Result> result;
    try {
      result.emplace(work());
    } catch (...) {
      EndApplicationCall(task, true);
      throw;
    }
    EndApplicationCall(task, false);
    return std::move(*result);
  }
}
// Keeps the first failure of a handler for the task's outermost call.
void KeepHandlerFailure(Task& task, const std::string& what);

// The host's window classes (windows.cpp), registered while a form exists.
extern const char kFormWindowClass[];
extern const char kControlWindowClass[];
void AcquireWindowClasses(HINSTANCE instance);
void ReleaseWindowClasses();
// The instance the classes are registered with; windows of them are made with it.
HINSTANCE WindowClassInstance();

// ---------------------------------------------------------------------------
// Controls (control.cpp, records.cpp).
struct StandardValues {
  int16_t index = 0;
  int32_t left = 0;
  int32_t top = 0;
  std::string tag;
  bool enabled = true;
};

class ControlImpl : public Control {
 public:
  ControlImpl(FormImpl& form, std::shared_ptr<const ModelInfo> model, std::string name);
  ~ControlImpl() override;

  const std::string& Name() const override { return name_; }
  const std::string& ClassName() const override { return model_->className; }
  Form& Parent() override;
  uint32_t Handle() const override { return hctl_; }
  DesktopHandle Window() const override { return AsDesktopHandle(window_); }
  std::vector<PropertyInfo> Properties() const override;
  PropertyInfo Property(const std::string& name) const override;
  Value Get(const std::string& name) const override;
  void Set(const std::string& name, const Value& value) override;
  void SetAt(int position, const Value& value) override;
  intptr_t SendMessage(uint16_t message, uint16_t wParam, intptr_t lParam) override;
  bool OpenPropertyPopup(const std::string& name) override;
  ToolboxImage Toolbox() const override {
    return {AsDesktopHandle(model_->library), model_->model->bitmapId};
  }
  std::vector<EventInfo> Events() const override;
  void OnEvent(const std::string& eventName, EventHandler handler) override;

  // The host's side.
  Task& OwnerTask() const;
  FormImpl& OwnerForm() const { return form_; }
  const ModelInfo& Model() const { return *model_; }
  void* Record() { return record_.get(); }
  void Relocate();
  // The handler of the event (by index), or null; kept alive by the result
  // while it runs, even when it replaces itself.
  std::shared_ptr<const EventHandler> HandlerFor(size_t event) const;

  // Makes the window (throws Error when it cannot be made).
  void CreateWindowFor(HWND parent);
  // Sends a message to the model's control procedure in this control's context.
  LRESULT Send(USHORT message, USHORT wParam, LPARAM lParam);
  // The property path: rules true applies the application's access rules.
  void SetProperty(const PropertySlot& slot, const Value& value, bool rules);
  Value GetProperty(const PropertySlot& slot, bool rules) const;
  // Sets every saved property to its default, as loading a form does.
  void LoadDefaults();
  // Stores a set value as the default procedure does.
  void StoreDefault(const PropertySlot& slot, LPARAM lParam);
  // Releases the strings the record owns and the window; before destruction.
  void Dispose();

  // The property of that name; throws Error(UnknownProperty).
  const PropertySlot& SlotOf(const std::string& name) const;

  int running = 0;       // contexts of this control on the stack
  bool removed = false;  // removed from its form while running

 private:
  std::string Qualified(const PropertySlot& slot) const;
  void CheckAccess(const PropertySlot& slot, bool set) const;
  LPARAM ToLParam(const PropertySlot& slot, const Value& value, const std::string** text) const;
  void Deliver(const PropertySlot& slot, LPARAM lParam);
  // Throws Error(NameInUse) when another control of the form has the name.
  void CheckNameFree(const std::string& name) const;
  // The failures of the property path, thrown as Error; kept out of the way
  // of the path itself, which every set of the application takes.
  [[noreturn, gnu::cold]] void RefuseAccess(const PropertySlot& slot, bool set, bool design) const;
  [[noreturn, gnu::cold]] void RefuseValue(const PropertySlot& slot, ErrorKind kind,
                                           const std::string& why) const;
  [[noreturn, gnu::cold]] void RefuseKind(const PropertySlot& slot, const char* wanted,
                                          const Value& value) const;
  [[noreturn, gnu::cold]] void RefuseRange(const PropertySlot& slot, int64_t number, int64_t low,
                                           int64_t high) const;

  FormImpl& form_;
  std::shared_ptr<const ModelInfo> model_;
  std::string name_;
  HCTL hctl_ = 0;
  HWND window_ = 0;
  std::unique_ptr<uint8_t[]> record_;
  size_t recordSize_ = 0;
  StandardValues standard_;
  std::vector<std::shared_ptr<const EventHandler>> handlers_;  // by handlerIndex
  bool disposed_ = false;
};

// The live controls of the process, by handle and by window (records.cpp).
HCTL RegisterControl(ControlImpl* control);  // allocates the segment
void UnregisterControl(HCTL hctl);
void MapWindow(HWND window, ControlImpl* control);
void UnmapWindow(HWND window);
// A control handle is its segment in the high 16 bits, the low ones 0.
constexpr HCTL kControlOffsetMask = (HCTL{1} << kControlSegmentShift) - 1;
// The live controls by segment (null where none lives), for the look-up
// that nearly every host call makes.
struct LiveControls {
  ControlImpl* const* bySegment = nullptr;
  size_t count = 0;
};
extern constinit LiveControls g_liveControls;
// Records the fault of an unknown handle; null.
[[gnu::noinline, gnu::cold]] ControlImpl* UnknownControl(HCTL hctl, const char* caller);
// The control of a handle; a fault and null when it is unknown.
inline ControlImpl* FindControl(HCTL hctl, const char* caller) {
  const HCTL segment = hctl >> kControlSegmentShift;
  if ((hctl & kControlOffsetMask) == 0 && segment < g_liveControls.count) {
    if (ControlImpl* found = g_liveControls.bySegment[segment]) return found;
  }
  return UnknownControl(hctl, caller);
}
ControlImpl* ControlOfWindow(HWND window);
// Moves every live record to a fresh allocation while a task checks record
// pointers (CountCheckingTask counts such tasks in, +1, and out, -1).
extern constinit int g_checkingTasks;
void RelocateEveryRecord();
inline void RelocateRecords() {
  if (g_checkingTasks != 0) RelocateEveryRecord();
}
void CountCheckingTask(int change);
// Tasks that asked for durable logs, counted in (+1) and out (-1): while
// one lives, the desktop syncs every written file before closing it.
void CountDurableTask(int change);
// Destroys a control removed while it ran, once it no longer runs.
void Bury(std::unique_ptr<ControlImpl> control);
void BuryIfDone(ControlImpl* control);

// Record fields, native layout (the control reads them as its own struct).
int64_t LoadField(const void* record, uint16_t offset, uint8_t dataType);
void StoreField(void* record, uint16_t offset, uint8_t dataType, int64_t value);
size_t FieldWidth(uint8_t dataType);

// ---------------------------------------------------------------------------
// Forms (form.cpp).
class FormImpl : public Form {
 public:
  FormImpl(vbhost::Task& task, std::string name);
  ~FormImpl() override;
  const std::string& Name() const override { return name_; }
  Host& Task() override { return *task_.self; }
  Control& AddControl(const std::string& className, const std::string& name) override;
  void RemoveControl(const std::string& name) override;
  Control* Find(const std::string& name) override;
  std::vector<Control*> Controls() override;
  void Loaded() override;
  void SetSavedProperty(Control& control, const std::string& name, const Value& value) override;
  Value GetSavedProperty(const Control& control, const std::string& name) const override;

  vbhost::Task& OwnerTask() const { return task_; }
  HWND Window() const { return window_; }
  ControlImpl* FindImpl(const std::string& name) const;
  // Keeps the look-up by name in step when a control takes a new name.
  void Renamed(ControlImpl& control, const std::string& from);

 private:
  std::string FreeName(const std::string& base);
  // A name that no control holds any more: its number becomes free again.
  void NameLeft(const std::string& name);
  void Place(std::unique_ptr<ControlImpl> control);
  std::unique_ptr<ControlImpl> Take(ControlImpl* control);

  vbhost::Task& task_;
  std::string name_;
  HWND window_ = 0;
  std::vector<std::unique_ptr<ControlImpl>> controls_;  // in the order placed
  std::unordered_map<std::string, ControlImpl*, NameHash, NameEqual> byName_;
  // By default name: every number below this one names a control, so the
  // search for the next free number starts here.
  std::unordered_map<std::string, int, NameHash, NameEqual> firstFree_;
};

inline Task& ControlImpl::OwnerTask() const {
  return form_.OwnerTask();
}

inline ContextScope::ContextScope(Task* task, ControlImpl* control)
    : task_(task), control_(control), outer_(innermost_) {
  innermost_ = this;
  if (control != nullptr) ++control->running;
}

inline ContextScope::~ContextScope() {
  innermost_ = outer_;
  if (control_ != nullptr) {
    --control_->running;
    if (control_->removed) BuryIfDone(control_);
  }
}

}  // namespace dizez::vbhost
