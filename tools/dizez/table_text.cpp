// Reading and writing the texts of a table source, with their escapes.
#include "table_text.h"

#include <cstdio>

#include "common/quoted.h"

namespace dizez::tool {
namespace {

constexpr char kQuote = '"';
constexpr char kEscape = '\\';
constexpr int kHexDigitsOfByte = 2;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes escapes in `in`; false with *error on a bad one.
bool Unescape(std::string_view in, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != kEscape) {
      out->push_back(in[i]);
      continue;
    }
    if (++i == in.size()) {
      *error = "a backslash ends the text; write \\\\ for a backslash";
      return false;
    }
    switch (in[i]) {
      case 'r':
        out->push_back('\r');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 't':
        out->push_back('\t');
        break;
      case kEscape:
      case kQuote:
        out->push_back(in[i]);
        break;
      case 'x': {
        const int high = i + 1 < in.size() ? HexValue(in[i + 1]) : -1;
        const int low = i + 2 < in.size() ? HexValue(in[i + 2]) : -1;
        if (high < 0 || low < 0) {
          *error = "\\x takes two hexadecimal digits";
          return false;
        }
        out->push_back(static_cast<char>(high * 16 + low));
        i += kHexDigitsOfByte;
        break;
      }
      default:
        *error = "unknown escape " + ascii::Quoted(std::string(1, kEscape) + in[i]) +
                 "; the escapes are \\r \\n \\t \\\\ \\\" \\xHH";
        return false;
    }
  }
  return true;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at
// in[i] (no overlong form, no surrogate, nothing above U+10FFFF), else 0.
size_t Utf8Sequence(std::string_view in, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  const unsigned char lead = byte(i);
  size_t count = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + count > in.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < count; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return count;
}

// The escape for one byte, or the byte itself; `quoted` escapes quotes too.
void AppendEscaped(std::string* out, unsigned char c, bool quoted) {
  switch (c) {
    case '\r':
      out->append("\\r");
      return;
    case '\n':
      out->append("\\n");
      return;
    case '\t':
      out->append("\\t");
      return;
    case kEscape:
      out->append("\\\\");
      return;
    default:
      break;
  }
  if (c == kQuote && quoted) {
    out->append("\\\"");
  } else if (c < kFirstPrintable || c > kLastPrintable) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out->append(hex);
  } else {
    out->push_back(static_cast<char>(c));
  }
}

}  // namespace

bool ReadSourceText(std::string_view in, std::string* out, std::string* error) {
  if (in.empty() || in.front() != kQuote) {
    size_t end = in.size();
    while (end > 0 && IsBlank(in[end - 1])) --end;
    return Unescape(in.substr(0, end), out, error);
  }
  size_t close = 1;
  while (close < in.size() && in[close] != kQuote) close += in[close] == kEscape ? 2 : 1;
  if (close >= in.size()) {
    *error = "the quoted text has no closing quote";
    return false;
  }
  for (size_t i = close + 1; i < in.size(); ++i) {
    if (!IsBlank(in[i])) {
      *error = "something follows the closing quote of the text";
      return false;
    }
  }
  return Unescape(in.substr(1, close - 1), out, error);
}

std::string WriteSourceText(std::string_view bytes) {
  // Bare only when it reads back the same: not empty, no blank at either
  // end (the bare form drops trailing blanks), no quote in front.
  const bool bare = !bytes.empty() && !IsBlank(bytes.front()) && !IsBlank(bytes.back()) &&
                    bytes.front() != kQuote;
  std::string out;
  if (!bare) out.push_back(kQuote);
  for (size_t i = 0; i < bytes.size();) {
    const size_t sequence = Utf8Sequence(bytes, i);
    if (sequence > 0) {
      out.append(bytes.substr(i, sequence));
      i += sequence;
    } else {
      AppendEscaped(&out, static_cast<unsigned char>(bytes[i]), !bare);
      ++i;
    }
  }
  if (!bare) out.push_back(kQuote);
  return out;
}

}  // namespace dizez::tool
