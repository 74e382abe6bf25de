// The item scanner: cuts the next item out of the line in use, classifies it (empty, value, word,
// cancel, help, help word, macro call) and converts it (number, quoted text, reciprocal, label
// offset). Numbers are read as a fixed-point input field of the record I/O layer.
#include <algorithm>
#include <cmath>
#include <string>

#include "interp/reader_internal.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int WIDEST_NUMBER_FIELD = 99;
constexpr int WIDEST_OFFSET_FIELD = 16;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only signs, digits, decimal points, exponent letters E and D and blanks may stand in a number,
// and its mantissa needs a digit: a lone sign, a lone point or a blank field is no number (so
// that "+", "/" and "/0" stay words), and neither are spellings of infinity or not-a-number.
bool looks_like_number(std::string_view field) {
  bool mantissa_digit = false;
  bool in_exponent = false;
  bool seen_content = false;
  for (const char c : field) {
    if (c == ' ') continue;
    if (is_digit(c)) {
      if (!in_exponent) mantissa_digit = true;
    } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      in_exponent = true;
    } else if (c == '+' || c == '-') {
      if (seen_content) in_exponent = true;  // 1.5+3: a sign after the mantissa starts the exponent
    } else if (c != '.') {
      return false;
    }
    seen_content = true;
  }
  return mantissa_digit;
}

}  // namespace

