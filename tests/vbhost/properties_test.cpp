// The property path: conversions and range checks per host type, the access
// rules of each mode (a refused call changes nothing), the set by message or
// by the default store, the standard properties, the saved-form path and the
// control's own property read.
#include <cctype>
#include <cstring>
#include <optional>

#include "vbhost/gauge.h"
#include "vbhost/testing.h"

namespace gauge {
namespace {

using dizez::Error;
using dizez::ErrorKind;
using dizez::Mode;
using dizez::Value;

// Widens to 64 bits, so values beyond the 32-bit range, such as 2147483648, reach the host's range
// check intact.
Value I(int64_t number) {
  return number;
}
// Names the string kind explicitly, so a literal is not left to convert from a character pointer.
Value S(const std::string& text) {
  return text;
}

// One row of the table. A row with an error expects the call to throw and change nothing; a set
// without one expects stored to read back; a read without one expects value itself.
struct Case {
  const char* name;
  Mode mode;
  const char* property;
  bool set;                             // a set of value, else a read
  Value value;                          // the value set (or, for a read that succeeds, expected)
  std::optional<ErrorKind> error = {};  // the refusal, if any
  std::optional<Value> stored = {};     // for a set that succeeds: what reads back
  const char* message = nullptr;        // the refusal's text, when checked
};

// The test framework finds this function by its name and parameter types and prints the row's name
// in place of its raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class HostPropertyRules : public HostTest, public ::testing::WithParamInterface<Case> {
 protected:
  void Check(const Case& c, bool byPosition);
  static std::string NameKey(const std::string& name) {
    std::string key;
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127. "Count" and "count" both give "count".
    for (char letter : name)
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return key;
  }
};

// A set by the property's position has the outcome of the set by its name.
TEST_P(HostPropertyRules, ConvertChecksAndRefusesWithoutChange) {
  const Case& c = GetParam();
  for (const bool byPosition : {false, true}) {
    SCOPED_TRACE(byPosition ? "by position" : "by name");
    // Only sets have a form by position here, so a read is checked once, by name.
    if (byPosition && !c.set) continue;
    Check(c, byPosition);
  }
}

// Runs one row on a fresh host: places a control, notes its record and message count, makes the
// call, then compares. A refused call is judged in the catch block and returns from there; an
// accepted one goes on to the read-back.
void HostPropertyRules::Check(const Case& c, bool byPosition) {
  Remake(c.mode);
  dizez::Control& placed = form().AddControl("Gauge");
  placed.OnEvent("Changed", [](dizez::Control&, dizez::EventArgs&) {});
  // The lookup folds case because rows such as "count" spell the name differently from the model.
  // -1 stays when no property matches.
  int position = -1;
  for (const dizez::PropertyInfo& info : placed.Properties()) {
    if (NameKey(info.name) == NameKey(c.property)) position = info.position;
  }
  if (byPosition && position < 0) return;  // a name the control does not have
  // Both snapshots are taken after placing, since creation itself sends messages and writes the
  // label and mode into the record.
  const GaugeData before = HostTest::Record(placed);
  const size_t messages = Seen().messages.size();
  try {
    if (c.set && byPosition) {
      placed.SetAt(position, c.value);
    } else if (c.set) {
      placed.Set(c.property, c.value);
    } else {
      const Value read = placed.Get(c.property);
      EXPECT_EQ(read, c.value);
    }
    // Reached only when nothing was thrown, so a row that expects a refusal fails here.
    EXPECT_FALSE(c.error.has_value()) << "accepted";
  } catch (const Error& error) {
    // Stops this check at an unexpected error, because the next line reads the expected kind and
    // would have none.
    ASSERT_TRUE(c.error.has_value()) << error.what();
    EXPECT_EQ(error.kind(), *c.error) << error.what();
    if (c.message != nullptr) {
      EXPECT_STREQ(error.what(), c.message);
    }
    const GaugeData after = HostTest::Record(placed);
    // Comparing bytes is exact because the packed record has no padding. String fields are
    // compared as handles, so a string replaced by an equal one would show as a change too.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0)
        << "a refused call changed the record";
    EXPECT_EQ(Seen().messages.size(), messages) << "a refused call reached the control";
    // The name is kept by the host and not in the record, so a refused rename needs a check of its
    // own.
    EXPECT_EQ(placed.Name(), "Gauge1");
    return;
  }
  if (c.stored) {
    // Read through the saved-form path because the ordinary read would refuse Secret at run time.
    // BoolFromInteger sets 5 and expects true here.
    EXPECT_EQ(form().GetSavedProperty(placed, c.property), *c.stored);
  }
}

// Limits are tried in pairs: 32767 is accepted and 32768 refused for a short, 2 accepted and 3
// refused for the enumeration. The mode matters for access rows: Output can be read at run time
// but not at design time, and Secret the reverse.
const Case kCases[] = {
    // 16-bit integers.
    {"ShortSet", Mode::Run, "Count", true, I(-32768), {}, I(-32768)},
    {"ShortTop", Mode::Run, "count", true, I(32767), {}, I(32767)},
    {"ShortAbove",
     Mode::Run,
     "Count",
     true,
     I(32768),
     ErrorKind::OutOfRange,
     {},
     "Gauge1.Count = 32768 is out of range -32768 to 32767"},
    {"ShortBelow", Mode::Run, "Count", true, I(-32769), ErrorKind::OutOfRange},
    {"ShortFromBool",
     Mode::Run,
     "Count",
     true,
     true,
     ErrorKind::WrongType,
     {},
     "Gauge1.Count takes an integer, not a boolean"},
    {"ShortFromString", Mode::Run, "Count", true, S("5"), ErrorKind::WrongType},
    // 32-bit integers.
    {"LongTop", Mode::Run, "Total", true, I(2147483647), {}, I(2147483647)},
    {"LongBottom", Mode::Run, "Total", true, I(-2147483648LL), {}, I(-2147483648LL)},
    {"LongAbove", Mode::Run, "Total", true, I(2147483648LL), ErrorKind::OutOfRange},
    // Booleans: true and false, or any 16-bit integer; non-zero reads true.
    {"BoolTrue", Mode::Run, "Flag", true, true, {}, true},
    {"BoolFalse", Mode::Run, "Flag", true, false, {}, false},
    {"BoolFromInteger", Mode::Run, "Flag", true, I(5), {}, true},
    {"BoolFromZero", Mode::Run, "Flag", true, I(0), {}, false},
    {"BoolAboveShort", Mode::Run, "Flag", true, I(40000), ErrorKind::OutOfRange},
    {"BoolFromString", Mode::Run, "Flag", true, S("yes"), ErrorKind::WrongType},
    // Enumerations: 0 to the maximum.
    {"EnumTop", Mode::Run, "Style", true, I(2), {}, I(2)},
    {"EnumAbove",
     Mode::Run,
     "Style",
     true,
     I(3),
     ErrorKind::OutOfRange,
     {},
     "Gauge1.Style = 3 is out of range 0 to 2"},
    {"EnumNegative", Mode::Run, "Style", true, I(-1), ErrorKind::OutOfRange},
    {"EnumFromBool", Mode::Run, "Style", true, true, ErrorKind::WrongType},
    // Strings: any bytes but the zero byte.
    {"String", Mode::Run, "Label", true, S("dial \xE9"), {}, S("dial \xE9")},
    {"StringEmpty", Mode::Run, "Label", true, S(""), {}, S("")},
    {"StringZeroByte", Mode::Run, "Label", true, S(std::string("a\0b", 3)), ErrorKind::WrongType},
    {"StringFromInteger", Mode::Run, "Label", true, I(5), ErrorKind::WrongType},
    // Run-time access by the flags.
    {"WriteOnlySet", Mode::Run, "Secret", true, S("code"), {}, S("code")},
    {"WriteOnlyRead",
     Mode::Run,
     "Secret",
     false,
     S(""),
     ErrorKind::NotReadable,
     {},
     "Gauge1.Secret cannot be read at run time"},
    {"ReadOnlyRead", Mode::Run, "Output", false, I(0)},
    {"ReadOnlySet",
     Mode::Run,
     "Output",
     true,
     I(1),
     ErrorKind::NotWritable,
     {},
     "Gauge1.Output cannot be set at run time"},
    {"NoAccessRead", Mode::Run, "Hidden", false, S(""), ErrorKind::NotReadable},
    {"NoAccessSet", Mode::Run, "Hidden", true, S("x"), ErrorKind::NotWritable},
    {"UnknownRead",
     Mode::Run,
     "Colour",
     false,
     I(0),
     ErrorKind::UnknownProperty,
     {},
     "Gauge1 has no property Colour"},
    {"UnknownSet", Mode::Run, "Colour", true, I(0), ErrorKind::UnknownProperty},
    // Design time: the design-time list decides, the run-time flags do not.
    {"DesignListedRead", Mode::Design, "Secret", false, S("")},
    {"DesignListedSet", Mode::Design, "Count", true, I(4), {}, I(4)},
    {"DesignUnlistedRead",
     Mode::Design,
     "Output",
     false,
     I(0),
     ErrorKind::NotReadable,
     {},
     "Gauge1.Output cannot be read at design time"},
    {"DesignUnlistedSet",
     Mode::Design,
     "Hidden",
     true,
     S("x"),
     ErrorKind::NotWritable,
     {},
     "Gauge1.Hidden cannot be set at design time"},
    {"DesignReadOnlyAtRunSet", Mode::Design, "Mode", true, I(1), {}, I(1)},
    // Standard properties, kept by the host, open in both modes.
    {"EnabledDefault", Mode::Run, "Enabled", false, true},
    {"EnabledFalse", Mode::Run, "Enabled", true, false, {}, false},
    {"EnabledFromInteger", Mode::Design, "Enabled", true, I(-1), {}, true},
    {"IndexAbove", Mode::Run, "Index", true, I(40000), ErrorKind::OutOfRange},
    {"Left", Mode::Run, "Left", true, I(100000), {}, I(100000)},
    {"Top", Mode::Design, "Top", true, I(-7), {}, I(-7)},
    {"Tag", Mode::Run, "Tag", true, S("note"), {}, S("note")},
    {"Rename", Mode::Run, "Name", true, S("Dial"), {}, S("Dial")},
    {"RenameEmpty", Mode::Run, "Name", true, S(""), ErrorKind::WrongType},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostPropertyRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

class HostProperties : public HostTest {};

// Checks the raw parameter the procedure receives, before the default procedure stores it. Enabled
// and Index are included to show that standard properties also pass through the control procedure.
TEST_F(HostProperties, SetsReachTheProcedureWithTheirParameter) {
  dizez::Control& placed = form().AddControl("Gauge");
  struct Sent {
    const char* property;
    Value value;
    USHORT position;
    LPARAM lParam;
  };
  // A boolean true travels as -1, while the integer 300 given to Flag travels unchanged; it
  // becomes a plain true only when the property is read by name.
  for (const Sent& s : {Sent{"Count", I(-2), kCount, -2}, Sent{"Total", I(-70000), kTotal, -70000},
                        Sent{"Flag", true, kFlag, -1}, Sent{"Flag", I(300), kFlag, 300},
                        Sent{"Style", I(2), kStyle, 2}, Sent{"Enabled", false, kEnabled, 0},
                        Sent{"Index", I(-3), kIndex, -3}}) {
    Seen().messages.clear();
    placed.Set(s.property, s.value);
    // Each set sends exactly one message. The assertion also guards the access to the first entry
    // below.
    ASSERT_EQ(Seen().messages.size(), 1u) << s.property;
    EXPECT_EQ(Seen().messages[0], std::make_pair(VBM_SETPROPERTY, s.position)) << s.property;
    EXPECT_EQ(Seen().lastSetParam, s.lParam) << s.property;
  }
  placed.Set("Label", S("dial"));
  EXPECT_EQ(Seen().lastSetText, "dial");
  placed.Set("Name", S("Dial"));
  EXPECT_EQ(Seen().lastSetText, "Dial");
  // The rename took effect in the form's lookup, and the control is still the same object.
  EXPECT_EQ(form().Find("Dial"), &placed);
}

TEST_F(HostProperties, APositionOutsideTheListIsAnUnknownProperty) {
  dizez::Control& placed = form().AddControl("Gauge");
  const int count = static_cast<int>(placed.Properties().size());
  // The list has 18 entries, so valid positions are 0 to 17. The first two values lie just outside
  // each end and the third far beyond.
  for (const int position : {-1, count, count + 100}) {
    try {
      placed.SetAt(position, I(1));
      ADD_FAILURE() << position << " accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::UnknownProperty) << position;
      EXPECT_EQ(std::string(error.what()),
                "Gauge1 has no property at position " + std::to_string(position));
    }
  }
  placed.SetAt(kCount, I(1));  // a position in the list
  // The unary plus makes a temporary copy. The comparison macro takes references, and one cannot
  // be bound to a field of a packed structure.
  EXPECT_EQ(+HostTest::Record(placed).Count, 1);
}

TEST_F(HostProperties, WithoutSetMsgTheHostStoresDirectly) {
  dizez::Control& placed = form().AddControl("Gauge");
  Seen().messages.clear();
  // The counter tells the two ways of storing apart: Direct changes neither it nor the message
  // list, while Count, passed on by the procedure, raises it by one.
  const size_t calls = dizez::diag::DefaultProcCalls();
  placed.Set("Direct", I(-12));
  EXPECT_TRUE(Seen().messages.empty());
  EXPECT_EQ(dizez::diag::DefaultProcCalls(), calls);
  EXPECT_EQ(+HostTest::Record(placed).Direct, -12);

  placed.Set("Count", I(9));  // the procedure passes it to the default procedure
  EXPECT_EQ(dizez::diag::DefaultProcCalls(), calls + 1);
  EXPECT_EQ(+HostTest::Record(placed).Count, 9);
}

TEST_F(HostProperties, DefaultStoreReplacesTheStringItHeld) {
  dizez::Control& placed = form().AddControl("Gauge");
  placed.Set("Label", S("one"));
  const HSZ first = +HostTest::Record(placed).Label;
  // Taken while the first text is held, so an equal count afterwards means that the old string was
  // released when the new one was made.
  const size_t live = dizez::diag::LiveStrings();
  placed.Set("Label", S("two"));
  EXPECT_EQ(dizez::diag::LiveStrings(), live);
  // The handle changes with the text, so a handle read from an earlier copy of the record must not
  // be used after a set.
  EXPECT_NE(+HostTest::Record(placed).Label, first);
  EXPECT_STREQ(VBDerefHsz(+HostTest::Record(placed).Label), "two");
  EXPECT_EQ(dizez::diag::Faults(), faultsAtStart);
}

// The control's own read gives raw field values at fixed widths: Flag comes back as 300 and not as
// true, and Style, one byte in the record, fills two bytes.
TEST_F(HostProperties, ControlReadsItsPropertiesAtTheirWidths) {
  dizez::Control& placed = form().AddControl("Gauge");
  placed.Set("Total", I(-70000));
  placed.Set("Style", I(2));
  placed.Set("Flag", I(300));
  placed.Set("Label", S("dial"));
  struct Read {
    USHORT position;
    size_t width;
    int64_t value;
  };
  for (const Read& r : {Read{kEnabled, 2, -1}, Read{kCount, 2, kCountDefault},
                        Read{kTotal, 4, -70000}, Read{kStyle, 2, 2}, Read{kFlag, 2, 300}}) {
    uint8_t buffer[8];
    // The filler shows how far the write went: the byte just after the expected width must still
    // be 0xAA.
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(VBGetControlProperty(placed.Handle(), r.position, buffer), 0);
    int64_t value = 0;
    // Copied through a variable of the right width so that the sign is kept when widened: -70000
    // needs all four bytes, and Enabled's -1 needs both of its two.
    if (r.width == 2) {
      int16_t field;
      std::memcpy(&field, buffer, sizeof field);
      value = field;
    } else {
      int32_t field;
      std::memcpy(&field, buffer, sizeof field);
      value = field;
    }
    EXPECT_EQ(value, r.value) << r.position;
    EXPECT_EQ(buffer[r.width], 0xAA) << "wrote beyond " << r.width << " bytes";
  }
  placed.Set("Enabled", false);
  // Starts at 1 so that the 0 expected below can only come from the call.
  int16_t enabled = 1;
  VBGetControlProperty(placed.Handle(), kEnabled, &enabled);
  EXPECT_EQ(enabled, 0);

  HSZ copy = 0;
  EXPECT_EQ(VBGetControlProperty(placed.Handle(), kLabel, &copy), 0);
  EXPECT_STREQ(VBDerefHsz(copy), "dial");
  // The read hands over a new string, not the record's handle, so destroying it leaves the
  // control's label intact.
  EXPECT_NE(copy, +HostTest::Record(placed).Label) << "a copy that the caller releases";
  VBDestroyHsz(copy);

  // Position 99 is past the end of the list: the read answers -1 and is counted as one fault.
  EXPECT_EQ(VBGetControlProperty(placed.Handle(), 99, &copy), -1);
  EXPECT_EQ(dizez::diag::Faults(), faultsAtStart + 1);
  faultsAtStart = dizez::diag::Faults();
}

// The ordinary calls would refuse to read Secret or to touch Hidden in this run-mode task, yet
// both go through here. Range checks and unknown names are still refused.
TEST_F(HostProperties, SavedFormPathIgnoresTheApplicationsRules) {
  dizez::Control& placed = form().AddControl("Gauge");
  form().SetSavedProperty(placed, "Secret", S("code"));
  EXPECT_EQ(form().GetSavedProperty(placed, "Secret"), S("code"));
  form().SetSavedProperty(placed, "Hidden", S("deep"));
  EXPECT_EQ(form().GetSavedProperty(placed, "Hidden"), S("deep"));
  // Conversions still hold.
  EXPECT_THROW(form().SetSavedProperty(placed, "Style", I(3)), Error);
  EXPECT_THROW(form().GetSavedProperty(placed, "Colour"), Error);
}

TEST_F(HostProperties, PropertyListIsReadFromTheModel) {
  dizez::Control& placed = form().AddControl("Gauge");
  const std::vector<dizez::PropertyInfo> list = placed.Properties();
  // Mode is the last position, 17, so the size must be 18. The assertion stops the test before the
  // name table, also of 18, could be read past its end.
  ASSERT_EQ(list.size(), size_t{kMode} + 1);
  const char* names[] = {"Name",   "Index",  "Left",   "Top",     "Tag",   "Enabled",
                         "Count",  "Total",  "Flag",   "Style",   "Label", "Secret",
                         "Output", "Direct", "Hidden", "Trigger", "Path",  "Mode"};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].position, static_cast<int>(i));
    EXPECT_EQ(list[i].name, names[i]);
    // The standard properties fill positions 0 to 5, and Count at 6 is the control's first own
    // property.
    EXPECT_EQ(list[i].standard, i < kCount) << names[i];
  }
  EXPECT_EQ(list[kName].type, dizez::PropertyType::String);
  EXPECT_EQ(list[kIndex].type, dizez::PropertyType::Short);
  EXPECT_EQ(list[kLeft].type, dizez::PropertyType::Long);
  EXPECT_EQ(list[kEnabled].type, dizez::PropertyType::Bool);
  EXPECT_EQ(list[kFlag].type, dizez::PropertyType::Bool);
  EXPECT_EQ(list[kStyle].type, dizez::PropertyType::Enum);
  EXPECT_EQ(list[kStyle].enumList, (std::vector<std::string>{"Off", "On", "Auto"}));
  EXPECT_EQ(list[kStyle].enumMax, 2);
  EXPECT_EQ(list[kCount].enumMax, 0);
  // The flags are passed on whole, with the data type among them; the lines below check what the
  // host derives from them.
  EXPECT_EQ(list[kSecret].flags, DT_HSZ | PF_fSetMsg | PF_fSetData | PF_fGetData | PF_fNoRuntimeR);
  EXPECT_FALSE(list[kSecret].runtimeReadable);
  EXPECT_TRUE(list[kSecret].runtimeWritable);
  // Being unreadable at run time does not take Secret out of the design list. Output is absent
  // because of PF_fNoShow, and Secret is not saved because it lacks PF_fSaveData.
  EXPECT_TRUE(list[kSecret].inDesignList);
  EXPECT_FALSE(list[kSecret].saved);
  EXPECT_FALSE(list[kOutput].inDesignList);
  EXPECT_FALSE(list[kOutput].runtimeWritable);
  EXPECT_TRUE(list[kCount].saved);
  EXPECT_EQ(placed.Property("label").position, kLabel);
  EXPECT_THROW(placed.Property("Colour"), Error);
}

