// The text log read back: one entry of 80-byte fixed lines and free texts.
// Fixed lines are read by their columns; a free text runs to the first
// place where the fixed lines that follow it stand, and when a text holds a
// copy of them, every reading that gives a whole entry is tried and the
// entry is marked ambiguous when there is more than one.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "layout.h"
#include "scan.h"

namespace dizez::logs::detail {
namespace {

constexpr size_t kMaxUserBlocks = 5;
// Readings of one free text tried before the entry is given up as unclear.
constexpr size_t kMaxReadings = 16;

using Line = std::string_view;  // 78 bytes of content

// The content of the fixed line at pos, when a whole one stands there.
bool LineAt(std::string_view s, size_t pos, Line& line) {
  if (pos + kLineWidth > s.size()) return false;
  if (s[pos + kContentWidth] != '\r' || s[pos + kContentWidth + 1] != '\n') return false;
  line = s.substr(pos, kContentWidth);
  return true;
}

bool AllOf(std::string_view text, char c) {
  static const std::string kSpaces(kContentWidth, kBlank);
  static const std::string kDashes(kContentWidth, kDash);
  static const std::string kStars(kContentWidth, kStar);
  const std::string* run = c == kBlank  ? &kSpaces
                           : c == kDash ? &kDashes
                           : c == kStar ? &kStars
                                        : nullptr;
  if (run != nullptr && text.size() <= run->size()) {
    return std::memcmp(text.data(), run->data(), text.size()) == 0;
  }
  for (char x : text) {
    if (x != c) return false;
  }
  return true;
}

bool IsStars(Line line) {
  return AllOf(line, kStar);
}

// length dashes, then spaces.
bool IsRule(Line line, size_t length) {
  return AllOf(line.substr(0, length), kDash) && AllOf(line.substr(length), kBlank);
}

// A dash line of any length (a user log title's); the length or -1.
int RuleLength(Line line) {
  size_t n = 0;
  while (n < line.size() && line[n] == kDash) ++n;
  return AllOf(line.substr(n), ' ') ? static_cast<int>(n) : -1;
}

bool IsLabelLine(Line line, std::string_view label) {
  return line.starts_with(label) && AllOf(line.substr(label.size()), ' ');
}

std::string_view TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

// A label at column 0, spaces up to column, and a value cut to the line.
bool LabelledValue(Line line, std::string_view label, size_t column, std::string& value) {
  if (!line.starts_with(label) || !AllOf(line.substr(label.size(), column - label.size()), ' ')) {
    return false;
  }
  value.assign(TrimRight(line.substr(column)));
  return true;
}

// A number placed at from, then spaces up to to.
bool NumberBetween(Line line, size_t from, size_t to, int64_t low, int64_t high, int64_t& value) {
  const std::string_view place = line.substr(from, to - from);
  const std::string_view digits = TrimRight(place);
  return ParseDecimal(digits, low, high, value);
}

bool LabelAt(Line line, size_t column, std::string_view label) {
  return line.substr(column, label.size()) == label;
}

bool ParseNumbersLine(Line line, Entry& entry) {
  int64_t number = 0, level = 0, where = 0;
  if (!line.starts_with(kNumberLabel) || !LabelAt(line, kColLevelLabel, kLevelLabel) ||
      !LabelAt(line, kColLineLabel, kLineLabel)) {
    return false;
  }
  if (!NumberBetween(line, kColNumber, kColLevelLabel, INT16_MIN, INT16_MAX, number) ||
      !NumberBetween(line, kColLevel, kColLineLabel, INT16_MIN, INT16_MAX, level) ||
      !NumberBetween(line, kColLine, kContentWidth, INT32_MIN, INT32_MAX, where)) {
    return false;
  }
  entry.number = static_cast<int16_t>(number);
  entry.level = static_cast<int16_t>(level);
  entry.line = static_cast<int32_t>(where);
  return true;
}

// The lines from "Module: " to "User Message:" and its dashes, at pos.
// Returns the position after them, or npos.
size_t ParseWhere(std::string_view s, size_t pos, Entry& entry) {
  Line line;
  if (!LineAt(s, pos, line) || !LabelledValue(line, kModuleLabel, kColWhere, entry.module)) {
    return std::string_view::npos;
  }
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !LabelledValue(line, kProcedureLabel, kColWhere, entry.procedure)) {
    return std::string_view::npos;
  }
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !ParseNumbersLine(line, entry)) return std::string_view::npos;
  pos += kLineWidth;
  if (!LineAt(s, pos, line)) return std::string_view::npos;
  entry.levelOverridden = false;
  if (line.substr(0, kColOverride) == std::string_view("                ") &&
      LabelAt(line, kColOverride, kOverrideText) &&
      AllOf(line.substr(kColOverride + kOverrideText.size()), ' ')) {
    entry.levelOverridden = true;
    pos += kLineWidth;
    if (!LineAt(s, pos, line)) return std::string_view::npos;
  }
  if (!IsRule(line, kRuleWide)) return std::string_view::npos;
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !IsLabelLine(line, kMessageHeading)) return std::string_view::npos;
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !IsRule(line, kRuleUserMessage)) return std::string_view::npos;
  return pos + kLineWidth;
}