bool read_number_field(std::string_view field, double& value) {
  if (field.empty() || field.size() > WIDEST_NUMBER_FIELD) return false;
  if (!looks_like_number(field)) return false;
  const std::string format = "(BN,F" + std::to_string(field.size()) + ".0)";
  double v = 0.0;
  if (fio::read_internal(field, format, {&v}) != 0) return false;
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

void consume_item(Program& p) {
  ReaderLine& line = line_in_use(p);
  line.scan_position = static_cast<std::int16_t>(line.scan_position + line.item_length + 1);
}

void TESTST(Program& p) {
  ReaderState& s = p.READER_STATE;
  ItemRecord& item = s.item;
  ReaderLine& line = line_in_use(p);
  const std::string_view text = line.text.view();

  // 1. Skip blanks.
  int scan = line.scan_position;
  while (scan <= READER_LINE_LENGTH && text[scan - 1] == ' ') ++scan;
  line.scan_position = static_cast<std::int16_t>(std::min(scan, READER_LINE_LENGTH + 1));

  // 2. The separator: "," or ";" outside apostrophes. An apostrophe left open hides the line's end
  // mark; the item then runs to the end of the line's text with the text so far, and the line is
  // used up after it.
  int separator = 0;
  bool quoted = false;
  for (int i = line.scan_position; i <= READER_LINE_LENGTH; ++i) {
    const char c = text[i - 1];
    if (c == '\'') quoted = !quoted;
    if (!quoted && (c == ',' || c == ';')) {
      separator = i;
      break;
    }
  }
  const bool unclosed = separator == 0;
  if (unclosed) {
    separator = std::max<int>(line.statement_end, line.scan_position);
    line.statement_end = static_cast<std::int16_t>(separator);
  }

  // 3. The item.
  const int length = separator - line.scan_position;
  line.item_length = static_cast<std::int16_t>(length);
  item.ITEM_END = unclosed ? ';' : text[separator - 1];
  const auto positions = [&](std::string_view from) {
    const std::size_t start = static_cast<std::size_t>(line.scan_position - 1);
    return from.substr(std::min(start, from.size()), static_cast<std::size_t>(length + 1));
  };
  item.ITEM_FULL = positions(text);
  if (unclosed && length < READER_LINE_LENGTH) item.ITEM_FULL[static_cast<std::size_t>(length)] = ';';
  item.ITEM_UNFOLDED = positions(s.unfolded.view());
  item.ITEM_TEXT_LENGTH = length + 1;

  // 4. Empty item.
  if (length == 0) {
    item.ITEM_KIND = KIND_EMPTY;
    return;
  }

  // 5. "*", "?" and "@" outside apostrophes are noted and blanked; the rest tells whether the item
  // has content.
  bool star = false, question = false, at = false, content = false;
  quoted = false;
  for (int i = 0; i < length; ++i) {
    char& c = item.ITEM_FULL[static_cast<std::size_t>(i)];
    if (c == '\'') quoted = !quoted;
    if (!quoted && (c == '*' || c == '?' || c == '@')) {
      star |= c == '*';
      question |= c == '?';
      at |= c == '@';
      c = ' ';
    }
    if (c != ' ') content = true;
  }

  // 6. The kind; the later rules win.
  item.ITEM_KIND = KIND_VALUE;
  if (star && !content) item.ITEM_KIND = KIND_CANCEL;
  if (question) item.ITEM_KIND = KIND_HELP;
  if (at) item.ITEM_KIND = KIND_MACRO_CALL;

  // 7. Nothing to convert.
  if (!content) return;

  // 8. Quoted text.
  if (item.ITEM_FULL[0] == '\'') {
    item.ITEM_CLASS = 'C';
    int closing = 0;  // position (from 1) of the last apostrophe among characters 2..length+1
    for (int i = length + 1; i >= 2; --i) {
      if (item.ITEM_FULL[static_cast<std::size_t>(i - 1)] == '\'') {
        closing = i;
        break;
      }
    }
    int k = closing > 0 ? closing - 1 : 0;
    if (k == 1) {
      item.ITEM_TEXT.clear();
      item.ITEM_TEXT_LENGTH = 0;
      return;
    }
    std::int32_t& offset = item.LABEL_OFFSETS[static_cast<std::size_t>(std::clamp(s.label_position, 0, 10))];
    if (k == 0) {
      // No closing apostrophe: the text runs to the end of the item.
      k = length;
      offset = 0;
    } else {
      offset = 0;
      const int first = k + 2;  // the characters between the closing apostrophe and the separator
      if (first <= length) {
        const std::string_view rest = item.ITEM_FULL.view().substr(
            static_cast<std::size_t>(first - 1), static_cast<std::size_t>(std::min(length - first + 1, WIDEST_OFFSET_FIELD)));
        std::int32_t v = 0;
        const std::string format = "(BN,I" + std::to_string(rest.size()) + ")";
        if (fio::read_internal(rest, format, {&v}) == 0) offset = v;
      }
    }
    item.ITEM_TEXT = item.ITEM_FULL.view().substr(1, static_cast<std::size_t>(k - 1));
    for (std::size_t i = static_cast<std::size_t>(k); i < item.ITEM_FULL.size(); ++i) item.ITEM_FULL[i] = ' ';
    item.ITEM_TEXT_LENGTH = k - 1;
    return;
  }

  // 9. Anything else is read as a number; "/" in front asks for its reciprocal.
  item.ITEM_CLASS = 'R';
  int w = length;
  while (w > 0 && item.ITEM_FULL[static_cast<std::size_t>(w - 1)] == ' ') --w;
  const bool reciprocal = item.ITEM_FULL[0] == '/';
  if (reciprocal) item.ITEM_FULL[0] = ' ';
  double value = 0.0;
  bool ok = read_number_field(item.ITEM_FULL.view().substr(0, static_cast<std::size_t>(w)), value);
  if (ok && reciprocal) {
    ok = value != 0.0 && std::isfinite(1.0 / value);
    if (ok) value = 1.0 / value;
  }
  if (ok) {
    item.ITEM_VALUE = value;
    return;
  }
  // No number: the word keeps its "/" (a slash alone is the keyword /TRA).
  if (reciprocal) item.ITEM_FULL[0] = '/';
  if (item.ITEM_KIND != KIND_MACRO_CALL) ++item.ITEM_KIND;
}

}  // namespace tarvo
