// Parsing of run-time FORMAT texts into FormatItem lists, the cache of parsed formats, and the
// cursor that walks a parsed format with its repeat counts, groups and reversion point.
#include <utility>

#include "platform/fio/format.h"
#include "platform/fio/iostat.h"

namespace tarvo::fio {

bool is_data_edit(EditKind kind) {
  switch (kind) {
    case EditKind::I:
    case EditKind::F:
    case EditKind::E:
    case EditKind::ES:
    case EditKind::D:
    case EditKind::G:
    case EditKind::L:
    case EditKind::A:
      return true;
    default:
      return false;
  }
}

namespace {

// Widths, counts and positions above this are refused: they would only allocate huge records.
constexpr int kMaxNumber = 100000;

// ASCII-only upper-casing, so peek() can compare against upper-case letters whatever the case of
// the text. Quoted and H literals read text_ directly and keep their case.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One forward pass over text_ with pos_ as the read position, appending items to format_ in text
// order. Nesting is tracked by a stack of open GroupOpen indices rather than by recursion.
class Parser {
public:
  Parser(std::string_view text, Format& format) : text_(text), format_(format) {}

  // The outermost parentheses produce no items of their own, so top-level items sit directly in
  // format_.items. The separator flag only rejects a comma after '(' or after another comma; a
  // comma just before ')', as in "(I5,)", is accepted.
  int run() {
    if (!accept('(')) return ERR_FORMAT;
    std::vector<std::size_t> open_groups;  // indices of GroupOpen items not yet closed
    bool after_separator = true;           // just after '(' or ',': another ',' is an error
    for (;;) {
      const char c = peek();
      // Text that ends before the outermost ')' is malformed, and so is an inner group left
      // unclosed.
      if (c == '\0') return ERR_FORMAT;
      if (c == ')') {
        ++pos_;
        if (open_groups.empty()) return 0;  // the rest of the text is ignored
        close_group(open_groups);
        after_separator = false;
        continue;
      }
      if (c == ',') {
        if (after_separator) return ERR_FORMAT;
        ++pos_;
        after_separator = true;
        continue;
      }
      after_separator = false;
      const int status = parse_item(c, open_groups);
      if (status != 0) return status;
    }
  }

private:
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // The next character that is not a blank, in upper case; '\0' at the end of the text.
  char peek() {
    skip_blanks();
    return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
  }

  bool accept(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  // Reads an unsigned decimal number after optional blanks. A blank inside the digits ends it, so
  // "1 0" reads 1. The bound is checked at each digit, so "100001" fails at its last digit and v
  // can never overflow.
  bool read_number(int& value) {
    skip_blanks();
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return false;
    long long v = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      v = v * 10 + (text_[pos_] - '0');
      if (v > kMaxNumber) return false;
      ++pos_;
    }
    value = static_cast<int>(v);
    return true;
  }

  // The returned reference points into the vector and is invalidated by the next add(), so callers
  // fill in its fields at once.
  FormatItem& add(EditKind kind, int repeat = 1) {
    FormatItem item;
    item.kind = kind;
    item.repeat = repeat;
    format_.items.push_back(std::move(item));
    if (is_data_edit(kind)) format_.has_data_edit = true;
    return format_.items.back();
  }

  // Only a group opened at top level moves reversion_start, so the last top-level group wins. In
  // "(I5, 2(F5.1), I3)" the items are I5, GroupOpen, F5.1, GroupClose, I3, and reversion_start is
  // 1, the GroupOpen, so reversion re-enters the group with its repeat count.
  void open_group(int repeat, std::vector<std::size_t>& open_groups) {
    if (open_groups.empty()) format_.reversion_start = format_.items.size();
    open_groups.push_back(format_.items.size());
    add(EditKind::GroupOpen, repeat);
  }

  // The close is appended first so that its own index is size()-1; the two ends then point at each
  // other.
  void close_group(std::vector<std::size_t>& open_groups) {
    const std::size_t open = open_groups.back();
    open_groups.pop_back();
    FormatItem& close = add(EditKind::GroupClose);
    close.partner = static_cast<int>(open);
    format_.items[open].partner = static_cast<int>(format_.items.size() - 1);
  }

  int parse_item(char c, std::vector<std::size_t>& open_groups) {
    switch (c) {
      case '\'':
      case '"':
        return parse_quoted();
      case '/': ++pos_; add(EditKind::Slash); return 0;
      case ':': ++pos_; add(EditKind::Colon); return 0;
      case '$':
      case '\\':
        ++pos_;
        add(EditKind::NoAdvance);
        return 0;
      case '(': ++pos_; open_group(1, open_groups); return 0;
      default: break;
    }
    if (c == '+' || c == '-' || is_digit(c)) return parse_counted(open_groups);
    return parse_letters(c);
  }

