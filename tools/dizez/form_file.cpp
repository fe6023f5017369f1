// Reading and writing form files line by line.
#include "form_file.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "common/ascii.h"
#include "text_lines.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Turns form text into controls that remember their line numbers and byte spans, and writes
// controls back as text over the lines they came from. ParseForm feeds a Reader line by line,
// which keeps one block open at a time and throws at the first line it cannot accept.
// FormatFormOver walks the kept lines in order, hands a block whose control is given to BlockOver,
// and appends controls without a block through WholeBlock. Line numbers count from 1 but index the
// lines vector from 0, and spans fit only the lines they were read from, so both must come from
// the same FormFile.
constexpr char kQuote = '"';
constexpr char kComment = '\'';
constexpr char kAssign = '=';
constexpr char kBegin[] = "begin";
constexpr char kEnd[] = "end";
constexpr char kIndent[] = "   ";
// Typed int64_t so that SavedBoolean gives the integer form of a Value, which FormatFormValue
// writes as -1 or 0; a bool would come out as True or False.
constexpr int64_t kTrue = -1;
constexpr int64_t kFalse = 0;
constexpr char kTrueWord[] = "True";
constexpr char kFalseWord[] = "False";

constexpr char kLineBlanks[] = " \t\r";

// Unlike kLineBlanks this leaves out the carriage return, so one in the middle of a line counts as
// part of a word.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A line without its blanks and, at its end, the carriage return of a
// CR LF line end.
std::string_view Trimmed(std::string_view text) {
  return ascii::Trimmed(text, kLineBlanks);
}

// The words are views into text, not copies: Reader::Offset needs that to work out where a name
// stands in its line.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Blanks at the end of text lead here with nothing after them; no empty word is kept for them.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// What may follow a value: nothing, or a comment.
bool OnlyComment(std::string_view rest) {
  rest = Trimmed(rest);
  return rest.empty() || rest.front() == kComment;
}

// While open_ is true, form_.controls.back() is the block being filled, so End and Property check
// open_ before they touch it. Finish moves the form out and therefore comes last, once.
class Reader {
 public:
  explicit Reader(const std::string& fileName) : fileName_(fileName) {}

  void Line(int line, std::string_view text) {
    // Taken before the blanks are trimmed, so that Offset counts from the start of the line and
    // not from its first word.
    lineStart_ = text.data();
    text = Trimmed(text);
    if (text.empty() || text.front() == kComment) return;
    // Tested after comment lines are gone, so a line such as ' a = b is not taken for a property.
    if (text.find(kAssign) != std::string_view::npos) return Property(line, text);
    // The comment is cut off first, so "End ' done" is still the single word End. At least one
    // word is left, because the trimmed line starts with neither a blank nor a comment sign;
    // front() below relies on that.
    const std::vector<std::string_view> words = Words(text.substr(0, text.find(kComment)));
    if (ascii::EqualFolded(words.front(), kBegin)) return Begin(line, words);
    if (ascii::EqualFolded(words.front(), kEnd) && words.size() == 1) return End(line);
    Fail(line, "expected NAME = VALUE, Begin CLASS NAME or End");
  }

  FormFile Finish() {
    if (open_) {
      Fail(form_.controls.back().line,
           "the block of " + Shortened(form_.controls.back().name) + " has no End");
    }
    return std::move(form_);
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& message) {
    throw Failure(AtLine(fileName_, line, message));
  }

  void Begin(int line, const std::vector<std::string_view>& words) {
    if (open_) {
      Fail(line, "Begin inside the block of " + Shortened(form_.controls.back().name) + " (line " +
                     std::to_string(form_.controls.back().line) + "); close it with End first");
    }
    if (words.size() != 3) Fail(line, "expected Begin CLASS NAME");
    if (!IsFormName(words[1]) || !IsFormName(words[2])) {
      Fail(line, "a class or control name is a letter followed by letters, digits, _ or .");
    }
    SavedControl control;
    control.className = words[1];
    control.name = words[2];
    control.line = line;
    // BlockOver replaces just these bytes when the control has been renamed, which leaves the
    // indent and any comment on the Begin line alone.
    control.nameStart = Offset(words[2]);
    control.nameEnd = control.nameStart + words[2].size();
    form_.controls.push_back(std::move(control));
    // The same property name may occur again in another block; only a repeat within one block is
    // refused.
    seen_.clear();
    open_ = true;
  }

  void End(int line) {
    if (!open_) Fail(line, "End without a Begin");
    form_.controls.back().endLine = line;
    open_ = false;
  }

