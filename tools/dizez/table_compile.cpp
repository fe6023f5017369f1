// The table compiler: one message per line (number, level, text), comments,
// the %pad and %header directives, into the binary table with its header.
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "table/record.h"
#include "table_text.h"
#include "table_tools.h"
#include "text_lines.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Turns a source text into the bytes of a table in one pass. CompileTableSource cuts the source at
// newlines and hands the lines in order to one Compiler, which treats each as a directive or a
// message. Problems do not stop the pass: they are gathered, and Finish either throws them
// together as one Failure or encodes the header and the pending records. Order matters, since a
// message takes the padding in force when it is read and numbers must rise.
constexpr int64_t kLowestNumber = 1;
constexpr int64_t kHighestNumber = 32767;
constexpr int64_t kLowestLevel = -32768;
constexpr int64_t kHighestLevel = 32767;
constexpr char kComment = '#';
constexpr char kDirective = '%';
constexpr char kZeroFill = '\0';
constexpr char kSpaceFill = ' ';

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

// Splits off the first word; `rest` starts after the blanks that follow it.
std::string_view NextWord(std::string_view text, std::string_view* rest) {
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  *rest = SkipBlanks(text.substr(end));
  return text.substr(0, end);
}

// A decimal integer; one too large for 64 bits reads as the nearest limit,
// so that the range check names it.
bool ParseInteger(std::string_view word, int64_t* value) {
  if (word.empty()) return false;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, *value);
  // On overflow from_chars still consumes all the digits, so this test rejects only words with
  // other characters, such as "12a" or "+5", and the overflow is handled next.
  if (stop != end) return false;
  if (error == std::errc::result_out_of_range) {
    *value = word.front() == '-' ? std::numeric_limits<int64_t>::min()
                                 : std::numeric_limits<int64_t>::max();
    return true;
  }
  return error == std::errc();
}

class Compiler {
 public:
  explicit Compiler(const std::string& fileName) : fileName_(fileName) {
    header_.assign(kHeaderText, kHeaderTextSize);
  }

  void Line(int line, std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // CR LF sources
    text = SkipBlanks(text);
    // A # starts a comment only at the front of a line; in "5 0 a # b" it belongs to the text.
    if (text.empty() || text.front() == kComment) return;
    if (text.front() == kDirective) {
      Directive(line, text.substr(1));
    } else {
      Message(line, text);
    }
  }