  // A doubled quote inside the text stands for one quote, so 'it''s' yields it's. Characters are
  // copied raw, blanks and case included, and a missing closing quote gives ERR_FORMAT.
  int parse_quoted() {
    const char quote = text_[pos_++];
    std::string text;
    for (;;) {
      if (pos_ >= text_.size()) return ERR_FORMAT;
      const char ch = text_[pos_++];
      if (ch == quote) {
        if (pos_ < text_.size() && text_[pos_] == quote) {
          text.push_back(quote);
          ++pos_;
          continue;
        }
        break;
      }
      text.push_back(ch);
    }
    add(EditKind::Literal).text = std::move(text);
    return 0;
  }

  // An item that starts with a number: a repeat count, a scale factor (kP), nX or nH.
  int parse_counted(std::vector<std::size_t>& open_groups) {
    // A sign is only valid before P, so "-2P" gives a Scale of -2. A count of 0 is likewise valid
    // only for P, so "0X" or "+3I5" are refused at the check below.
    const char sign = peek();
    const bool signed_number = sign == '+' || sign == '-';
    if (signed_number) ++pos_;
    int number = 0;
    if (!read_number(number)) return ERR_FORMAT;
    const char next = peek();
    if (next == 'P') {
      ++pos_;
      add(EditKind::Scale).n = sign == '-' ? -number : number;
      return 0;
    }
    if (signed_number || number == 0) return ERR_FORMAT;
    switch (next) {
      case 'X': ++pos_; add(EditKind::X).n = number; return 0;
      case 'H': return parse_hollerith(number);
      case '(': ++pos_; open_group(number, open_groups); return 0;
      case '/': ++pos_; add(EditKind::Slash, number); return 0;
      default: break;
    }
    // Any other letter is a data descriptor with the number as its repeat count, as in "3I5".
    return parse_data(next, number);
  }

  // The count says how many characters follow the H, taken verbatim without blank skipping.
  // "5HHello" gives Hello, and too few characters left gives ERR_FORMAT.
  int parse_hollerith(int count) {
    ++pos_;  // the H; the characters follow immediately, blanks included
    if (text_.size() - pos_ < static_cast<std::size_t>(count)) return ERR_FORMAT;
    add(EditKind::Literal).text = std::string(text_.substr(pos_, count));
    pos_ += count;
    return 0;
  }

  // A bare X means 1X, a bare S resets the sign mode, and B must be followed by N or Z. Any other
  // letter goes to parse_data, which rejects letters it does not know.
  int parse_letters(char c) {
    switch (c) {
      case 'T': return parse_tab();
      case 'X': ++pos_; add(EditKind::X).n = 1; return 0;
      case 'S': {
        ++pos_;
        const char next = peek();
        if (next == 'P') { ++pos_; add(EditKind::SignPlus); return 0; }
        if (next == 'S') { ++pos_; add(EditKind::SignSuppress); return 0; }
        add(EditKind::SignDefault);
        return 0;
      }
      case 'B': {
        ++pos_;
        const char next = peek();
        if (next == 'N') { ++pos_; add(EditKind::BlankNull); return 0; }
        if (next == 'Z') { ++pos_; add(EditKind::BlankZero); return 0; }
        return ERR_FORMAT;
      }
      default: break;
    }
    return parse_data(c, 1);
  }

  // T, TL and TR all need an explicit count of at least 1, so "T0" or a bare "TL" is refused.
  int parse_tab() {
    ++pos_;
    EditKind kind = EditKind::T;
    const char next = peek();
    if (next == 'L') { kind = EditKind::TL; ++pos_; }
    if (next == 'R') { kind = EditKind::TR; ++pos_; }
    int n = 0;
    if (!read_number(n) || n < 1) return ERR_FORMAT;
    add(kind).n = n;
    return 0;
  }

  bool read_width(int& w, int minimum) { return read_number(w) && w >= minimum; }

  // w.d and, when allowed, an exponent width Ee.
  bool read_real_widths(FormatItem& item, int minimum_width, bool exponent_allowed) {
    // The .d part is required for every real descriptor and may be 0. The Ee suffix is read only
    // for E, ES and G, so "E12.4E3" gives w 12, d 4, e 3.
    if (!read_width(item.w, minimum_width) || !accept('.') || !read_number(item.d)) return false;
    if (exponent_allowed && accept('E')) return read_width(item.e, 1);
    return true;
  }