// The lines from the response's dashes to the application heading's, at
// pos; the position after them, or npos.
size_t ParseResponse(std::string_view s, size_t pos, Entry& entry) {
  Line line;
  if (!LineAt(s, pos, line) || !IsRule(line, kRuleResponse)) return std::string_view::npos;
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !IsLabelLine(line, kResponseHeading)) return std::string_view::npos;
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !IsRule(line, kRuleResponse)) return std::string_view::npos;
  pos += kLineWidth;
  if (!LineAt(s, pos, line)) return std::string_view::npos;
  if (IsLabelLine(line, kLogOnlyText)) {
    entry.logOnly = true;
    entry.response.clear();
  } else if (line.starts_with(kChoseLabel) &&
             AllOf(line.substr(kColAnswer + kAnswerNameSize), ' ')) {
    entry.logOnly = false;
    entry.response.assign(TrimRight(line.substr(kColAnswer, kAnswerNameSize)));
  } else {
    return std::string_view::npos;
  }
  pos += kLineWidth;
  const size_t rules[] = {kRuleWide, kRuleApplication};
  for (size_t length : rules) {
    if (!LineAt(s, pos, line) || !IsRule(line, length)) return std::string_view::npos;
    pos += kLineWidth;
  }
  if (!LineAt(s, pos, line) || !IsLabelLine(line, kApplicationHeading)) {
    return std::string_view::npos;
  }
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !IsRule(line, kRuleApplication)) return std::string_view::npos;
  return pos + kLineWidth;
}

// Places where a free text may end, in order (at most one more than the
// readings tried).
struct Ends {
  std::array<size_t, kMaxReadings + 1> at;
  size_t count = 0;
  const size_t* begin() const { return at.data(); }
  const size_t* end() const { return at.data() + count; }
};

// Places where a free text may end: a CR LF followed by needle, from pos.
Ends TextEnds(std::string_view s, size_t pos, const Needle& needle) {
  Ends ends;
  size_t from = pos;
  while (ends.count < ends.at.size()) {
    const size_t found = needle.Find(s, from);
    if (found == std::string_view::npos) break;
    ends.at[ends.count++] = found;
    from = found + 1;
  }
  return ends;
}

// One reading of the tail: the application text and the user log blocks,
// from pos to the CR LF before the closing stars at close. Blocks are found
// by their shape: an empty line, a title of n bytes, a line of n dashes.
bool ParseTail(std::string_view s, size_t pos, size_t close, Entry& entry, std::string& reason) {
  // Each block's start (its empty line's CR LF) and its field's start.
  struct Block {
    size_t start;
    size_t titleAt;
    size_t titleLength;
    size_t fieldAt;
  };
  // Kept between entries, as are the entry's fields below: reading one
  // allocates only for a larger one (the ratio log_show_json_text_cpu_pinned_vs_wc).
  thread_local std::vector<Block> blocks;
  blocks.clear();
  size_t at = pos;
  while (at < close) {
    const void* hit = std::memchr(s.data() + at, '\r', close - at);
    if (hit == nullptr) break;
    const size_t cr = static_cast<const char*>(hit) - s.data();
    at = cr + 1;
    // The writer leaves out a block whose field is empty, so a dash line
    // with no byte between it and the closing line's CR LF is text.
    if (cr + 2 + kLineWidth >= close || s[cr + 1] != '\n') continue;
    const size_t rule = cr + 2;
    Line line;
    if (!LineAt(s, rule, line)) continue;
    const int n = RuleLength(line);
    if (n < 0) continue;
    // CR LF (end of the text before), CR LF (empty line), title, CR LF.
    const size_t need = 4 + static_cast<size_t>(n);
    if (cr < pos + need) continue;
    const size_t titleAt = cr - n;
    if (s.substr(titleAt - 2, 2) != kCrLf || s.substr(titleAt - 4, 2) != kCrLf) continue;
    const size_t start = titleAt - 2;
    if (!blocks.empty() && start < blocks.back().fieldAt + 1) continue;
    const size_t fieldAt = rule + kLineWidth;
    blocks.push_back({start, titleAt, static_cast<size_t>(n), fieldAt});
    at = fieldAt;
  }
  if (blocks.size() > kMaxUserBlocks) {
    reason = "more user log blocks than five: a text holds the shape of one";
    return false;
  }
  const size_t textEnd = blocks.empty() ? close : blocks.front().start - 2;
  if (textEnd < pos) return false;
  entry.logText.assign(s.substr(pos, textEnd - pos));
  entry.userFields.resize(blocks.size());
  for (size_t k = 0; k < blocks.size(); ++k) {
    const size_t fieldEnd = k + 1 < blocks.size() ? blocks[k + 1].start - 2 : close;
    if (fieldEnd <= blocks[k].fieldAt) {
      reason = "a user log block without a field";
      return false;
    }
    UserField& field = entry.userFields[k];
    field.index = 0;
    const std::string_view title = s.substr(blocks[k].titleAt, blocks[k].titleLength);
    if (field.title) {
      field.title->assign(title);
    } else {
      field.title.emplace(title);
    }
    field.value.assign(s.substr(blocks[k].fieldAt, fieldEnd - blocks[k].fieldAt));
  }
  return true;
}

