// The property path of a control: the application's access rules, the
// conversions of a value to the message parameter the control receives, the
// set (by message or by the default store) and the read from the record or
// the host's own storage of the standard properties.
#include <limits>
#include <utility>

#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

// The limits are 64 bits wide like the integers of a Value, so a number is compared whole, before
// anything is cut off.
constexpr int64_t kShortMin = std::numeric_limits<int16_t>::min();
constexpr int64_t kShortMax = std::numeric_limits<int16_t>::max();
constexpr int64_t kLongMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kLongMax = std::numeric_limits<int32_t>::max();
// Basic's True has all bits set, so a boolean travels as -1 and not as 1.
constexpr LPARAM kTrue = -1;
constexpr LPARAM kFalse = 0;

const char* KindOf(const Value& value) {
  if (std::holds_alternative<bool>(value)) return "a boolean";
  if (std::holds_alternative<int64_t>(value)) return "an integer";
  return "a string";
}

}  // namespace

// The reference points into the model's property list. An unknown name throws, so callers need no
// null check.
const PropertySlot& ControlImpl::SlotOf(const std::string& name) const {
  const PropertySlot* slot = model_->FindProperty(name);
  if (slot == nullptr) {
    throw Error(ErrorKind::UnknownProperty,
                Shortened(name_) + " has no property " + Shortened(name));
  }
  return *slot;
}

std::string ControlImpl::Qualified(const PropertySlot& slot) const {
  return Shortened(name_) + "." + slot.info.name;
}

void ControlImpl::RefuseAccess(const PropertySlot& slot, bool set, bool design) const {
  const ErrorKind kind = set ? ErrorKind::NotWritable : ErrorKind::NotReadable;
  throw Error(kind, Qualified(slot) + (set ? " cannot be set" : " cannot be read") +
                        (design ? " at design time" : " at run time"));
}

// The reason is appended straight to the qualified name, so it has to bring its own leading space
// or colon. RefuseRange, for example, yields "Command1.Index = 40000 is out of range -32768 to
// 32767".
void ControlImpl::RefuseValue(const PropertySlot& slot, ErrorKind kind,
                              const std::string& why) const {
  throw Error(kind, Qualified(slot) + why);
}

void ControlImpl::RefuseKind(const PropertySlot& slot, const char* wanted,
                             const Value& value) const {
  RefuseValue(slot, ErrorKind::WrongType,
              std::string(" takes ") + wanted + ", not " + KindOf(value));
}

void ControlImpl::RefuseRange(const PropertySlot& slot, int64_t number, int64_t low,
                              int64_t high) const {
  RefuseValue(slot, ErrorKind::OutOfRange,
              " = " + std::to_string(number) + " is out of range " + std::to_string(low) + " to " +
                  std::to_string(high));
}

void ControlImpl::CheckAccess(const PropertySlot& slot, bool set) const {
  if (slot.info.standard) return;
  const bool design = OwnerTask().options.mode == Mode::Design;
  // At design time one flag governs both reading and setting; at run time each has its own.
  // Standard properties have left above and are open in both modes.
  const bool allowed = design ? slot.info.inDesignList
                       : set  ? slot.info.runtimeWritable
                              : slot.info.runtimeReadable;
  if (!allowed) RefuseAccess(slot, set, design);
}

// The lParam of VBM_SETPROPERTY for value: 16-bit values sign-extended,
// enumerations zero-extended, 32-bit values, or the text of value itself
// (*text points to it; value outlives the message).
LPARAM ControlImpl::ToLParam(const PropertySlot& slot, const Value& value,
                             const std::string** text) const {
  const int64_t* number = std::get_if<int64_t>(&value);
  // Dereferences number, so each case tests it for null first. RefuseRange throws, so the return
  // is reached only with a number inside the limits, both included.
  const auto ranged = [&](int64_t low, int64_t high) {
    if (*number < low || *number > high) RefuseRange(slot, *number, low, high);
    return static_cast<LPARAM>(*number);
  };
  switch (slot.info.type) {
    case PropertyType::String: {
      const std::string* given = std::get_if<std::string>(&value);
      if (given == nullptr) RefuseKind(slot, "a string", value);
      // The control receives a plain C string, which would end at the first zero byte and lose the
      // rest unnoticed.
      if (given->find('\0') != std::string::npos) {
        RefuseValue(slot, ErrorKind::WrongType, " takes a text without zero bytes");
      }
      if (slot.standard == PROP_STD_NAME && given->empty()) {
        RefuseValue(slot, ErrorKind::WrongType, " cannot be empty");
      }
      *text = given;
      return reinterpret_cast<LPARAM>(given->c_str());
    }
    case PropertyType::Short:
      if (number == nullptr) RefuseKind(slot, "an integer", value);
      return ranged(kShortMin, kShortMax);
    case PropertyType::Long:
      if (number == nullptr) RefuseKind(slot, "an integer", value);
      return ranged(kLongMin, kLongMax);
    case PropertyType::Bool:
      // A boolean property also takes an integer in the 16-bit range and passes it on unchanged:
      // true arrives as -1, but 5 arrives as 5. GetProperty reads both back as true.
      if (const bool* flag = std::get_if<bool>(&value)) return *flag ? kTrue : kFalse;
      if (number == nullptr) RefuseKind(slot, "a boolean", value);
      return ranged(kShortMin, kShortMax);
    case PropertyType::Enum:
      if (number == nullptr) RefuseKind(slot, "an integer", value);
      // With an enumMax of 3 the values 0 to 3 pass, while -1 and 4 are refused.
      return ranged(0, slot.info.enumMax);
  }
  RefuseKind(slot, "a value", value);
}