  int parse_data(char letter, int repeat) {
    EditKind kind;
    switch (letter) {
      case 'I': kind = EditKind::I; break;
      case 'F': kind = EditKind::F; break;
      case 'E': kind = EditKind::E; break;
      case 'D': kind = EditKind::D; break;
      case 'G': kind = EditKind::G; break;
      case 'L': kind = EditKind::L; break;
      case 'A': kind = EditKind::A; break;
      default: return ERR_FORMAT;
    }
    ++pos_;
    // peek() skips blanks, so "E S12.4" is also read as ES.
    if (kind == EditKind::E && peek() == 'S') {
      ++pos_;
      kind = EditKind::ES;
    }
    // The item is added before its widths are read. On failure it stays in the list, but
    // parse_format then discards the whole Format.
    FormatItem& item = add(kind, repeat);
    bool ok = true;
    switch (kind) {
      case EditKind::I:
        ok = read_width(item.w, 0);
        // m is optional and may not exceed w unless w is 0: "I5.6" is refused, "I0.3" is accepted.
        if (ok && accept('.')) ok = read_number(item.m) && (item.w == 0 || item.m <= item.w);
        break;
      case EditKind::F: ok = read_real_widths(item, 0, false); break;
      case EditKind::D: ok = read_real_widths(item, 1, false); break;
      case EditKind::E:
      case EditKind::ES:
      case EditKind::G:
        ok = read_real_widths(item, 1, true);
        break;
      case EditKind::L:
        item.w = 1;  // plain L is L1
        if (is_digit(peek()) && !read_width(item.w, 1)) ok = false;
        break;
      case EditKind::A:
        // Without a width, A keeps w at -1; read_formatted then uses the target's own width.
        if (is_digit(peek()) && !read_width(item.w, 1)) ok = false;
        break;
      default: break;
    }
    return ok ? 0 : ERR_FORMAT;
  }

  std::string_view text_;
  Format& format_;
  std::size_t pos_ = 0;
};

}  // namespace

// The Format is reset before parsing and again on failure, so a caller never sees a half-built
// item list.
int parse_format(std::string_view text, Format& format) {
  format = Format{};
  const int status = Parser(text, format).run();
  if (status != 0) format = Format{};
  return status;
}

// Failed texts are cached too, as null entries. A bad text is therefore parsed once, and each
// later lookup reports ERR_FORMAT again without parsing it.
std::shared_ptr<const Format> FormatCache::get(std::string_view text, int& status) {
  std::string key(text);
  const auto found = entries_.find(key);
  if (found != entries_.end()) {
    status = found->second ? 0 : ERR_FORMAT;
    return found->second;
  }
  // Reaching kMaxEntries drops every entry at once. Formats still in use stay alive through the
  // shared_ptr their callers hold.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  auto format = std::make_shared<Format>();
  status = parse_format(text, *format);
  std::shared_ptr<const Format> entry;
  if (status == 0) entry = std::move(format);
  entries_.emplace(std::move(key), entry);
  return entry;
}

// An item with repeat n is returned n times in a row: the first return sets pending_ to n-1, and
// later calls hand back items[last_] until pending_ reaches 0. Group markers are never returned.
const FormatItem* FormatCursor::next() {
  const std::vector<FormatItem>& items = format_.items;
  if (pending_ > 0) {
    --pending_;
    return &items[last_];
  }
  while (pos_ < items.size()) {
    const FormatItem& item = items[pos_];
    if (item.kind == EditKind::GroupOpen) {
      groups_.push_back({pos_, item.repeat});
      ++pos_;
      continue;
    }
    // groups_.back() relies on parse_format having paired every GroupClose with an earlier
    // GroupOpen. For "2(I3,X)", the first close leaves remaining at 1 and jumps back to I3; the
    // second leaves 0, pops the group and moves on.
    if (item.kind == EditKind::GroupClose) {
      OpenGroup& group = groups_.back();
      if (--group.remaining > 0) {
        pos_ = group.open + 1;
      } else {
        groups_.pop_back();
        ++pos_;
      }
      continue;
    }
    last_ = pos_++;
    pending_ = item.repeat - 1;
    return &item;
  }
  // Null at the end of the items; the caller decides whether to revert.
  return nullptr;
}

// Open groups and pending repeats are dropped, so a reversion point at a GroupOpen re-enters that
// group with its full repeat count. With no inner group, reversion_start is 0 and the whole format
// restarts.
void FormatCursor::revert() {
  pos_ = format_.reversion_start;
  pending_ = 0;
  groups_.clear();
}

}  // namespace tarvo::fio
