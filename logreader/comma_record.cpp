// The comma-delimited log read back: one record of sixteen fields whose
// values are written unescaped. A quoted value may hold `","`, so the
// record is read by its fixed shape: the quoted timestamp, four values of at
// most 255 bytes, three bare integers, the message, a response (one of the
// six-byte answer names or the 58-byte log-only text), the application text
// and five values of at most 255 bytes. Every
// way of cutting the record into that shape is counted; one is the record,
// more than one is reported as ambiguous (the first is given).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <iterator>
#include <vector>

#include "layout.h"
#include "scan.h"

namespace dizez::logs::detail {
namespace {

enum class Field { Cut, Whole, Int16, Int32, Response };
constexpr size_t kFieldCapacity = kCommaFieldCapacity;
constexpr size_t kIntCapacity = 11;
// The fields after the timestamp.
constexpr std::array<Field, 15> kShape = {Field::Cut,      Field::Cut,   Field::Cut,   Field::Cut,
                                          Field::Int16,    Field::Int16, Field::Int32, Field::Whole,
                                          Field::Response, Field::Whole, Field::Cut,   Field::Cut,
                                          Field::Cut,      Field::Cut,   Field::Cut};
constexpr size_t kFieldCount = kShape.size() + 1;
static_assert(kFieldCount == kCommaFieldCount);
// Quoted fields followed by a comma: the timestamp, four texts, the message,
// the response, the application text and four user fields.
constexpr size_t kQuotedSeparators = 12;
// The message, the first field of no bounded length: what comes before it
// lies within kFrontSize bytes of the record's start.
constexpr size_t kFirstWhole = 7;
static_assert(kShape[kFirstWhole] == Field::Whole);
// Quote-comma places looked at before a record is given up as unclear.
constexpr size_t kMaxBreaks = 4096;
// Ends tried for a record followed by bytes that are not a record.
constexpr size_t kMaxPrefixes = 256;
// What the writers put in the response field: an answer's six-byte name,
// the name of an answer code that has none, or the log-only text.
constexpr auto kResponses = [] {
  std::array<std::string_view, std::size(kAnswerNames) + 2> responses{};
  size_t n = 0;
  for (std::string_view name : kAnswerNames) responses[n++] = name;
  responses[n++] = kNoAnswerName;
  responses[n++] = kLogOnlyText;
  return responses;
}();

// Whether value is one of kResponses (told apart by length and first byte).
bool IsResponse(std::string_view value) {
  if (value.size() == kLogOnlySize) return value == kLogOnlyText;
  if (value.size() != kAnswerNameSize) return false;
  for (std::string_view response : kResponses) {
    if (response[0] == value[0] && response == value) return true;
  }
  return false;
}

// A quote then a comma: where a quoted value may end.
constexpr char kQuoteCommaText[] = {kQuote, kComma};
constexpr Needle kQuoteComma(std::string_view(kQuoteCommaText, sizeof kQuoteCommaText), 0, 1);

// Where each field's value lies in the record.
struct Span {
  size_t at;
  size_t length;
};

// States (field, position) known to give no reading, for one record: an
// open-addressed set that is emptied by moving to the next generation.
class DeadStates {
 public:
  void Clear(size_t expected) {
    size_t capacity = 64;
    while (capacity < 4 * expected) capacity *= 2;
    if (capacity > keys_.size()) {
      keys_.assign(capacity, 0);
      marks_.assign(capacity, 0);
      generation_ = 0;
    }
    if (++generation_ == 0) {
      std::fill(marks_.begin(), marks_.end(), 0);
      generation_ = 1;
    }
    used_ = 0;
  }
  bool Contains(uint64_t key) const {
    for (size_t i = Slot(key);; i = (i + 1) & (keys_.size() - 1)) {
      if (marks_[i] != generation_) return false;
      if (keys_[i] == key) return true;
    }
  }
  void Insert(uint64_t key) {
    if (2 * (used_ + 1) > keys_.size()) return;  // full enough: forget it
    size_t i = Slot(key);
    while (marks_[i] == generation_) i = (i + 1) & (keys_.size() - 1);
    keys_[i] = key;
    marks_[i] = generation_;
    ++used_;
  }