// A set reaches the control procedure for standard properties and those
// marked PF_fSetMsg; the others are stored as the default procedure does.
void ControlImpl::Deliver(const PropertySlot& slot, LPARAM lParam) {
  if (slot.info.standard || (slot.info.flags & PF_fSetMsg) != 0) {
    // ReadModel allows at most 1024 positions, so the cast to 16 bits loses nothing.
    Send(VBM_SETPROPERTY, static_cast<USHORT>(slot.info.position), lParam);
  } else {
    StoreDefault(slot, lParam);
  }
}

void ControlImpl::CheckNameFree(const std::string& name) const {
  const ControlImpl* other = form_.FindImpl(name);
  // Finding the control itself is no conflict, so a control may be set to the name it already has.
  if (other != nullptr && other != this) {
    throw Error(ErrorKind::NameInUse,
                Shortened(form_.Name()) + " already has a control named " + Shortened(name));
  }
}

// Access, type, range and a name's uniqueness are all checked before the delivery, so a value
// refused there changes nothing. With rules false only the access check is left out.
void ControlImpl::SetProperty(const PropertySlot& slot, const Value& value, bool rules) {
  if (rules) CheckAccess(slot, true);
  const std::string* text = nullptr;
  const LPARAM lParam = ToLParam(slot, value, &text);
  // ToLParam sets text for every string property, and Name is one, so the pointer is not null
  // here.
  if (slot.standard == PROP_STD_NAME) CheckNameFree(*text);
  const size_t refused = RefusedStrings();
  Deliver(slot, lParam);
  // A string that could not be made shows only after the delivery, and the set is not undone. If
  // StoreDefault was storing the text, the old string is already released and the property reads
  // as empty.
  if (StringsRefusedSince(refused)) {
    RefuseValue(slot, ErrorKind::LimitReached, ": " + StringLimitReason());
  }
}

// A control placed at run time is loaded as a form load would load it: each
// saved property is set to the value a freshly placed control is saved with,
// numbers to the model's default and texts to what creation gave them.
void ControlImpl::LoadDefaults() {
  // Goes straight to Deliver, without the access rules and range checks of SetProperty. The switch
  // below therefore cuts each default to the width of its field itself.
  for (const PropertySlot& slot : model_->properties) {
    if (slot.info.standard || (slot.info.flags & PF_fSaveData) == 0) continue;
    const int32_t initial = slot.prop->defaultValue;
    std::string text;
    LPARAM lParam = 0;
    switch (slot.dataType) {
      case DT_HSZ:
        // A copy is needed: StoreDefault releases the old string before it makes the new one, so a
        // pointer into the old text would no longer hold it. The copy lives until the delivery
        // below is done.
        text = std::get<std::string>(GetProperty(slot, false));
        lParam = reinterpret_cast<LPARAM>(text.c_str());
        break;
      case DT_ENUM:
        lParam = static_cast<uint8_t>(initial);
        break;
      case DT_LONG:
        lParam = initial;
        break;
      default:
        // Covers DT_SHORT and DT_BOOL: a default given as 65535 becomes -1, the value of a true
        // boolean.
        lParam = static_cast<int16_t>(initial);
        break;
    }
    Deliver(slot, lParam);
  }
}

