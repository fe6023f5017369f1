// The round trip's values, drawn field by field, and one error logged
// through the host with them.
#include <memory>
#include <variant>
#include <vector>

#include "log/layout.h"
#include "record/logformats.h"
#include "log_roundtrip.h"
#include "win/ui.h"

namespace dizez_test::roundtrip {
namespace {

// Levels with an answer the box of that level offers (0: no box is shown,
// or the box is left unanswered).
struct Band {
  int16_t level;
  int answer;
};
constexpr Band kBands[] = {{5, 1},   {15, 6},  {20, 7},  {21, 3},  {30, 4}, {25, 5},
                           {59, 1},  {150, 1}, {-5, 1},  {60, 0},  {99, 0}, {0, 1},
                           {30, 0},  {-1, 7},  {32767, 1}};
constexpr int16_t kNumbers[] = {1, 1042, -1, -32768, 32767};
constexpr int32_t kLines[] = {220, 0, -1, INT32_MIN, INT32_MAX};

// The lengths around each place of the text log and the comma log's cut,
// and around the 64 KB that the host holds back of a long entry.
constexpr size_t kUserIdEdges[] = {0, 1, 24, 25, 26, 30};
constexpr size_t kWhereEdges[] = {0, 1, 66, 67, 68, 100};
constexpr size_t kTitleEdges[] = {0, 1, 15, 77, 78, 79, 100};
constexpr size_t kTextEdges[] = {0,   1,   77,  78,    79,    80,    81,
                                 254, 255, 256, 65535, 65536, 65537};

template <typename T, size_t N>
const T& Pick(const Draw& draw, const T (&from)[N]) {
  return from[draw(N)];
}

std::string Padded(std::string_view text, char pad = ' ') {
  std::string line(text);
  if (line.size() < kContentWidth) line.append(kContentWidth - line.size(), pad);
  return line;
}

// A line of a free text: often one shaped like a line of the entry itself
// (as written, or bare), else bytes a text may hold.
std::string Line(const Draw& draw) {
  switch (draw(16)) {
    case 0:
      return std::string(kContentWidth, '*');
    case 1:
      return std::string(kContentWidth - 1 + draw(3), '*');
    case 2:
      return Padded("Date/Time: Tue Mar 08 14:05:09 1994         User ID: JSMITH");
    case 3:
      return std::string(Pick(draw, {kRuleWide, kRuleExecutable, kRuleUserMessage, kRuleResponse,
                                     kRuleApplication}),
                         '-');
    case 4:
      return Padded(std::string(Pick(draw, {kRuleWide, kRuleExecutable, kRuleUserMessage,
                                            kRuleResponse, kRuleApplication}),
                                '-'));
    case 5: {
      const std::string_view labels[] = {kExeHeading,      kMessageHeading, kResponseHeading,
                                         kApplicationHeading, "Module:    frmOrder",
                                         "Procedure: cmdSave_Click", "The User Chose: RETRY "};
      const std::string_view label = Pick(draw, labels);
      return draw(2) ? Padded(label) : std::string(label);
    }
    case 6:
      return Padded("Message Number: 1042       Message Level: 30        Line Number: 220");
    case 7:
      return "\"Tue Mar 08 14:05:09 1994\",\"JSMITH\",";
    case 8:
      return "\",\"RETRY \",\"";
    case 9:
      return "a \"quoted\", value,";
    case 10: {
      std::string latin;  // bytes of the host's 8-bit set above ASCII
      for (size_t n = 1 + draw(8); n > 0; --n) latin += static_cast<char>(0x80 + draw(0x80));
      return latin;
    }
    case 11:
      return std::string(1 + draw(3), draw(2) ? '\r' : '\n');
    case 12:
      return std::string(1 + draw(80), ' ');
    default: {
      std::string word;
      for (size_t n = 1 + draw(12); n > 0; --n) word += static_cast<char>('a' + draw(26));
      return word;
    }
  }
}

// A free text: a few lines joined by CR LF (now and then by a lone CR or
// LF), or one of a length at an edge.
std::string Text(const Draw& draw) {
  if (draw(8) == 0) {
    const size_t length = Pick(draw, kTextEdges);
    std::string text;
    while (text.size() < length) text += Line(draw) + "\r\n";
    text.resize(length);
    return text;
  }
  std::string text;
  for (size_t n = draw(5); n > 0; --n) {
    if (!text.empty()) text += draw(8) == 0 ? (draw(2) ? "\r" : "\n") : "\r\n";
    text += Line(draw);
  }
  return text;
}

// A value of a length at an edge of its place, of letters, blanks, commas,
// Latin-1 bytes and UTF-8 characters (which a cut does not split), now and
// then with a quote.
std::string OfLength(const Draw& draw, size_t length) {
  static constexpr char kBytes[] = "abcdefghijklmnopqrstuvwxyz ABCXYZ,\xe9\xff";
  std::string value;
  while (value.size() < length) {
    if (draw(16) == 0) {
      value += "\xe2\x82\xac";  // the euro sign, three bytes
    } else {
      value += kBytes[draw(sizeof kBytes - 1)];
    }
  }
  value.resize(length);
  if (length > 0 && draw(6) == 0) value[draw(static_cast<uint32_t>(length))] = '"';
  return value;
}

}  // namespace

std::span<const LogFormat> EveryFormat() {
#define DIZEZ_EVERY_FORMAT(value, name, title, word, writer, reading) LogFormat::name,
  static constexpr LogFormat kEvery[] = {DIZEZ_LOG_FORMATS(DIZEZ_EVERY_FORMAT)};
#undef DIZEZ_EVERY_FORMAT
  return kEvery;
}

Values Generate(const Draw& draw) {
  Values v;
  const Band band = Pick(draw, kBands);
  v.levelOverride = band.level;
  v.answer = band.answer;
  v.logOnly = draw(12) == 0;
  v.number = Pick(draw, kNumbers);
  v.line = Pick(draw, kLines);
  v.userId = OfLength(draw, Pick(draw, kUserIdEdges));
  v.module = OfLength(draw, Pick(draw, kWhereEdges));
  v.procedure = draw(4) == 0 ? Text(draw) : OfLength(draw, Pick(draw, kWhereEdges));
  v.message = Text(draw);
  v.logText = Text(draw);
  for (size_t k = 0; k < v.fields.size(); ++k) {
    v.titles[k] = draw(3) == 0 ? "" : OfLength(draw, Pick(draw, kTitleEdges));
    if (draw(5) == 0) v.titles[k] = Line(draw);
    v.fields[k] = draw(2) == 0 ? "" : Text(draw);
  }
  return v;
}

Written Write(dizez::Control& c, LogFormat format, const std::string& path, const Values& v) {
  c.Set("ErrorLogName", path);
  c.Set("LogEnabled", true);
  c.Set("LogFormat", static_cast<int64_t>(format));
  c.Set("ErrorUserID", v.userId);
  c.Set("ErrorModule", v.module);
  c.Set("ErrorProcedure", v.procedure);
  c.Set("ErrorLine", int64_t{v.line});
  c.Set("ErrorMessageVB", v.message);
  c.Set("ErrorLogText", v.logText);
  c.Set("ErrorLevelOVD", int64_t{v.levelOverride});
  for (size_t k = 0; k < v.fields.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    if (!v.titles[k].empty()) c.Set("UserLogTitle" + n, v.titles[k]);
    c.Set("UserLogField" + n, v.fields[k]);
  }
  win::ui::SetFace(std::make_shared<win::ui::ScriptedFace>(
      v.answer == 0 ? std::vector<int>{} : std::vector<int>{v.answer},
      std::vector<std::string>{}, win::ui::MakeNoFace(), nullptr));
  Written w;
  w.values = v;
  w.exeName = std::get<std::string>(c.Get("ErrorEXEName"));
  c.OnEvent("ErrorTrap", [&](dizez::Control&, dizez::EventArgs& args) {
    w.message = args.GetString("ErrorMessage");
  });
  if (v.logOnly) {
    c.Set("LogOnly", true);
  } else {
    c.Set("ErrorNumber", int64_t{v.number});
  }
  c.OnEvent("ErrorTrap", {});
  win::ui::SetFace(win::ui::MakeNoFace());
  w.number = static_cast<int16_t>(std::get<int64_t>(c.Get("ErrorNumber")));
  w.level = static_cast<int16_t>(std::get<int64_t>(c.Get("ErrorLevel")));
  w.response = static_cast<int>(std::get<int64_t>(c.Get("ErrorBoxResponse")));
  return w;
}

}  // namespace dizez_test::roundtrip