// The closing star line with the CR LF before it.
const std::string kClose =
    std::string(kCrLf) + std::string(kContentWidth, kStar) + std::string(kCrLf);

// Where the closing star line stands: the last star line after a CR LF.
size_t FindClose(std::string_view s, size_t from) {
  const size_t found = s.rfind(kClose);
  if (found == std::string_view::npos || found < from) return std::string_view::npos;
  return found;
}

// Where the executable name may end: an empty line before "Module: ",
// looked for by the label's first letter and its colon.
const std::string kWhereText =
    "\r\n\r\n" + std::string(kModuleLabel) + std::string(kColWhere - kModuleLabel.size(), ' ');
const Needle kWhereNeedle(kWhereText, 2 * kCrLf.size(), 2 * kCrLf.size() + kModuleLabel.find(':'));
// Where the message may end: the response's dash line and heading, looked
// for by the rule's last dash and the heading's colon.
const std::string kResponseText = std::string(kCrLf) + std::string(kRuleResponse, kDash) +
                                  std::string(kContentWidth - kRuleResponse, ' ') +
                                  std::string(kCrLf) + std::string(kResponseHeading);
const Needle kResponseNeedle(kResponseText, kCrLf.size() + kRuleResponse - 1,
                             kResponseText.size() - 1);

// Counts the readings of the entry from the message on (at most two);
// the first is left in entry.
int ReadFromMessage(std::string_view s, size_t pos, size_t close, Entry& entry,
                    std::string& reason) {
  int readings = 0;
  // A second reading is only counted: it goes into an entry kept between
  // calls, whose texts keep their capacity.
  thread_local Entry trial;
  for (size_t end : TextEnds(s, pos, kResponseNeedle)) {
    if (end > close) break;
    Entry& into = readings == 0 ? entry : trial;
    const size_t after = ParseResponse(s, end + 2, into);
    if (after == std::string_view::npos || after > close) continue;
    if (!ParseTail(s, after, close, into, reason)) continue;
    into.message.assign(s.substr(pos, end - pos));
    if (++readings == 2) break;
  }
  return readings;
}

}  // namespace

bool IsTextStart(std::string_view at) {
  if (at.size() < kTextStartSize) return false;
  return IsStars(at.substr(0, kContentWidth)) && at.substr(kContentWidth, 2) == kCrLf &&
         at.substr(kLineWidth, kDateLabel.size()) == kDateLabel;
}

unsigned TextLandmarks(std::string_view piece) {
  Entry scratch;
  unsigned marks = 0;
  for (size_t at = kWhereNeedle.Find(piece, 0); at != std::string_view::npos;
       at = kWhereNeedle.Find(piece, at + 1)) {
    if (ParseWhere(piece, at + 4, scratch) != std::string_view::npos) {
      marks |= kWhereMark;
      break;
    }
  }
  for (size_t at = kResponseNeedle.Find(piece, 0); at != std::string_view::npos;
       at = kResponseNeedle.Find(piece, at + 1)) {
    if (ParseResponse(piece, at + 2, scratch) != std::string_view::npos) {
      marks |= kResponseMark;
      break;
    }
  }
  return marks;
}

bool EndsWithClosingLine(std::string_view piece) {
  return piece.ends_with(kClose);
}

