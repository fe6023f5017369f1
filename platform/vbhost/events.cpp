// Events: VBFireEvent reads the argument block by the model's event
// description and runs the application's handler with typed, named
// by-reference arguments. The handler runs under protection: what it throws
// is kept on the task and reported when the application's call returns.
#include <limits>
#include <vector>

#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

constexpr int kFailed = -1;

class BlockArgs : public EventArgs {
 public:
  // entries: one per parameter, in declared order; they outlive the args.
  BlockArgs(const EventSlot& event, const EVENTPARAM* entries) : event_(event), entries_(entries) {}

  const std::string& EventName() const override { return event_.name; }
  size_t Count() const override { return event_.types.size(); }
  const std::string& Name(size_t index) const override { return event_.params.at(index); }
  bool IsString(size_t index) const override { return event_.types.at(index) == ET_SD; }
  bool Has(const std::string& name) const override { return IndexOf(name) < Count(); }

  int64_t GetInteger(const std::string& name) const override {
    return *IntegerAt(Require(name, ET_I2));
  }

  void SetInteger(const std::string& name, int64_t value) override {
    const size_t index = Require(name, ET_I2);
    constexpr int64_t kLow = std::numeric_limits<int16_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int16_t>::max();
    if (value < kLow || value > kHigh) {
      throw Error(ErrorKind::OutOfRange, Qualified(index) + " = " + std::to_string(value) +
                                             " is out of range " + std::to_string(kLow) + " to " +
                                             std::to_string(kHigh));
    }
    *IntegerAt(index) = static_cast<int16_t>(value);
  }

  std::string GetString(const std::string& name) const override {
    const std::string* bytes = StringAt(Require(name, ET_SD));
    return bytes != nullptr ? *bytes : std::string();
  }

  void SetString(const std::string& name, const std::string& value) override {
    if (std::string* bytes = StringAt(Require(name, ET_SD))) *bytes = value;
  }

 private:
  size_t IndexOf(const std::string& name) const {
    for (size_t i = 0; i < event_.params.size(); ++i) {
      if (NameEqual()(event_.params[i], name)) return i;
    }
    return Count();
  }

  std::string Qualified(size_t index) const { return event_.name + "." + event_.params[index]; }

  size_t Require(const std::string& name, int16_t type) const {
    const size_t index = IndexOf(name);
    if (index == Count()) {
      throw Error(ErrorKind::UnknownProperty, event_.name + " has no parameter " + Shortened(name));
    }
    if (event_.types[index] != type) {
      throw Error(ErrorKind::WrongType,
                  Qualified(index) + " is " + (type == ET_SD ? "not a string" : "a string"));
    }
    return index;
  }

  int16_t* IntegerAt(size_t index) const { return reinterpret_cast<int16_t*>(entries_[index]); }
  std::string* StringAt(size_t index) const {
    return FindHlstr(static_cast<HLSTR>(entries_[index]), "event argument");
  }

  const EventSlot& event_;
  const EVENTPARAM* entries_;  // declared order
};

}  // namespace
}  // namespace dizez::vbhost

using namespace dizez::vbhost;

extern "C" {

// VBFireEvent: returns 0 once the handler (if any) has run, -1 when the
// control, the event or the block is bad (a fault; no handler runs).
int VBFireEvent(HCTL control, USHORT event, void* params) {
  ControlImpl* found = FindControl(control, "VBFireEvent");
  if (found == nullptr) return kFailed;
  const auto& events = found->Model().events;
  if (event >= events.size()) {
    RecordFault("VBFireEvent: " + found->Name() + " has no event " + std::to_string(event));
    return kFailed;
  }
  const EventSlot& slot = events[event];
  const size_t count = slot.types.size();
  const auto* block = static_cast<const EVENTPARAM*>(params);
  if (count > 0 && block == nullptr) {
    RecordFault("VBFireEvent: " + slot.name + " of " + found->Name() + " fired without arguments");
    return kFailed;
  }
  // The block holds the last parameter first.
  for (size_t i = 0; i < count; ++i) {
    if (slot.types[i] == ET_I2 && block[count - 1 - i] == 0) {
      RecordFault("VBFireEvent: " + slot.name + "." + slot.params[i] + " has no reference");
      return kFailed;
    }
  }
  RelocateRecords();  // records may move whenever an event is fired
  // Held here: the handler may replace itself while it runs.
  const std::shared_ptr<const dizez::EventHandler> run = found->HandlerFor(event);
  if (!run) return 0;
  // The entries in declared order: on the stack for the usual few.
  constexpr size_t kFewEntries = 8;
  EVENTPARAM few[kFewEntries];
  std::vector<EVENTPARAM> many;
  EVENTPARAM* entries = few;
  if (count > kFewEntries) {
    many.resize(count);
    entries = many.data();
  }
  for (size_t i = 0; i < count; ++i) entries[i] = block[count - 1 - i];
  ContextScope scope(&found->OwnerTask(), found);
  BlockArgs args(slot, entries);
  try {
    (*run)(*found, args);
  } catch (const std::exception& failure) {
    KeepHandlerFailure(found->OwnerTask(), failure.what());
  } catch (...) {
    KeepHandlerFailure(found->OwnerTask(),
                       "the " + slot.name + " handler of " + found->Name() + " failed");
  }
  return 0;
}

}  // extern "C"