 private:
  size_t Slot(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (keys_.size() - 1);
  }
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> marks_;
  uint32_t generation_ = 0;
  size_t used_ = 0;
};

class Shape {
 public:
  Shape(std::string_view record, std::vector<size_t>& breaks, DeadStates& dead)
      : s_(record), breaks_(breaks), dead_(dead) {
    // Every `",` is a place where a quoted value may end.
    breaks_.clear();
    kQuoteComma.FindAll(s_, breaks_);
    dead_.Clear(breaks_.size() * kShape.size());
  }

  bool TooUnclear() const { return breaks_.size() > kMaxBreaks; }
  // As many places as the separators after the quoted fields but the last
  // (the timestamp's included): each is a separator.
  bool Plain() const { return breaks_.size() == kQuotedSeparators; }

  // One more quote-comma place than the separators: a value holds one.
  bool OneExtra() const { return breaks_.size() == kQuotedSeparators + 1; }

  // The readings (at most 2) of a record with one place more than its
  // separators: each leaves one place inside a value. Leaving a later place
  // gives the earlier cut, so the first found is the first cut, as Count
  // gives it.
  int LeavingOne(std::array<Span, kShape.size()>& spans) const {
    // The reading that leaves place L out walks as the one that leaves none
    // up to the quoted field that would close at L: that walk is made once,
    // its place on entering each field kept, and each other resumed there.
    std::array<Span, kShape.size()> plain;
    std::array<Place, kShape.size()> entered{};  // next 0: not reached
    const int plainReadings =
        Walk(plain, std::string_view::npos, 0, {kCommaStartSize, 1}, &entered);
    int readings = 0;
    std::array<Span, kShape.size()> other;
    for (size_t left = breaks_.size() - 1; left >= 1 && readings < 2; --left) {
      std::array<Span, kShape.size()>& out = readings == 0 ? spans : other;
      size_t k = 0;  // the field, but the last, that the walk would close at left
      while (k + 1 < kShape.size() && !(entered[k].next == left && Quoted(kShape[k]))) ++k;
      if (k + 1 == kShape.size()) {
        if (plainReadings > 0) out = plain;
        readings += plainReadings;
        continue;
      }
      std::copy_n(plain.begin(), k, out.begin());
      readings += Walk(out, left, k, entered[k], nullptr);
    }
    return readings;
  }

  // The one reading of a record whose quote-comma places, but the one left
  // (npos for none), each close the next quoted field (1), or none (0).
  int Direct(std::array<Span, kShape.size()>& spans, size_t left = std::string_view::npos) const {
    return Walk(spans, left, 0, {kCommaStartSize, 1}, nullptr);
  }

 private:
  // Where a walk stands on entering a field: its first byte, and the next
  // quote-comma place to close a quoted field.
  struct Place {
    size_t pos = 0;
    size_t next = 0;
  };
  static bool Quoted(Field field) { return field != Field::Int16 && field != Field::Int32; }

  // Direct's walk from field first at place; each field's place on entering
  // it is kept in entered when given.
  int Walk(std::array<Span, kShape.size()>& spans, size_t left, size_t first, Place place,
           std::array<Place, kShape.size()>* entered) const {
    size_t pos = place.pos;
    size_t next = place.next;  // breaks_[0] closes the timestamp
    for (size_t k = first; k < kShape.size(); ++k) {
      if (entered != nullptr) (*entered)[k] = {pos, next};
      const Field field = kShape[k];
      if (!Quoted(field)) {
        size_t comma = 0;
        if (!IntegerAt(k, pos, comma)) return 0;
        spans[k] = {pos, comma - pos};
        pos = comma + 1;
        continue;
      }
      if (pos >= s_.size() || s_[pos] != kQuote) return 0;
      const bool last = k + 1 == kShape.size();
      if (!last && next == left) ++next;
      if (!last && next >= breaks_.size()) return 0;
      const size_t close = last ? s_.size() - 1 : breaks_[next++];
      if (close <= pos || s_[close] != kQuote) return 0;
      const size_t length = close - pos - 1;
      if (field == Field::Cut && length > kFieldCapacity) return 0;
      if (field == Field::Response && !IsResponse(s_.substr(pos + 1, length))) return 0;
      spans[k] = {pos + 1, length};
      pos = close + 2;
    }
    return 1;
  }