size_t WithoutTornTextStart(std::string_view piece) {
  std::string_view rest = piece;
  if (!rest.ends_with(kCrLf)) return std::string_view::npos;
  rest.remove_suffix(kCrLf.size());
  // Part of the date label on a line of its own, ended by the next writer:
  // a line end is looked for only as far back as such a part reaches (one
  // farther back, or none, leaves no part and no star line before it).
  const size_t window = std::min(rest.size(), kDateLabel.size() + kCrLf.size());
  size_t lineStart = rest.substr(rest.size() - window).rfind(kCrLf);
  if (lineStart != std::string_view::npos) {
    lineStart += rest.size() - window;
  } else if (!rest.ends_with(kStar)) {
    return std::string_view::npos;
  }
  if (lineStart != std::string_view::npos && !rest.ends_with(kStar)) {
    const std::string_view part = rest.substr(lineStart + kCrLf.size());
    if (part.empty() || part.size() >= kDateLabel.size() || !kDateLabel.starts_with(part)) {
      return std::string_view::npos;
    }
    rest = rest.substr(0, lineStart);
  }
  // The torn entry's star line, right after the whole one's closing line.
  if (rest.size() < 2 * kLineWidth - kCrLf.size()) return std::string_view::npos;
  const size_t torn = rest.size() - kContentWidth;
  const size_t closing = torn - kLineWidth;
  if (!IsStars(rest.substr(torn)) || !IsStars(rest.substr(closing, kContentWidth)) ||
      rest.substr(torn - kCrLf.size(), kCrLf.size()) != kCrLf) {
    return std::string_view::npos;
  }
  return torn;
}

size_t FindTextStart(std::string_view bytes, size_t from) {
  // The star line's end and the date label (by its last star and the
  // label's slash), then the stars before them.
  static const std::string kText = "*\r\n" + std::string(kDateLabel);
  static const Needle kNeedle(kText, 0, 1 + kCrLf.size() + kDateLabel.find('/'));
  const size_t back = kContentWidth - 1;
  size_t at = from + back;
  while (at < bytes.size()) {
    const size_t found = kNeedle.Find(bytes, at);
    if (found == std::string_view::npos) return std::string_view::npos;
    if (IsTextStart(bytes.substr(found - back))) return found - back;
    at = found + 1;
  }
  return std::string_view::npos;
}

PieceResult ParseTextEntry(std::string_view s, Entry& entry) {
  PieceResult result;
  Line line;
  size_t pos = 0;
  if (!LineAt(s, pos, line) || !IsStars(line)) {
    result.reason = "no star line";
    return result;
  }
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !line.starts_with(kDateLabel) ||
      !LabelAt(line, kColUserIdLabel, kUserIdLabel)) {
    result.reason = "no whole date line";
    return result;
  }
  const std::string_view stamp = line.substr(kColTimestamp, kTimestampSize);
  const auto time = ParseTimestamp(stamp);
  if (!time || !AllOf(line.substr(kColTimestamp + kTimestampSize,
                                  kColUserIdLabel - kColTimestamp - kTimestampSize),
                      ' ')) {
    result.reason = "the date line holds no timestamp";
    return result;
  }
  entry.format = LogFormat::Text;
  entry.timestamp.assign(stamp);
  entry.time = *time;
  entry.userId.assign(TrimRight(line.substr(kColUserId)));
  pos += kLineWidth;
  if (!LineAt(s, pos, line) || !IsRule(line, kRuleWide) || !LineAt(s, pos + kLineWidth, line) ||
      !IsLabelLine(line, kExeHeading) || !LineAt(s, pos + 2 * kLineWidth, line) ||
      !IsRule(line, kRuleExecutable)) {
    result.reason = "no executable heading";
    return result;
  }
  pos += 3 * kLineWidth;

  const size_t close = FindClose(s, pos);
  if (close == std::string_view::npos) {
    result.reason = "no closing star line";
    return result;
  }
  int readings = 0;
  // A second reading is only counted (nothing of it is read back): it goes
  // into an entry kept between calls, whose texts keep their capacity.
  thread_local Entry trial;
  for (size_t end : TextEnds(s, pos, kWhereNeedle)) {
    if (end > close) break;
    Entry& into = readings == 0 ? entry : trial;
    const size_t after = ParseWhere(s, end + 4, into);
    if (after == std::string_view::npos || after > close) continue;
    const int more = ReadFromMessage(s, after, close, into, result.reason);
    if (more == 0) continue;
    into.exeName.assign(s.substr(pos, end - pos));
    readings += more;
    if (readings >= 2) break;
  }
  if (readings == 0) {
    if (result.reason.empty()) result.reason = "the entry's lines are not all there";
    return result;
  }
  result.ok = true;
  result.end = close + 2 + kLineWidth;
  entry.ambiguous = readings > 1;
  result.reason = entry.ambiguous ? "a free text holds the lines that follow it" : "";
  return result;
}

}  // namespace dizez::logs::detail