  std::string Finish() {
    if (!errors_.empty()) throw Failure(errors_);
    // Record 0 is the header and message i goes to slot i + 1, so two messages give three records.
    // A source without messages still yields a table with its header.
    std::string table(kRecordSize * (1 + records_.size()), '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(table.data());
    EncodeMessageRecord(MakeRecord(0, 0, header_, headerFill_), bytes);
    for (size_t i = 0; i < records_.size(); ++i) {
      const Pending& pending = records_[i];
      EncodeMessageRecord(MakeRecord(pending.number, pending.level, pending.text, pending.fill),
                          bytes + kRecordSize * (i + 1));
    }
    return table;
  }

 private:
  struct Pending {
    int16_t number;
    int16_t level;
    std::string text;
    char fill;
  };

  // Under space padding a text that ends in blanks would lose them into the
  // padding; one zero byte after such a text (when the field has a byte left) marks
  // where it ends, so that the control shows it and a dump gives it back as
  // written. A bare text never ends in a blank.
  static MessageRecord MakeRecord(int16_t number, int16_t level, const std::string& text,
                                  char fill) {
    MessageRecord record{};
    record.number = number;
    record.level = level;
    std::memset(record.text, fill, kMessageTextSize);
    // The copy has no bound of its own: it relies on Text having refused anything longer than the
    // field before a record or header was stored.
    std::memcpy(record.text, text.data(), text.size());
    if (fill == kSpaceFill && !text.empty() && IsBlank(text.back()) &&
        text.size() < kMessageTextSize) {
      record.text[text.size()] = kZeroFill;
    }
    return record;
  }

  void Error(int line, const std::string& message) {
    if (!errors_.empty()) errors_ += '\n';
    errors_ += AtLine(fileName_, line, message);
  }

  // Reads a text and checks its length; false after reporting.
  bool Text(int line, std::string_view in, std::string* text) {
    std::string why;
    if (!ReadSourceText(in, text, &why)) {
      Error(line, why);
      return false;
    }
    // The length is measured after the escapes are decoded, so \x41 counts as one byte, not four.
    if (text->size() > kMessageTextSize) {
      Error(line, "the text is " + std::to_string(text->size()) + " bytes, more than " +
                      std::to_string(kMessageTextSize));
      return false;
    }
    return true;
  }

  void Directive(int line, std::string_view text) {
    std::string_view rest;
    const std::string_view name = NextWord(text, &rest);
    if (name == "pad") {
      std::string_view after;
      const std::string_view how = NextWord(rest, &after);
      if ((how != "zero" && how != "space") || !after.empty()) {
        Error(line, "%pad takes zero or space");
        return;
      }
      fill_ = how == "zero" ? kZeroFill : kSpaceFill;
    } else if (name == "header") {
      if (headerLine_ != 0) {
        Error(line,
              "the header is given twice (first at line " + std::to_string(headerLine_) + ")");
        return;
      }
      if (!records_.empty() || firstMessageLine_ != 0) {
        Error(line, "%header must come before the first message");
        return;
      }
      headerLine_ = line;
      std::string header;
      if (!Text(line, rest, &header)) return;
      if (header.compare(0, kHeaderTextSize, kHeaderText) != 0) {
        Error(line, std::string("the header text must begin with \"") + kHeaderText + "\"");
        return;
      }
      header_ = header;
      headerFill_ = fill_;
    } else {
      Error(line, "unknown directive %" + Shortened(name) +
                      "; the directives are %pad and "
                      "%header");
    }
  }

  void Message(int line, std::string_view text) {
    if (firstMessageLine_ == 0) firstMessageLine_ = line;
    std::string_view rest;
    const std::string_view numberWord = NextWord(text, &rest);
    int64_t number = 0;
    if (!ParseInteger(numberWord, &number)) {
      Error(line, "expected a message number, found \"" + Shortened(numberWord) + "\"");
      return;
    }
    const std::string_view levelWord = NextWord(rest, &rest);
    int64_t level = 0;
    if (!ParseInteger(levelWord, &level)) {
      Error(line, levelWord.empty() ? "the level is missing after the number"
                                    : "expected a level, found \"" + Shortened(levelWord) + "\"");
      return;
    }
    bool usable = true;
    if (number < kLowestNumber || number > kHighestNumber) {
      Error(line, "number " + Shortened(numberWord) + " is outside " +
                      std::to_string(kLowestNumber) + " to " + std::to_string(kHighestNumber));
      usable = false;
    }
    if (level < kLowestLevel || level > kHighestLevel) {
      Error(line, "level " + Shortened(levelWord) + " is outside " +
                      std::to_string(kLowestLevel) + " to " + std::to_string(kHighestLevel));
    }
    std::string message;
    const bool textOk = Text(line, rest, &message);
    if (!usable) return;
    const auto earlier = lines_.find(number);
    if (earlier != lines_.end()) {
      Error(line, "number " + std::to_string(number) + " is given twice (first at line " +
                      std::to_string(earlier->second) + ")");
      return;
    }
    lines_[number] = line;
    if (number < highest_) {
      Error(line, "number " + std::to_string(number) + " is out of order: it comes after " +
                      std::to_string(highest_) + " (line " + std::to_string(highestLine_) + ")");
      return;
    }
    highest_ = number;
    highestLine_ = line;
    if (!textOk || !errors_.empty()) return;
    records_.push_back(
        {static_cast<int16_t>(number), static_cast<int16_t>(level), std::move(message), fill_});
  }

  // Held by reference, so the caller's string must outlive the compiler.
  const std::string& fileName_;
  std::string errors_;
  char fill_ = kZeroFill;
  std::string header_;
  char headerFill_ = kZeroFill;
  int headerLine_ = 0;
  int firstMessageLine_ = 0;
  std::vector<Pending> records_;
  std::map<int64_t, int> lines_;  // number -> line it was given on
  int64_t highest_ = 0;
  int highestLine_ = 0;
};

}  // namespace

std::string CompileTableSource(const std::string& source, const std::string& fileName) {
  Compiler compiler(fileName);
  ForEachLine(source, [&](int line, std::string_view content, std::string_view) {
    compiler.Line(line, content);
  });
  return compiler.Finish();
}

}  // namespace dizez::tool