// Names match whatever the case of their letters, at every place in the
// name, and only whole names do; a byte with the high bit set is not the
// letter of its low seven bits.
TEST_F(HostProperties, NamesIgnoreTheCaseOfLetters) {
  dizez::Control& placed = form().AddControl("Gauge");
  struct Case {
    const char* name;
    int position;  // -1: no such property
  };
  // 0xC5 without its high bit is 0x45, the letter E, and 0xCC is 0x4C, the letter L, so a
  // comparison that dropped the bit would find Label. The second literal is split because the
  // letters after the escape would otherwise be read as more hexadecimal digits.
  for (const Case& c :
       {Case{"trigger", kTrigger}, Case{"TRIGGER", kTrigger}, Case{"tRIGGEr", kTrigger},
        Case{"Trigge", -1}, Case{"Triggers", -1}, Case{"LABEL", kLabel}, Case{"Lab\xc5l", -1},
        Case{"\xcc"
             "abel",
             -1}}) {
    if (c.position < 0) {
      EXPECT_THROW(placed.Property(c.name), Error) << c.name;
    } else {
      EXPECT_EQ(placed.Property(c.name).position, c.position) << c.name;
    }
  }
}

// Names asked for again and again, in turns of more names than the host
// keeps at hand, in several spellings, find their own property every time;
// a name one letter off a kept one finds none.
TEST_F(HostProperties, NamesAskedForAgainFindTheirOwnProperty) {
  dizez::Control& placed = form().AddControl("Gauge");
  const std::vector<dizez::PropertyInfo> list = placed.Properties();
  // One round asks for 18 names in three spellings, 54 hits, with 18 misses between them. The
  // later rounds ask again after all the other names have been through, when an early answer may
  // no longer be kept.
  for (int round = 0; round < 3; ++round) {
    for (const dizez::PropertyInfo& property : list) {
      std::string upper = property.name, lower = property.name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (const std::string& name : {property.name, upper, lower}) {
        EXPECT_EQ(placed.Property(name).position, property.position) << name;
      }
      // The miss comes straight after three hits on the same name, so "Counts" is tried while
      // "Count" was the last one found.
      EXPECT_THROW(placed.Property(property.name + "s"), Error) << property.name;
    }
  }
}

}  // namespace
}  // namespace gauge