void ControlImpl::StoreDefault(const PropertySlot& slot, LPARAM lParam) {
  // Only the string cases may follow this pointer; for the other types lParam is a number.
  const auto* text = reinterpret_cast<const char*>(lParam);
  switch (slot.standard) {
    case PROP_STD_NAME: {
      const std::string name = text != nullptr ? text : "";
      const ControlImpl* other = form_.FindImpl(name);
      // The name is tested here too, since this runs below SetProperty and its checks. A bad one
      // is recorded as a fault instead of thrown, and the control keeps its old name.
      if (name.empty() || (other != nullptr && other != this)) {
        RecordFault("VBDefControlProc: " + Shortened(name_) + " cannot be renamed to \"" +
                    Shortened(name) + "\"");
      } else {
        const std::string from = std::exchange(name_, name);
        // The form is told after name_ has changed and receives the old name separately, so it has
        // both.
        form_.Renamed(*this, from);
      }
      return;
    }
    case PROP_STD_INDEX:
      standard_.index = static_cast<int16_t>(lParam);
      return;
    case PROP_STD_LEFT:
      standard_.left = static_cast<int32_t>(lParam);
      return;
    case PROP_STD_TOP:
      standard_.top = static_cast<int32_t>(lParam);
      return;
    case PROP_STD_TAG:
      standard_.tag = text != nullptr ? text : "";
      return;
    case PROP_STD_ENABLED:
      standard_.enabled = static_cast<int16_t>(lParam) != 0;
      return;
    default:
      break;
  }
  // Without PF_fSetData the record is left untouched.
  if ((slot.info.flags & PF_fSetData) == 0) return;
  const uint16_t offset = slot.prop->offset;
  if (slot.dataType != DT_HSZ) {
    StoreField(record_.get(), offset, slot.dataType, lParam);
    return;
  }
  const auto old = static_cast<HSZ>(LoadField(record_.get(), offset, DT_HSZ));
  // Releasing first frees a slot for the new text, so a replacement works even when every string
  // slot is in use. It also clears the old text, so lParam must not point into it.
  if (old != 0) ReleaseHsz(old, "VBDefControlProc");
  const HSZ fresh = VBCreateHsz(ControlSegment(hctl_), text != nullptr ? text : "");
  StoreField(record_.get(), offset, DT_HSZ, fresh);  // the record as it is after the move
}

// Reads the host's fields or the record directly and sends the control no message.
Value ControlImpl::GetProperty(const PropertySlot& slot, bool rules) const {
  if (rules) CheckAccess(slot, false);
  switch (slot.standard) {
    case PROP_STD_NAME:
      return name_;
    case PROP_STD_INDEX:
      return static_cast<int64_t>(standard_.index);
    case PROP_STD_LEFT:
      return static_cast<int64_t>(standard_.left);
    case PROP_STD_TOP:
      return static_cast<int64_t>(standard_.top);
    case PROP_STD_TAG:
      return standard_.tag;
    case PROP_STD_ENABLED:
      return standard_.enabled;
    default:
      break;
  }
  const int64_t raw = LoadField(record_.get(), slot.prop->offset, slot.dataType);
  switch (slot.dataType) {
    case DT_HSZ: {
      if (raw == 0) return std::string();
      // LiveHsz reports nothing, so the description for a fault is put together only when the
      // handle turns out to be bad.
      if (const std::string* text = LiveHsz(static_cast<HSZ>(raw))) return *text;
      FindHsz(static_cast<HSZ>(raw), ("reading " + Qualified(slot)).c_str());  // records why
      return std::string();
    }
    case DT_BOOL:
      // Any value other than zero is true, whichever number the control has stored.
      return raw != 0;
    default:
      return raw;
  }
}

// The order is that of the property list, so an index into the result is a position for SetAt.
std::vector<PropertyInfo> ControlImpl::Properties() const {
  std::vector<PropertyInfo> infos;
  for (const PropertySlot& slot : model_->properties) infos.push_back(slot.info);
  return infos;
}

PropertyInfo ControlImpl::Property(const std::string& name) const {
  return SlotOf(name).info;
}

Value ControlImpl::Get(const std::string& name) const {
  return GetProperty(SlotOf(name), true);
}

void ControlImpl::Set(const std::string& name, const Value& value) {
  ApplicationCall(OwnerTask(), [&] { SetProperty(SlotOf(name), value, true); });
}

// Skips the lookup by name but keeps the access rules and the value checks of Set. A position
// outside the list throws before the application call begins.
void ControlImpl::SetAt(int position, const Value& value) {
  const std::vector<PropertySlot>& slots = model_->properties;
  if (position < 0 || static_cast<size_t>(position) >= slots.size()) {
    throw Error(ErrorKind::UnknownProperty,
                Shortened(name_) + " has no property at position " + std::to_string(position));
  }
  ApplicationCall(OwnerTask(),
                  [&] { SetProperty(slots[static_cast<size_t>(position)], value, true); });
}

}  // namespace dizez::vbhost
