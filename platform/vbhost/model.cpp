// Reading a registered model: the property list (standard properties by code,
// the control's own by their descriptions), the events with their parameter
// types and names, checked once so that the rest of the host can trust them.
#include <algorithm>
#include <cctype>

#include "common/ascii.h"
#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

// A property list longer than this is taken as one that lacks its end entry.
constexpr size_t kMaxPositions = 1024;

struct StandardProperty {
  int16_t code;
  const char* name;
  PropertyType type;
};

// The standard codes the host knows. A model that lists another code is refused by ReadModel, so a
// new one needs a row here as well as a case in StoreDefault and in GetProperty.
constexpr StandardProperty kStandardProperties[] = {
    {PROP_STD_NAME, "Name", PropertyType::String},
    {PROP_STD_INDEX, "Index", PropertyType::Short},
    {PROP_STD_LEFT, "Left", PropertyType::Long},
    {PROP_STD_TOP, "Top", PropertyType::Long},
    {PROP_STD_TAG, "Tag", PropertyType::String},
    {PROP_STD_ENABLED, "Enabled", PropertyType::Bool},
};

// Sets *type only for a known code. False makes ReadOwn refuse the model, so later switches on the
// data type meet only these five.
bool TypeOf(uint8_t dataType, PropertyType* type) {
  switch (dataType) {
    case DT_HSZ:
      *type = PropertyType::String;
      return true;
    case DT_SHORT:
      *type = PropertyType::Short;
      return true;
    case DT_LONG:
      *type = PropertyType::Long;
      return true;
    case DT_BOOL:
      *type = PropertyType::Bool;
      return true;
    case DT_ENUM:
      *type = PropertyType::Enum;
      return true;
    default:
      return false;
  }
}

// Entries each ended by a zero byte, the list by an empty entry.
std::vector<std::string> ReadEnumList(const char* list) {
  std::vector<std::string> entries;
  if (list == nullptr) return entries;
  while (*list != '\0') {
    // Copies up to the zero byte, and the next line steps over that byte. "No", zero, "Yes", zero,
    // zero gives two entries: the pointer moves by 3, then by 4, and stops at the empty entry.
    entries.emplace_back(list);
    list += entries.back().size() + 1;
  }
  return entries;
}

// "ErrorNumber As Integer, ErrorMessage As String" -> the parameter names;
// parameters the profile does not name are called Param1, Param2, ...
std::vector<std::string> ReadProfile(const char* profile, size_t count) {
  std::vector<std::string> names;
  std::string rest = profile != nullptr ? profile : "";
  // The count decides, not the profile: names beyond it are ignored, and missing ones are filled
  // in below. With a count of 2, "ErrorNumber As Integer" gives ErrorNumber and Param2.
  while (!rest.empty() && names.size() < count) {
    const size_t comma = rest.find(',');
    std::string piece(ascii::Trimmed(rest.substr(0, comma)));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    // The name is the first word of the piece, so "As Integer" is dropped.
    size_t word = 0;
    while (word < piece.size() && !std::isspace(static_cast<unsigned char>(piece[word]))) ++word;
    names.push_back(piece.substr(0, word));
  }
  for (size_t i = names.size(); i < count; ++i) names.push_back("Param" + std::to_string(i + 1));
  return names;
}

bool ReadStandard(int16_t code, PropertySlot* slot) {
  for (const StandardProperty& standard : kStandardProperties) {
    if (standard.code != code) continue;
    // StoreDefault and GetProperty switch on this code and keep the value in the host's own
    // fields, so a standard property needs no offset in the control's record.
    slot->standard = code;
    slot->info.name = standard.name;
    slot->info.type = standard.type;
    slot->info.standard = true;
    slot->info.flags = 0;
    slot->info.inDesignList = true;
    slot->info.runtimeReadable = true;
    slot->info.runtimeWritable = true;
    slot->info.saved = true;
    slot->info.enumMax = 0;
    return true;
  }
  return false;
}

// Checks one of the control's own properties and fills its slot. On false, *why holds the reason
// without the class name, which ReadModel puts in front.
bool ReadOwn(const PROPINFO& prop, uint16_t recordSize, PropertySlot* slot, std::string* why) {
  if (prop.name == nullptr || prop.name[0] == '\0') {
    *why = "a property without a name";
    return false;
  }
  const uint8_t dataType = static_cast<uint8_t>(prop.flags & PF_DATATYPE_MASK);
  // The type has to be checked before the bounds: FieldWidth gives 0 for an unknown type, which
  // would let a field at the very end of the record pass.
  if (!TypeOf(dataType, &slot->info.type)) {
    *why = std::string(prop.name) + " has the unknown data type " + std::to_string(dataType);
    return false;
  }
  // The whole field must lie inside the record, since LoadField and StoreField check no bounds. In
  // a record of 10 bytes a DT_LONG at offset 6 ends at 10 and fits; at offset 7 it would end at 11
  // and is refused.
  if (prop.offset + FieldWidth(dataType) > recordSize) {
    *why = std::string(prop.name) + " lies outside the record of " + std::to_string(recordSize) +
           " bytes";
    return false;
  }
  // The slot points at the library's own description, and the offset and default value are read
  // through it later. The library must therefore stay loaded as long as the slot is in use.
  slot->prop = &prop;
  slot->dataType = dataType;
  slot->info.name = prop.name;
  slot->info.standard = false;
  slot->info.flags = prop.flags;
  slot->info.inDesignList = (prop.flags & PF_fNoShow) == 0;
  slot->info.runtimeReadable = (prop.flags & PF_fNoRuntimeR) == 0;
  slot->info.runtimeWritable = (prop.flags & PF_fNoRuntimeW) == 0;
  slot->info.saved = (prop.flags & PF_fSaveData) != 0;
  if (dataType == DT_ENUM) {
    slot->info.enumList = ReadEnumList(prop.enumList);
    // The highest value ToLParam accepts for this property, itself included.
    slot->info.enumMax = prop.enumMax;
  } else {
    slot->info.enumMax = 0;
  }
  return true;
}

