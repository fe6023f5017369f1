// Reading and writing form files line by line.
#include "form_file.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "common/ascii.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Turns form text into control records and back. ParseForm cuts the text at line feeds and hands
// each line to one Reader, which sorts it into a Begin, an End or a property and collects the
// blocks; Finish then gives up the result. The Reader remembers between lines whether a block is
// open and which properties it has set, so lines must come in order and Finish last. FormatForm
// goes the other way, and both throw Failure rather than return a partial result.
constexpr char kQuote = '"';
constexpr char kComment = '\'';
constexpr char kAssign = '=';
constexpr char kBegin[] = "begin";
constexpr char kEnd[] = "end";
constexpr char kIndent[] = "   ";
constexpr char kAssignSeparator[] = " =   ";
constexpr int64_t kTrue = -1;
constexpr int64_t kFalse = 0;

constexpr char kLineBlanks[] = " \t\r";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A line without its blanks and, at its end, the carriage return of a
// CR LF line end.
std::string_view Trimmed(std::string_view text) {
  return ascii::Trimmed(text, kLineBlanks);
}

// The words are views into text, so they are valid only as long as its characters. Trailing blanks
// yield no empty word, since only a run with start < i is kept.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A class, control or property name: a letter, then letters, digits,
// underscores and full stops ("About..."). Anything else in a name would not
// survive a save and a new reading of the form.
bool IsName(std::string_view word) {
  if (word.empty() || !std::isalpha(static_cast<unsigned char>(word.front()))) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  });
}

// What may follow a value: nothing, or a comment.
bool OnlyComment(std::string_view rest) {
  rest = Trimmed(rest);
  return rest.empty() || rest.front() == kComment;
}

class Reader {
 public:
  explicit Reader(const std::string& fileName) : fileName_(fileName) {}

  void Line(int line, std::string_view text) {
    text = Trimmed(text);
    if (text.empty() || text.front() == kComment) return;
    // The search for = runs on the line with its comment still attached, since only ParseValue can
    // tell an apostrophe inside quotes from one that starts a comment.
    if (text.find(kAssign) != std::string_view::npos) return Property(line, text);
    const std::vector<std::string_view> words = Words(text.substr(0, text.find(kComment)));
    // words.front() exists: the trimmed line is not empty and does not begin with a comment.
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
    if (!IsName(words[1]) || !IsName(words[2])) {
      Fail(line, "a class or control name is a letter followed by letters, digits or _");
    }
    SavedControl control;
    control.className = words[1];
    control.name = words[2];
    control.line = line;
    form_.controls.push_back(std::move(control));
    seen_.clear();
    open_ = true;
  }

  void End(int line) {
    if (!open_) Fail(line, "End without a Begin");
    open_ = false;
  }

  void Property(int line, std::string_view text) {
    // Only the first = divides the line: Caption = "a=b" has the name Caption and the value text
    // "a=b".
    const size_t assign = text.find(kAssign);
    if (!open_) Fail(line, "a property outside a Begin ... End block");
    const std::string_view name = Trimmed(text.substr(0, assign));
    if (!IsName(name)) Fail(line, "expected a property name before =");
    SavedProperty property;
    property.name = name;
    property.line = line;
    property.value = ParseValue(line, Trimmed(text.substr(assign + 1)));
    const std::string key = ascii::Lowered(property.name);  // property names ignore case
    // emplace leaves an existing entry alone, so first->second still holds the line of the earlier
    // setting. The key is folded while property.name keeps its spelling: LogEnabled and logenabled
    // collide.
    const auto [first, fresh] = seen_.emplace(key, line);
    if (!fresh) {
      Fail(line, Shortened(property.name) + " is set twice (first at line " +
                     std::to_string(first->second) + ")");
    }
    form_.controls.back().properties.push_back(std::move(property));
  }