  void Property(int line, std::string_view text) {
    // The first = divides name from value, so Caption = "a=b" gives the name Caption and the value
    // "a=b".
    const size_t assign = text.find(kAssign);
    if (!open_) Fail(line, "a property outside a Begin ... End block");
    const std::string_view name = Trimmed(text.substr(0, assign));
    if (!IsFormName(name)) Fail(line, "expected a property name before =");
    SavedProperty property;
    property.name = name;
    property.line = line;
    const std::string_view value = Trimmed(text.substr(assign + 1));
    size_t length = 0;
    property.value = ParseValue(line, value, &length);
    property.valueStart = Offset(value);
    // The span covers the value as written, with its quotes, but no comment after it: for "-1  '
    // on" the length is 2, so a rewritten value leaves the comment in place.
    property.valueEnd = property.valueStart + length;
    const std::string key = ascii::Lowered(property.name);  // property names ignore case
    // emplace leaves an entry that is already there untouched, so on a repeat first->second is
    // still the line of the first setting.
    const auto [first, fresh] = seen_.emplace(key, line);
    if (!fresh) {
      Fail(line, Shortened(property.name) + " is set twice (first at line " +
                     std::to_string(first->second) + ")");
    }
    form_.controls.back().properties.push_back(std::move(property));
  }

  // Where a part of the line being read starts in it.
  size_t Offset(std::string_view part) const { return static_cast<size_t>(part.data() - lineStart_); }

  // The value at the start of text; *length: its bytes there.
  Value ParseValue(int line, std::string_view text, size_t* length) {
    if (text.empty()) Fail(line, "the value is missing after =");
    if (text.front() == kQuote) return ParseString(line, text, length);
    // An unquoted value ends at a blank or a comment sign, so "-1' on" gives the word -1. A value
    // that is only a comment gives an empty word, which the digits check below refuses.
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != kComment) ++end;
    *length = end;
    const std::string_view word = text.substr(0, end);
    if (!OnlyComment(text.substr(end))) Fail(line, "something follows the value");
    if (ascii::EqualFolded(word, kTrueWord)) return true;
    if (ascii::EqualFolded(word, kFalseWord)) return false;
    std::string_view digits = word;
    // from_chars accepts a leading minus but not a plus, so the plus is dropped here.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int64_t number = 0;
    const char* stop = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), stop, number);
    // Asked before the general check, which would otherwise report a number beyond int64_t as not
    // being an integer.
    if (error == std::errc::result_out_of_range) {
      Fail(line, "the number " + Shortened(word) + " is too large");
    }
    // from_chars stops at the first character that is no digit, so 12ab parses as 12 with last at
    // the a; comparing last with stop refuses it. A lone + leaves digits empty.
    if (digits.empty() || error != std::errc() || last != stop) {
      Fail(line, "expected a quoted text, an integer, True or False, found " + Shortened(word));
    }
    return number;
  }

  Value ParseString(int line, std::string_view text, size_t* length) {
    std::string value;
    // Starts after the opening quote. For "a""b" the pair at 2 and 3 adds one quote, the loop
    // breaks at the closing quote at 5, the value is a"b and *length is 6. A comment sign between
    // the quotes is ordinary text.
    size_t i = 1;
    for (;; ++i) {
      if (i >= text.size()) Fail(line, "the text has no closing quote");
      if (text[i] != kQuote) {
        value.push_back(text[i]);
      } else if (i + 1 < text.size() && text[i + 1] == kQuote) {
        value.push_back(kQuote);
        ++i;
      } else {
        break;
      }
    }
    if (!OnlyComment(text.substr(i + 1))) Fail(line, "something follows the closing quote");
    *length = i + 1;
    return value;
  }

  // A reference, so the name passed to the constructor must outlive the reader; ParseForm's
  // parameter does.
  const std::string& fileName_;
  const char* lineStart_ = nullptr;
  FormFile form_;
  bool open_ = false;
  std::map<std::string, int> seen_;  // properties of the open block -> line
};

}  // namespace
FormFile ParseForm(const std::string& text, const std::string& fileName) {
  Reader reader(fileName);
  std::vector<std::string> lines;
  // The reader gets the line's content while the whole line is kept, so line n of the form is
  // lines[n - 1] when FormatFormOver copies it.
  ForEachLine(text, [&](int line, std::string_view content, std::string_view whole) {
    reader.Line(line, content);
    lines.emplace_back(whole);
  });
  FormFile form = reader.Finish();
  form.lines = std::move(lines);
  return form;
}