bool ReadEvent(const EVENTINFO& event, EventSlot* slot, std::string* why) {
  if (event.name == nullptr || event.name[0] == '\0') {
    *why = "an event without a name";
    return false;
  }
  slot->name = event.name;
  // Only an event with parameters needs the type array; with a count of 0 the pointer may be null
  // and is not read.
  if (event.paramCount > 0 && event.paramTypes == nullptr) {
    *why = slot->name + " has parameters but no parameter types";
    return false;
  }
  for (size_t i = 0; i < event.paramCount; ++i) {
    const int16_t type = event.paramTypes[i];
    if (type != ET_I2 && type != ET_SD) {
      *why = slot->name + " has a parameter of the unknown type " + std::to_string(type);
      return false;
    }
    slot->types.push_back(type);
  }
  slot->params = ReadProfile(event.paramProfile, event.paramCount);
  return true;
}

}  // namespace

// Turns the library's tables into a ModelInfo, or returns nothing with the first problem found in
// *why. The strings are copied, while the model and the property descriptions are still referred
// to by pointer.
std::optional<ModelInfo> ReadModel(HINSTANCE library, const MODEL* model, std::string* why) {
  if (model == nullptr || model->className == nullptr || model->className[0] == '\0') {
    *why = "a model without a class name";
    return std::nullopt;
  }
  ModelInfo info;
  info.model = model;
  info.library = library;
  info.className = model->className;
  info.defaultName = model->defaultName != nullptr && model->defaultName[0] != '\0'
                         ? model->defaultName
                         : model->className;
  if (model->controlProc == nullptr) {
    *why = info.className + " has no control procedure";
    return std::nullopt;
  }
  // The property list's length, so that the slots are placed once.
  size_t listed = 0;
  // Counting stops at kMaxPositions, so a list without an end entry is not followed further here;
  // the loop below reports it.
  while (model->properties != nullptr && listed < kMaxPositions &&
         (model->properties[listed].standard != 0 || model->properties[listed].info != nullptr)) {
    ++listed;
  }
  info.properties.reserve(listed);
  info.propertyByName.reserve(listed);
  for (size_t position = 0; model->properties != nullptr; ++position) {
    const PROPLISTENTRY& entry = model->properties[position];
    // The end entry is tested before the limit, so a list of exactly 1024 properties with its end
    // at index 1024 is accepted. One with a further property at that index is refused.
    if (entry.standard == 0 && entry.info == nullptr) break;
    if (position == kMaxPositions) {
      *why = info.className + " has a property list without an end";
      return std::nullopt;
    }
    PropertySlot slot;
    // Each entry either adds one slot or ends the read, so the position is also the slot's index
    // in info.properties. Deliver sends this number to the control, and SetAt uses it as an index.
    slot.info.position = static_cast<int>(position);
    if (entry.standard != 0) {
      if (!ReadStandard(entry.standard, &slot)) {
        *why = info.className + " names the unknown standard property " +
               std::to_string(entry.standard);
        return std::nullopt;
      }
    } else if (!ReadOwn(*entry.info, model->recordSize, &slot, why)) {
      *why = info.className + ": " + *why;
      return std::nullopt;
    }
    // Names are told apart regardless of case.
    if (!info.propertyByName.emplace(slot.info.name, position).second) {
      *why = info.className + " lists the property " + slot.info.name + " twice";
      return std::nullopt;
    }
    info.properties.push_back(std::move(slot));
  }
  // The events are an array of pointers ended by a null one; a null array means a control without
  // events.
  for (size_t index = 0; model->events != nullptr && model->events[index] != nullptr; ++index) {
    EventSlot slot;
    if (!ReadEvent(*model->events[index], &slot, why)) {
      *why = info.className + ": " + *why;
      return std::nullopt;
    }
    const size_t at = info.events.size();
    // Unlike a property, an event name may occur twice. The emplace then leaves the first entry in
    // place and gives back its index, so Click, Change, Click get the handler indexes 0, 1 and 0,
    // and FindEvent returns the first Click.
    slot.handlerIndex = info.eventByName.emplace(slot.name, at).first->second;
    info.events.push_back(std::move(slot));
  }
  return info;
}

// Looks through the last few names found before it asks the map. These hold positions, not
// pointers, and the const method updates them, so even a lookup writes to the ModelInfo. Returns
// null for an unknown name, which is not remembered.
const PropertySlot* ModelInfo::FindProperty(const std::string& name) const {
  // recentCount counts every name ever remembered, so until the places are filled only the used
  // ones are compared.
  const size_t kept = std::min(recentCount, kRecentNames);
  for (size_t i = 0; i < kept; ++i) {
    const RecentName& recent = recentProperties[i];
    // This comparison is exact, case included. Another spelling of the same name goes on to the
    // map and then takes a place of its own.
    if (recent.name.size() == name.size() && recent.name == name) {
      return &properties[recent.position];
    }
  }
  const auto found = propertyByName.find(name);
  if (found == propertyByName.end()) return nullptr;
  // The places are used in turn, so the name put in first is replaced first; a hit does not renew
  // its place.
  RecentName& replaced = recentProperties[recentCount++ % kRecentNames];
  replaced.name = name;
  replaced.position = found->second;
  return &properties[found->second];
}

const EventSlot* ModelInfo::FindEvent(const std::string& name) const {
  const auto found = eventByName.find(name);
  return found != eventByName.end() ? &events[found->second] : nullptr;
}

}  // namespace dizez::vbhost
