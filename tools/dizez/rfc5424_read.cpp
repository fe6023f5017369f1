// RFC 5424 messages read back: the header's host, the parameters of the
// element dizez@32473, and the message text (see rfc5424.h).
#include "rfc5424.h"

namespace dizez::tool {
namespace {

constexpr size_t kHeaderFieldsAfterHost = 3;  // APP-NAME, PROCID, MSGID

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++at_;
    return true;
  }
  // A run of characters up to a space (or stop), at least one.
  bool Word(std::string_view& word, char stop = ' ') {
    const size_t start = at_;
    while (!AtEnd() && text_[at_] != ' ' && text_[at_] != stop) ++at_;
    word = text_.substr(start, at_ - start);
    return at_ > start;
  }
  // A PARAM-VALUE up to its closing quote, \" \\ \] undone.
  bool Value(std::string& out) {
    while (!AtEnd()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\' && !AtEnd() &&
          (text_[at_] == '"' || text_[at_] == '\\' || text_[at_] == ']')) {
        out += text_[at_++];
        continue;
      }
      out += c;
    }
    return false;
  }
  std::string_view Rest() const { return AtEnd() ? std::string_view() : text_.substr(at_); }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// One SD-ELEMENT after its "[": its id and parameters, the "]" taken.
bool Element(Cursor& in, std::string_view& id, JsonFields& params) {
  if (!in.Word(id, ']')) return false;
  while (in.Take(' ')) {
    std::string_view name;
    if (!in.Word(name, '=') || !in.Take('=') || !in.Take('"')) return false;
    std::string value;
    if (!in.Value(value)) return false;
    params.emplace_back(std::string(name), std::move(value));
  }
  return in.Take(']');
}

}  // namespace

std::optional<ShippedMessage> ParseRfc5424(std::string_view text) {
  Cursor in(text);
  std::string_view word;
  // <PRI>1 TIMESTAMP
  if (!in.Take('<') || !in.Word(word, '>') || !in.Take('>') || !in.Word(word) ||
      word != "1" || !in.Take(' ') || !in.Word(word) || !in.Take(' ')) {
    return std::nullopt;
  }
  ShippedMessage shipped;
  std::string_view host;
  if (!in.Word(host) || !in.Take(' ')) return std::nullopt;
  shipped.host = host;
  for (size_t k = 0; k < kHeaderFieldsAfterHost; ++k) {
    if (!in.Word(word) || !in.Take(' ')) return std::nullopt;
  }
  bool found = false;
  if (!in.Take('-')) {
    while (in.Take('[')) {
      std::string_view id;
      JsonFields params;
      if (!Element(in, id, params)) return std::nullopt;
      if (id == kShipSdId && !found) {
        shipped.params = std::move(params);
        found = true;
      }
    }
  }
  if (!found) return std::nullopt;
  if (!in.AtEnd() && !in.Take(' ')) return std::nullopt;
  // The message as it stands: the follower writes no byte order mark, so
  // one at its start is the entry's own text.
  shipped.message = in.Rest();
  return shipped;
}

}  // namespace dizez::tool