Value SavedBoolean(bool flag) {
  return flag ? kTrue : kFalse;
}

std::string FormatFormValue(const Value& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? kTrueWord : kFalseWord;
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  std::string quoted(1, kQuote);
  // Doubles inner quotes, the reverse of ParseString: a"b becomes "a""b".
  for (char c : std::get<std::string>(value)) {
    quoted.push_back(c);
    if (c == kQuote) quoted.push_back(kQuote);
  }
  quoted.push_back(kQuote);
  return quoted;
}

namespace {

// A form file keeps a text on one line and a name only as the format
// defines it; anything else could not be read back.
void CheckSavable(const std::string& control, const SavedProperty& property) {
  if (const auto* string = std::get_if<std::string>(&property.value);
      string != nullptr && string->find_first_of("\r\n") != std::string::npos) {
    throw Failure("cannot save " + Shortened(control) + "." + Shortened(property.name) +
                  ": its text holds a line break, which a form file cannot keep");
  }
}

void CheckSavable(const ControlToSave& control) {
  if (!IsFormName(control.name)) throw Failure("cannot save: " + NotAFormName(control.name));
  if (!IsFormName(control.className)) {
    throw Failure("cannot save " + Shortened(control.name) + ": its class " +
                  Shortened(control.className) + " is not a name a form file can keep");
  }
  for (const SavedProperty& property : control.properties) CheckSavable(control.name, property);
}

// The line end that line itself has, or otherwise when it has none, as the last line of a file
// may.
std::string LineEnd(const std::string& line, const std::string& otherwise) {
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return "\r\n";
  return line.empty() || line.back() != '\n' ? otherwise : "\n";
}

// "NAME = VALUE" lines in the style of the first property line of a block
// (its indent, its = column and the blanks after it), else in the style
// FormatForm writes.
class PropertyLines {
 public:
  PropertyLines(const std::vector<SavedProperty>& added, const std::string* model,
                const SavedProperty* modelProperty, std::string end)
      : end_(std::move(end)) {
    for (const SavedProperty& property : added) width_ = std::max(width_, property.name.size());
    if (model == nullptr) {
      // sizeof counts the closing null of kIndent, hence the - 1. With ErrorTableName (14 letters)
      // as the longest name, the column is 3 + 14 + 1 = 18, one blank after that name; shorter
      // names are padded to the same column.
      assign_ = sizeof kIndent - 1 + width_ + 1;
      return;
    }
    const std::string_view line(*model);
    indent_ = std::string(line.substr(0, line.find_first_not_of(kLineBlanks)));
    // A property name cannot contain =, so the first one on the model line is the assignment.
    assign_ = line.find(kAssign);
    // With = at column 18 and the value at 22 the gap is 22 - 18 - 1 = 3 blanks. A model with
    // nothing between = and its value still gives one blank, through the assign_ + 2.
    gap_ = std::string(std::max<size_t>(modelProperty->valueStart, assign_ + 2) - assign_ - 1, ' ');
  }

  std::string Line(const SavedProperty& property) const {
    std::string text = indent_ + property.name;
    // A name that reaches the = column or passes it gets one blank and pushes its own = to the
    // right.
    text += std::string(text.size() < assign_ ? assign_ - text.size() : 1, ' ');
    return text + kAssign + gap_ + FormatFormValue(property.value) + end_;
  }

