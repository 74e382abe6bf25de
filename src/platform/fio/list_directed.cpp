// List-directed output (the record layout) and input (a scanner over records that yields
// values, nulls, repeat counts and the closing slash, then converts them per target).
#include "platform/fio/list_directed.h"

#include <variant>

#include "platform/fio/edit_input.h"
#include "platform/fio/edit_output.h"
#include "platform/fio/iostat.h"

namespace tarvo::fio {

std::string list_record(std::span<const OutItem> items) {
  std::string record;
  bool previous_text = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const OutItem& item = items[i];
    const bool text = std::holds_alternative<std::string_view>(item);
    if (i == 0 || !(text && previous_text)) record.push_back(' ');
    previous_text = text;
    if (const auto* v = std::get_if<std::int32_t>(&item)) {
      record += integer_field(*v, 11, -1, false);
    } else if (const auto* v = std::get_if<std::int64_t>(&item)) {
      record += integer_field(*v, 20, -1, false);
    } else if (const auto* v = std::get_if<float>(&item)) {
      record += list_real_field(*v, true);
    } else if (const auto* v = std::get_if<double>(&item)) {
      record += list_real_field(*v, false);
    } else if (const auto* v = std::get_if<bool>(&item)) {
      record.push_back(*v ? 'T' : 'F');
    } else {
      record += std::get<std::string_view>(item);
    }
  }
  return record;
}

int write_list(RecordWriter& out, std::span<const OutItem> items) {
  return out.put_record(list_record(items));
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_comma(char c) { return c == ',' || c == ';'; }  // gfortran takes ';' like ','
bool ends_value(char c) { return is_blank(c) || is_comma(c) || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct ListValue {
  enum class Kind { Null, Token, Quoted } kind = Kind::Null;
  std::string text;
  long long repeat = 1;
};

class ListScanner {
public:
  explicit ListScanner(RecordReader& in) : in_(in) {}

  int first_record() { return next_record(); }

  // The next value. Sets `slash` instead when a slash ends the input.
  int scan(ListValue& value, bool& slash) {
    value = ListValue{};
    for (;;) {
      if (const int status = skip_to_value(); status != 0) return status;
      const char c = record_[pos_];
      if (c == '/') {
        slash = true;
        return 0;
      }
      if (!is_comma(c)) break;
      ++pos_;
      if (comma_before_) return 0;  // two commas in a row: a null value
      comma_before_ = true;
    }
    if (const int status = scan_repeat(value); status != 0) return status;
    if (value.kind == ListValue::Kind::Null) {
      end_value();
      return 0;
    }
    const char c = record_[pos_];
    if (c == '\'' || c == '"') {
      if (const int status = scan_quoted(value.text); status != 0) return status;
      if (!at_end() && !ends_value(record_[pos_])) return ERR_CONVERSION;
      value.kind = ListValue::Kind::Quoted;
    } else {
      const std::size_t start = pos_;
      while (!at_end() && !ends_value(record_[pos_])) ++pos_;
      value.text = record_.substr(start, pos_ - start);
      value.kind = ListValue::Kind::Token;
    }
    end_value();
    return 0;
  }

private:
  bool at_end() const { return pos_ >= record_.size(); }

  int next_record() {
    pos_ = 0;
    return in_.get_record(record_);
  }

  // Skips blanks, and record ends, which count as blanks.
  int skip_to_value() {
    for (;;) {
      while (!at_end() && is_blank(record_[pos_])) ++pos_;
      if (!at_end()) return 0;
      if (const int status = next_record(); status != 0) return status;
    }
  }

  // r* before a value: r repetitions, or r nulls when a separator follows the star.
  int scan_repeat(ListValue& value) {
    std::size_t j = pos_;
    while (j < record_.size() && is_digit(record_[j])) ++j;
    if (j == pos_ || j >= record_.size() || record_[j] != '*') {
      value.kind = ListValue::Kind::Token;
      return 0;
    }
    long long repeat = 0;
    for (std::size_t i = pos_; i < j; ++i) {
      repeat = repeat * 10 + (record_[i] - '0');
      if (repeat > 1000000000) return ERR_CONVERSION;
    }
    if (repeat == 0) return ERR_CONVERSION;
    value.repeat = repeat;
    pos_ = j + 1;
    value.kind = (at_end() || ends_value(record_[pos_])) ? ListValue::Kind::Null : ListValue::Kind::Token;
    return 0;
  }

  // A text in quotes or apostrophes, with doubled delimiters; it may go on over record ends,
  // which add nothing to the text.
  int scan_quoted(std::string& text) {
    const char quote = record_[pos_++];
    for (;;) {
      if (at_end()) {
        if (const int status = next_record(); status != 0) return status;
        continue;
      }
      const char c = record_[pos_++];
      if (c != quote) {
        text.push_back(c);
        continue;
      }
      if (!at_end() && record_[pos_] == quote) {
        text.push_back(quote);
        ++pos_;
        continue;
      }
      return 0;
    }
  }

  // After a value: blanks and at most one comma in this record belong to its separator.
  void end_value() {
    while (!at_end() && is_blank(record_[pos_])) ++pos_;
    comma_before_ = !at_end() && is_comma(record_[pos_]);
    if (comma_before_) ++pos_;
  }

  RecordReader& in_;
  std::string record_;
  std::size_t pos_ = 0;
  bool comma_before_ = true;  // the last separator held a comma (true at the start: ",5" is null, 5)
};

}  // namespace

int read_list(RecordReader& in, std::span<const InItem> targets) {
  ListScanner scanner(in);
  if (const int status = scanner.first_record(); status != 0) return status;
  ListValue value;
  long long remaining = 0;  // uses left of the current value
  for (const InItem& target : targets) {
    if (remaining == 0) {
      bool slash = false;
      if (const int status = scanner.scan(value, slash); status != 0) return status;
      if (slash) return 0;
      remaining = value.repeat;
    }
    --remaining;
    int status = 0;
    if (value.kind == ListValue::Kind::Token) status = read_list_token(value.text, target);
    if (value.kind == ListValue::Kind::Quoted) status = read_list_text(value.text, target);
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace tarvo::fio
