// The symbol table and the substitution of symbol references into macro lines.
#include "interp/symbols.h"

#include <algorithm>
#include <array>
#include <string>

#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int COPY_WIDTH = 255;  // characters of a line that take part in a substitution

int used_length(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

// The value as stored: a run of apostrophes shrinks to one (an apostrophe is dropped when the next
// character of the given value is an apostrophe too), and double quotes become apostrophes.
std::string prepared_value(std::string_view value, int value_length) {
  const int given = std::clamp(value_length, 0, static_cast<int>(value.size()));
  const int looked_at = std::min(SYMBOL_VALUE_WIDTH, given);
  std::string out;
  for (int i = 0; i < looked_at; ++i) {
    const char c = value[static_cast<std::size_t>(i)];
    if (c == '\'' && i + 1 < given && value[static_cast<std::size_t>(i + 1)] == '\'') continue;
    out.push_back(c == '"' ? '\'' : c);
  }
  return out;
}

int find_symbol(const SymbolTable& t, std::string_view name, int length) {
  for (int k = 1; k <= t.count; ++k) {
    const SymbolEntry& e = t.entry[k];
    if (e.name_length == length && e.name.view().substr(0, static_cast<std::size_t>(length)) == name.substr(0, static_cast<std::size_t>(length))) {
      return k;
    }
  }
  return 0;
}

}  // namespace

std::string symbol_line(const SymbolEntry& e, int number) {
  const std::string_view name = e.name.view().substr(0, static_cast<std::size_t>(e.name_length));
  const int room = std::max(0, 247 - e.name_length);
  const std::string_view value =
      e.value.view().substr(0, static_cast<std::size_t>(std::min(e.value_length, room)));
  return fio::format_record("(1X,I4,A,A,A,A,A)", {number, std::string_view(") \""), name, std::string_view("\"->\""),
                                                  value, std::string_view("\"")});
}

int DEFIX(Program& p, std::string_view name, int name_length, std::string_view value, int value_length) {
  SymbolTable& t = p.SYMBOL_TABLE;
  if (t.count >= SYMBOL_CAPACITY) {
    show_message(p, 332, {SYMBOL_CAPACITY}, 1);
    return 0;
  }
  const std::string stored = prepared_value(value, value_length);
  const int length = std::clamp(std::min(name_length, SYMBOL_NAME_WIDTH), 0, static_cast<int>(name.size()));
  int k = find_symbol(t, name, length);
  const bool is_new = k == 0;
  if (is_new) {
    k = ++t.count;
    t.entry[k].name = name.substr(0, static_cast<std::size_t>(length));
    t.entry[k].name_length = length;
  }
  SymbolEntry& e = t.entry[k];
  e.value = stored;
  e.value_length = static_cast<int>(stored.size());
  // The confirmation goes to the protocol file whatever the protocol switch says, but only when the
  // file is open.
  const int protocol = p.UNIT_TABLE[UNIT_PROTOCOL];
  if (is_new && p.units.inquire(protocol).opened) p.units.write_record(protocol, symbol_line(e, k));
  return k;
}

void DSYM(Program& p, int from, int to) {
  SymbolTable& t = p.SYMBOL_TABLE;
  const int low = std::max(1, from);
  const int high = std::min(t.count, to);
  const int n = high - low + 1;
  if (n <= 0) return;
  for (int k = high + 1; k <= t.count; ++k) t.entry[k - n] = t.entry[k];
  for (int k = t.count - n + 1; k <= t.count; ++k) t.entry[k] = SymbolEntry{};
  t.count -= n;
}

int SYMBIX(const Program& p, std::string_view name, char* out, int out_length) {
  const SymbolTable& t = p.SYMBOL_TABLE;
  const int k = find_symbol(t, name, used_length(name));
  if (k == 0) return 0;
  assign_text(out, static_cast<std::size_t>(out_length), t.entry[k].value.view());
  return t.entry[k].value_length;
}

void SYMSUB(Program& p, char* line, int n) {
  const int L = n;
  std::array<char, COPY_WIDTH + 1> copy;  // copy[1..255]
  copy.fill(' ');
  std::copy_n(line, std::min(L, COPY_WIDTH), copy.begin() + 1);
  // A text whose used part reaches past 255 characters (only a macro-menu entry can) is scanned up
  // to position 255; the characters after it are blanked with the tail.
  const int t = std::min(used_length(std::string_view(line, static_cast<std::size_t>(L))), COPY_WIDTH);
  if (t == 0) return;
  auto at = [&](int position) -> char& { return line[position - 1]; };
  std::array<char, SYMBOL_VALUE_WIDTH> value;
  int i = 1, j = 1, k = 0, open = 0;
  bool slash = false;
  while (i <= t && j <= L) {
    const char c = copy[static_cast<std::size_t>(i)];
    at(j) = c;
    if (c == '!') {
      // A comment: the rest of the line comes over unchanged.
      for (int x = i, y = j; y <= L; ++x, ++y) at(y) = x <= COPY_WIDTH ? copy[static_cast<std::size_t>(x)] : ' ';
      return;
    }
    if (c == '/') {
      slash = true;
      ++i;
      ++j;
      continue;
    }
    if (c == '<') {
      open = i;
    } else if (c == '>' && slash && open > 0) {
      const int w = i - open + 1;
      int m = 0;
      if (w > 3) {
        const std::string_view name(copy.data() + open + 1, static_cast<std::size_t>(i - open - 2));
        value.fill(' ');
        const int v = SYMBIX(p, name, value.data(), SYMBOL_VALUE_WIDTH);
        const int q = open + k;
        m = std::min(v, L - q + 1);
        std::copy_n(value.begin(), m, line + q - 1);
        if (m < v) return;  // the value fills the line to its end; what followed is lost
      }
      k += m - w;
      j = i + k;
      open = 0;
    } else if (c == '>') {
      open = 0;
    }
    slash = false;
    ++i;
    ++j;
  }
  for (int y = j; y <= L; ++y) at(y) = ' ';
}

}  // namespace tarvo
