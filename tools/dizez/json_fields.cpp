// Flat JSON objects of string values (see json_fields.h).
#include "json_fields.h"

#include <cstdint>

namespace dizez::tool {
namespace {

// Reads a flat JSON object of strings from left to right, without going back except after a failed
// surrogate pair. ParseJsonFields drives the Reader: Take and AtEnd skip white space and test for
// punctuation, while String undoes the escapes and appends to its output. All of them share the
// position at_, so the order of calls is the grammar. A false from String or from a required Take
// ends the parse with no result.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Take(char c) {
    Space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() {
    Space();
    return at_ == text_.size();
  }

  // A string, its quotes taken; false when there is none.
  bool String(std::string& out) {
    // Take skips white space before the opening quote only; blanks inside the string are kept.
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(code)) return false;
          // A surrogate pair is one character.
          if (code >= 0xD800 && code < 0xDC00 && at_ + 1 < text_.size() && text_[at_] == '\\' &&
              text_[at_ + 1] == 'u') {
            // Remembered so that a second escape that is not a low surrogate can be read again as
            // a character of its own.
            const size_t back = at_;
            at_ += 2;
            uint32_t low = 0;
            if (Hex4(low) && low >= 0xDC00 && low < 0xE000) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              at_ = back;
            }
          }
          PutUtf8(out, code);
          break;
        }
        default: return false;
      }
    }
    // The text ended before the closing quote, as in a line cut short.
    return false;
  }

 private:
  // Shifts digits into code, which must be 0 on entry. On a wrong digit at_ has already moved, so
  // a caller that wants to go on has to restore it.
  bool Hex4(uint32_t& code) {
    if (at_ + 4 > text_.size()) return false;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // Puts the high bits in the lead byte and six bits in each byte after it: 0xE9 becomes 0xC3
  // 0xA9.
  static void PutUtf8(std::string& out, uint32_t code) {
    auto put = [&out](uint32_t byte) { out += static_cast<char>(byte); };
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<JsonFields> ParseJsonFields(std::string_view text) {
  Reader in(text);
  if (!in.Take('{')) return std::nullopt;
  JsonFields fields;
  if (!in.Take('}')) {
    do {
      std::pair<std::string, std::string> field;
      // Runs again after each comma, so a comma before the closing brace fails here for want of a
      // name.
      if (!in.String(field.first) || !in.Take(':') || !in.String(field.second)) {
        return std::nullopt;
      }
      fields.push_back(std::move(field));
    } while (in.Take(','));
    if (!in.Take('}')) return std::nullopt;
  }
  // Anything but white space after the closing brace refuses the whole text.
  if (!in.AtEnd()) return std::nullopt;
  return fields;
}

// Names may repeat, as the parser keeps every pair; the first match wins. The pointer leads into
// fields and is valid only as long as that list is unchanged.
const std::string* FindField(const JsonFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace dizez::tool