  Value ParseValue(int line, std::string_view text) {
    if (text.empty()) Fail(line, "the value is missing after =");
    if (text.front() == kQuote) return ParseString(line, text);
    // The word ends at a blank or an apostrophe: 5'note gives 5 and a comment, while 12 34 fails
    // on what is left.
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != kComment) ++end;
    const std::string_view word = text.substr(0, end);
    if (!OnlyComment(text.substr(end))) Fail(line, "something follows the value");
    if (ascii::EqualFolded(word, "true")) return true;
    if (ascii::EqualFolded(word, "false")) return false;
    std::string_view digits = word;
    // from_chars takes a minus sign but no plus, so +12 is read from 12, and a lone + leaves
    // nothing and is refused below.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int64_t number = 0;
    const char* stop = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), stop, number);
    // Asked first, so that 9223372036854775808, one past the largest int64_t, is called too large
    // and not malformed.
    if (error == std::errc::result_out_of_range) {
      Fail(line, "the number " + Shortened(word) + " is too large");
    }
    // last != stop catches a number with a tail, such as 12ab, where from_chars succeeds but stops
    // at the a.
    if (digits.empty() || error != std::errc() || last != stop) {
      Fail(line, "expected a quoted text, an integer, True or False, found " + Shortened(word));
    }
    // -1 and 0 come back as integers even where FormatFormValue wrote them for a bool; only the
    // words True and False give a bool.
    return number;
  }

  Value ParseString(int line, std::string_view text) {
    std::string value;
    // Starts past the opening quote. "a""b" gives a"b: the quote at index 2 is followed by another
    // at 3, so one is kept and i skips the pair; the quote at 5 has no partner and ends the text.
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
    return value;
  }

  const std::string& fileName_;
  FormFile form_;
  // While true, form_.controls is not empty and its last element is the open block.
  bool open_ = false;
  std::map<std::string, int> seen_;  // properties of the open block -> line
};

size_t LongestName(const SavedControl& control) {
  size_t longest = 0;
  for (const SavedProperty& property : control.properties) {
    longest = std::max(longest, property.name.size());
  }
  return longest;
}

}  // namespace

FormFile ParseForm(const std::string& text, const std::string& fileName) {
  Reader reader(fileName);
  int line = 1;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    reader.Line(line, std::string_view(text).substr(start, stop - start));
    // A last line without a line feed has been handled by now; a text that ends in one adds no
    // empty line, as start then equals the size.
    if (end == std::string::npos) break;
    start = end + 1;
    ++line;
  }
  return reader.Finish();
}

std::string FormatFormValue(const Value& value) {
  if (const auto* flag = std::get_if<bool>(&value)) {
    return std::to_string(*flag ? kTrue : kFalse);
  }
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  std::string quoted(1, kQuote);
  for (char c : std::get<std::string>(value)) {
    quoted.push_back(c);
    if (c == kQuote) quoted.push_back(kQuote);
  }
  quoted.push_back(kQuote);
  return quoted;
}

std::string FormatForm(const FormFile& form) {
  std::string text;
  for (const SavedControl& control : form.controls) {
    if (!text.empty()) text += "\n";
    text += "Begin " + control.className + " " + control.name + "\n";
    const size_t width = LongestName(control);
    for (const SavedProperty& property : control.properties) {
      if (const auto* string = std::get_if<std::string>(&property.value);
          string != nullptr && string->find_first_of("\r\n") != std::string::npos) {
        throw Failure("cannot save " + Shortened(control.name) + "." + Shortened(property.name) +
                      ": its text holds a line break, which a form file cannot keep");
      }
      // width is the length of the block's longest name, so the subtraction cannot wrap.
      // ErrorTableName has 14 letters and LogEnabled 10, so the latter gets 4 more blanks and the
      // = signs line up.
      text += kIndent + property.name + std::string(width - property.name.size(), ' ') +
              kAssignSeparator + FormatFormValue(property.value) + "\n";
    }
    text += "End\n";
  }
  return text;
}

}  // namespace dizez::tool