 public:
  // Readings of fields k.. from pos (at most enough), the first in spans.
  int Count(size_t k, size_t pos, std::array<Span, kShape.size()>& spans, int enough) {
    enough_ = enough;
    return Count(k, pos, spans);
  }

 private:
  // Whether integer field k from pos holds one of its values, and the comma
  // after it. The same for every reading that puts the field at pos (the
  // readings of a record with one place too many mostly do): kept for the
  // last pos asked.
  bool IntegerAt(size_t k, size_t pos, size_t& comma) const {
    Integer& known = integers_[k];
    if (known.pos != pos) {
      known.pos = pos;
      known.comma = s_.find(kComma, pos);
      const bool wide = kShape[k] == Field::Int32;
      known.ok = known.comma != std::string_view::npos && known.comma - pos <= kIntCapacity &&
                 ParseDecimal(s_.substr(pos, known.comma - pos), wide ? INT32_MIN : INT16_MIN,
                              wide ? INT32_MAX : INT16_MAX, known.value);
    }
    comma = known.comma;
    return known.ok;
  }

  int Count(size_t k, size_t pos, std::array<Span, kShape.size()>& spans) {
    if (k == stop_) return pos < s_.size() && s_[pos] == kQuote ? 1 : 0;
    if (k == kShape.size()) return pos == s_.size() ? 1 : 0;
    const uint64_t key = (static_cast<uint64_t>(pos) << 4) | k;
    if (dead_.Contains(key)) return 0;
    int readings = 0;
    const bool last = k + 1 == kShape.size();
    switch (kShape[k]) {
      case Field::Int16:
      case Field::Int32: {
        size_t comma = 0;
        if (!IntegerAt(k, pos, comma)) break;
        spans[k] = {pos, comma - pos};
        readings = Count(k + 1, comma + 1, spans);
        break;
      }
      case Field::Response:
        for (std::string_view response : kResponses) {
          if (readings >= enough_) break;
          const size_t close = pos + 1 + response.size();
          if (close + 1 >= s_.size() || s_[pos] != kQuote || s_[close] != kQuote ||
              s_[close + 1] != kComma || s_.substr(pos + 1, response.size()) != response) {
            continue;
          }
          readings += Next(k, pos, close, response.size(), spans, readings);
        }
        break;
      case Field::Cut:
      case Field::Whole: {
        if (pos >= s_.size() || s_[pos] != kQuote) break;
        const size_t capacity = kShape[k] == Field::Cut ? kFieldCapacity : s_.size();
        if (last) {
          const size_t close = s_.size() - 1;
          if (close > pos && s_[close] == kQuote && close - pos - 1 <= capacity) {
            spans[k] = {pos + 1, close - pos - 1};
            readings = 1;
          }
          break;
        }
        auto it = std::lower_bound(breaks_.begin(), breaks_.end(), pos + 1);
        for (; it != breaks_.end() && readings < enough_; ++it) {
          const size_t close = *it;
          if (close - pos - 1 > capacity) break;
          readings += Next(k, pos, close, close - pos - 1, spans, readings);
        }
        break;
      }
    }
    if (readings == 0) dead_.Insert(key);
    return readings;
  }

  // The readings with field k's value from pos+1 to close (a quote and a
  // comma there); the spans of a second reading are not kept.
  int Next(size_t k, size_t pos, size_t close, size_t length,
           std::array<Span, kShape.size()>& spans, int readingsSoFar) {
    if (readingsSoFar == 0) {
      const int n = Count(k + 1, close + 2, spans);
      if (n > 0) spans[k] = {pos + 1, length};
      return n;
    }
    std::array<Span, kShape.size()> other;
    return Count(k + 1, close + 2, other);
  }