 private:
  std::string end_;
  size_t width_ = 0;
  std::string indent_ = kIndent;
  size_t assign_ = 0;  // the column of =
  std::string gap_ = "   ";
};

std::string WholeBlock(const ControlToSave& control, const std::string& end) {
  std::string text = "Begin " + control.className + " " + control.name + end;
  const PropertyLines lines(control.properties, nullptr, nullptr, end);
  for (const SavedProperty& property : control.properties) text += lines.Line(property);
  return text + "End" + end;
}

// A block read, with the changed values written in their lines and the
// others kept as they were.
std::string BlockOver(const FormFile& read, const SavedControl& block, const ControlToSave& control,
                      const std::string& end) {
  std::map<std::string, const SavedProperty*> changed;  // by name, lowered
  for (const SavedProperty& property : control.properties) {
    changed.emplace(ascii::Lowered(property.name), &property);
  }
  // Starts from the Begin line as read; only the name in it can change, the class stays as it
  // stands there.
  std::string begin = read.lines[block.line - 1];
  if (control.name != block.name) {
    begin.replace(block.nameStart, block.nameEnd - block.nameStart, control.name);
  }
  std::string text = begin;
  size_t next = 0;  // the block's next property line
  for (int line = block.line + 1; line < block.endLine; ++line) {
    std::string raw = read.lines[line - 1];
    // Properties are in line order because the reader appends them as it goes, so one index is
    // enough to match them to lines. Comments and blank lines match none and are copied unchanged.
    if (next < block.properties.size() && block.properties[next].line == line) {
      const SavedProperty& was = block.properties[next++];
      const auto now = changed.find(ascii::Lowered(was.name));
      if (now != changed.end()) {
        raw.replace(was.valueStart, was.valueEnd - was.valueStart,
                    FormatFormValue(now->second->value));
        // What is still in changed after the loop had no line in the block, and is added before
        // End.
        changed.erase(now);
      }
    }
    text += raw;
  }
  std::vector<SavedProperty> added;
  // Goes through control.properties and not the map, so that added lines keep the order given and
  // not the alphabetical one.
  for (const SavedProperty& property : control.properties) {
    if (changed.count(ascii::Lowered(property.name)) != 0) added.push_back(property);
  }
  const SavedProperty* model = block.properties.empty() ? nullptr : &block.properties.front();
  // Added lines stand before End, so they need a line end even when End is the file's last line
  // and has none; then the file's usual one is used.
  const PropertyLines lines(added, model ? &read.lines[model->line - 1] : nullptr, model,
                            LineEnd(read.lines[block.endLine - 1], end));
  for (const SavedProperty& property : added) text += lines.Line(property);
  return text + read.lines[block.endLine - 1];
}

}  // namespace

bool IsFormName(std::string_view word) {
  // isalpha and isalnum are undefined for negative values, which a plain char above 127 can be,
  // hence the casts.
  if (word.empty() || !std::isalpha(static_cast<unsigned char>(word.front()))) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  });
}

std::string NotAFormName(const std::string& name) {
  std::string message = "\"";
  message += Shortened(name);
  message += "\" is not a control name: a name is a letter followed by letters, digits, _ or .";
  return message;
}

std::string FormatFormOver(const FormFile& read, const std::vector<ControlToSave>& controls) {
  // The control to write for each block read; nullptr means that the control is gone and its block
  // is left out.
  std::vector<const ControlToSave*> byBlock(read.controls.size(), nullptr);
  for (const ControlToSave& control : controls) {
    // Every control is checked before any text is built, so a refusal gives no partial form.
    CheckSavable(control);
    if (control.block >= 0 && static_cast<size_t>(control.block) < byBlock.size()) {
      byBlock[control.block] = &control;
    }
  }
  const std::string end = read.lines.empty() ? "\n" : LineEnd(read.lines.front(), "\n");
  std::string text;
  int line = 1;
  for (size_t i = 0; i < read.controls.size(); ++i) {
    const SavedControl& block = read.controls[i];
    size_t beforeBlanks = text.size();  // the text before the blank lines above the block
    for (; line < block.line; ++line) {
      const std::string& raw = read.lines[line - 1];
      text += raw;
      if (raw.find_first_not_of(" \t\r\n") != std::string::npos) beforeBlanks = text.size();
    }
    if (byBlock[i] != nullptr) {
      text += BlockOver(read, block, *byBlock[i], end);
    } else {
      // Drops only the blank lines after the last line with text, so a comment above a removed
      // block stays. With End, blank, removed block, blank, Begin, one blank line is left between
      // End and Begin.
      text.resize(beforeBlanks);  // a block left out takes the blank lines that parted it
    }
    // Moves past the block whether it was written or left out, so the next gap starts after its
    // End line.
    line = block.endLine + 1;
  }
  for (; static_cast<size_t>(line) <= read.lines.size(); ++line) text += read.lines[line - 1];
  for (const ControlToSave& control : controls) {
    if (control.block >= 0 && static_cast<size_t>(control.block) < byBlock.size()) continue;
    // Parts a new block from the text above by one blank line, after first ending a last line that
    // has no line end. An empty text gets no blank line at its top.
    if (!text.empty()) text += (text.back() == '\n' ? "" : end) + end;
    text += WholeBlock(control, end);
  }
  return text;
}

std::string FormatForm(const FormFile& form) {
  std::vector<ControlToSave> controls;
  for (const SavedControl& control : form.controls) {
    // Block -1 together with the empty FormFile sends each control through WholeBlock; the line
    // numbers and spans in form are not used.
    controls.push_back({-1, control.className, control.name, control.properties});
  }
  return FormatFormOver(FormFile{}, controls);
}

}  // namespace dizez::tool