  struct Integer {
    size_t pos = std::string_view::npos;
    size_t comma = 0;
    bool ok = false;
    int64_t value = 0;
  };
  mutable std::array<Integer, kShape.size()> integers_{};
  std::string_view s_;
  std::vector<size_t>& breaks_;
  DeadStates& dead_;
  int enough_ = 2;
  size_t stop_ = kShape.size();  // the field at which a reading of the front ends

 public:
  // The value of integer field k read at pos, when it was the last asked
  // there (as it is for the reading given, but for the rare ambiguous one).
  bool KnownInteger(size_t k, size_t pos, int64_t& value) const {
    if (integers_[k].pos != pos || !integers_[k].ok) return false;
    value = integers_[k].value;
    return true;
  }

  // Whether the fields up to the message (which opens a reading's whole
  // values) can be read from the record's start.
  bool FrontReads() {
    stop_ = kFirstWhole;
    std::array<Span, kShape.size()> spans{};
    const bool reads = Count(0, kCommaStartSize, spans, 1) > 0;
    stop_ = kShape.size();
    return reads;
  }
};

}  // namespace

bool IsCommaStart(std::string_view at) {
  return at.size() >= kCommaStartSize && at[0] == kQuote && at[1 + kTimestampSize] == kQuote &&
         at[2 + kTimestampSize] == kComma && ParseTimestamp(at.substr(1, kTimestampSize));
}

size_t FindCommaStart(std::string_view bytes, size_t from) {
  if (from == 0 && IsCommaStart(bytes)) return 0;
  size_t at = from;
  while (at < bytes.size()) {
    const void* hit = std::memchr(bytes.data() + at, '\r', bytes.size() - at);
    if (hit == nullptr) return std::string_view::npos;
    const size_t cr = static_cast<const char*>(hit) - bytes.data();
    if (cr + 2 + kCommaStartSize > bytes.size()) return std::string_view::npos;
    if (bytes[cr + 1] == '\n' && IsCommaStart(bytes.substr(cr + 2))) return cr;
    at = cr + 1;
  }
  return std::string_view::npos;
}

size_t WithoutFencedStart(std::string_view record) {
  // "Tue Mar 08 14:05:09 1994": what each byte of a timestamp may be.
  constexpr std::string_view kForm = "aaa_aaa_dd_dd:dd:dd_dddd";
  static_assert(kForm.size() == kTimestampSize);
  if (record.size() < 5 || record.back() != kQuote) return std::string_view::npos;
  const size_t last = record.size() - 1;
  size_t quote = last;  // the opening quote of the torn start
  while (quote > 0 && last - quote <= kTimestampSize + 1 && record[quote - 1] != kQuote) --quote;
  if (quote < 3 || record[--quote] != kQuote || record.substr(quote - 3, 3) != "\"\r\n") {
    return std::string_view::npos;
  }
  const std::string_view part = record.substr(quote + 1, last - quote - 1);
  if (part.size() > kTimestampSize) return std::string_view::npos;
  for (size_t i = 0; i < part.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(part[i]);
    const bool fits = kForm[i] == 'a' ? std::isalpha(c) != 0
                      : kForm[i] == 'd'
                          ? std::isdigit(c) != 0 || (i == 8 && c == ' ')
                          : c == static_cast<unsigned char>(kForm[i] == '_' ? ' ' : ':');
    if (!fits) return std::string_view::npos;
  }
  return quote - 2;
}

PieceResult ParseCommaRecord(std::string_view s, Entry& entry) {
  PieceResult result;
  const auto time = s.size() >= kCommaStartSize && s[0] == kQuote &&
                            s[1 + kTimestampSize] == kQuote && s[2 + kTimestampSize] == kComma
                        ? ParseTimestamp(s.substr(1, kTimestampSize))
                        : std::nullopt;
  if (!time) {
    result.reason = "no quoted timestamp";
    return result;
  }
  // Kept between records: the search allocates only for a larger one.
  thread_local std::vector<size_t> breaks;
  thread_local DeadStates dead;
  Shape shape(s, breaks, dead);
  if (shape.TooUnclear()) {
    result.reason = "too many quote-comma places to settle";
    return result;
  }
  std::array<Span, kShape.size()> spans{};
  // With no more quote-comma places than the record's own separators, one
  // reading at most is possible: each place is a separator, in order.
  const int readings = shape.Plain()      ? shape.Direct(spans)
                       : shape.OneExtra() ? shape.LeavingOne(spans)
                                          : shape.Count(0, kCommaStartSize, spans, 2);
  if (readings == 0) {
    result.reason = "not sixteen fields of the record's shape";
    return result;
  }
  auto value = [&](size_t k) { return s.substr(spans[k].at, spans[k].length); };
  auto integer = [&](size_t k) {
    int64_t v = 0;
    if (!shape.KnownInteger(k, spans[k].at, v)) ParseDecimal(value(k), INT32_MIN, INT32_MAX, v);
    return v;
  };
  entry.format = LogFormat::Comma;
  entry.timestamp.assign(s.substr(1, kTimestampSize));
  entry.time = *time;
  entry.userId.assign(value(0));
  entry.exeName.assign(value(1));
  entry.module.assign(value(2));
  entry.procedure.assign(value(3));
  entry.number = static_cast<int16_t>(integer(4));
  entry.level = static_cast<int16_t>(integer(5));
  entry.line = static_cast<int32_t>(integer(6));
  entry.levelOverridden.reset();
  entry.message.assign(value(7));
  const std::string_view response = value(8);
  entry.logOnly = response == kLogOnlyText;
  entry.response.clear();
  if (!entry.logOnly) {
    size_t n = response.size();
    while (n > 0 && response[n - 1] == ' ') --n;
    entry.response.assign(response.substr(0, n));
  }
  entry.logText.assign(value(9));
  entry.userFields.resize(kFieldCount - 11);
  for (size_t k = 0; k < entry.userFields.size(); ++k) {
    entry.userFields[k].index = static_cast<int>(k + 1);
    entry.userFields[k].title.reset();
    entry.userFields[k].value.assign(value(10 + k));
  }
  entry.ambiguous = readings > 1;
  result.ok = true;
  result.end = s.size();
  if (entry.ambiguous)
    result.reason = "a value holds \",\": the record can be cut more than one way";
  return result;
}

bool CommaFrontReads(std::string_view record) {
  static_assert(kCommaFrontSize >=
                kCommaStartSize + 4 * (kFieldCapacity + 3) + 3 * (kIntCapacity + 1) + 1);
  if (record.size() < kCommaStartSize || !IsCommaStart(record)) return false;
  thread_local std::vector<size_t> breaks;
  thread_local DeadStates dead;
  Shape shape(record.substr(0, std::min(record.size(), kCommaFrontSize)), breaks, dead);
  return shape.FrontReads();
}

PieceResult ParseCommaRecordPrefix(std::string_view s, Entry& entry) {
  PieceResult result;
  result.reason = "a record that is not whole";
  // A prefix with fewer quote-comma places than the record's separators
  // cannot be one (each quoted field but the last closes at one of them):
  // it is counted as tried without being parsed.
  size_t places = 0;
  for (size_t i = 1; i < std::min(s.size(), kCommaStartSize); ++i) {
    if (s[i - 1] == kQuote && s[i] == kComma) ++places;
  }
  size_t tries = 0;
  for (size_t at = s.find(kQuote, kCommaStartSize);
       at != std::string_view::npos && tries < kMaxPrefixes; at = s.find(kQuote, at + 1), ++tries) {
    if (places >= kQuotedSeparators) {
      PieceResult prefix = ParseCommaRecord(s.substr(0, at + 1), entry);
      if (prefix.ok) return prefix;
    }
    if (at + 1 < s.size() && s[at + 1] == kComma) ++places;
  }
  return result;
}

}  // namespace dizez::logs::detail
