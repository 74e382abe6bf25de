// The TRANSPORT listing reader (see transport_listing.h): a state machine over the listing's
// lines, title -> "*TRANSFORM 1*" rows -> "*2ND ORDER TRANSFORM*" groups -> "*3RD ORDER
// TRANSFORM*" groups -> "*LENGTH*".
#include "codes/transport_listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/text_line_reports.h"
#include "interp/output_path.h"
#include "interp/text_readers.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TITLE_NUMBER_MISSING = 28;
constexpr int TEXT_CUT_LINE = 2745;

// Pair index (1..21) of the second-order coefficient of coordinates a and b, in either order.
int pair_index(int a, int b) {
  if (a > b) std::swap(a, b);
  return b * (b - 1) / 2 + a;
}
// Triple index (1..56) of the third-order coefficient of coordinates a, b, c, in any order.
int triple_index(int a, int b, int c) {
  int v[3] = {a, b, c};
  std::sort(v, v + 3);
  return v[2] * (v[2] - 1) * (v[2] + 1) / 6 + v[1] * (v[1] - 1) / 2 + v[0];
}

struct Words {
  std::array<std::int32_t, 25> start{};
  int count = 0;
  std::string_view line;
  // Word k (from 1) with the blanks behind it, cut to the 16 characters of the word field.
  std::string_view word(int k) const {
    const auto from = static_cast<std::size_t>(start[static_cast<std::size_t>(k - 1)] - 1);
    const auto to = static_cast<std::size_t>(start[static_cast<std::size_t>(k)] - 1);
    return line.substr(from, std::min<std::size_t>(to - from, 16));
  }
};

// The transfer map as it is read, stored only part by part when complete.
struct Scratch {
  Matrix6 first{};
  std::array<double, 5 * SECOND_ORDER_PAIRS> second{};
  std::array<double, 4 * THIRD_ORDER_TRIPLES> third{};
  int complete = 0;  // highest order read completely
  bool has_length = false;
  double length = 0.0;  // mm
};

struct Reader {
  Program& p;
  int state = 0;
  int matrix = 0;
  int row = 1;
  int coefficient = 1;
  int line_number = 0;
  Scratch s;
  const std::array<double, 6>& f = p.HIGHER_ORDER.UNIT_FACTORS;

  bool fault(std::string_view line) {
    LESEFEHLER(p, line_number, line, STBL(line));
    return false;
  }

  bool first_order_row(std::string_view line, const Words& w) {
    if (w.count < 6) return fault(line);
    for (int k = 1; k <= 6; ++k) {
      double v = 0.0;
      if (RREAD(w.word(k), v) != 0) return fault(line);
      s.first(row, k) = v * f[static_cast<std::size_t>(row - 1)] / f[static_cast<std::size_t>(k - 1)];
    }
    if (++row > 6) {
      s.complete = 1;
      state = 3;
    }
    return true;
  }

  // One line of coefficient groups of the order (2 or 3): groups of three words, the second word's
  // first `order` characters the coordinate digits, the third the value.
  bool coefficient_line(std::string_view line, const Words& w, int order) {
    const int per_row = order == 2 ? SECOND_ORDER_PAIRS : THIRD_ORDER_TRIPLES;
    const int rows = order == 2 ? 5 : 4;
    for (int g = 0; g + 3 <= w.count; g += 3) {
      if (coefficient > per_row) return fault(line);  // more groups than the row has room for
      const std::string_view digits = w.word(g + 2);
      int c[3] = {0, 0, 0};
      for (int k = 0; k < order; ++k) {
        const char d = static_cast<std::size_t>(k) < digits.size() ? digits[static_cast<std::size_t>(k)] : ' ';
        if (d < '1' || d > '6') return fault(line);
        c[k] = d - '0';
      }
      double v = 0.0;
      if (RREAD(w.word(g + 3), v) != 0) return fault(line);
      double value = v * f[static_cast<std::size_t>(row - 1)];
      for (int k = 0; k < order; ++k) value /= f[static_cast<std::size_t>(c[k] - 1)];
      if (order == 2) {
        s.second[static_cast<std::size_t>((row - 1) * SECOND_ORDER_PAIRS + pair_index(c[0], c[1]) - 1)] = value;
      } else {
        s.third[static_cast<std::size_t>((row - 1) * THIRD_ORDER_TRIPLES + triple_index(c[0], c[1], c[2]) - 1)] = value;
      }
      ++coefficient;
    }
    if (coefficient <= per_row) return true;
    coefficient = 1;
    if (++row > rows) {
      s.complete = order;
      state = order == 2 ? 5 : 7;
    }
    return true;
  }

  // A line of values that the file ends inside was cut short: its last value may be cut too.
  bool cut(std::string_view line) {
    fault(line);
    show_message(p, TEXT_CUT_LINE, {}, 1);
    return false;
  }

  // Handles one line; false ends the reading.
  bool line(const std::string& text) {
    const std::string_view l = text;
    Words w;
    w.line = l;
    auto split = [&] { w.count = STRANA(l, ' ', w.start, 24, 0); };
    const bool blank = l.find_first_not_of(' ') == std::string_view::npos;
    const bool values = state == 2 || state == 4 || state == 6 || state == 7;
    if (values && !blank && line_number == p.IMPORT_STATE.cut_line) return cut(l);
    switch (state) {
      case 0:
        if (l.find('"') == std::string_view::npos) return true;
        return title(l);
      case 1:
        if (l.find("*TRANSFORM 1*") == std::string_view::npos) return true;
        row = 1;
        state = 2;
        return true;
      case 2:
        if (blank) return true;
        split();
        return first_order_row(l, w);
      case 3:
      case 5:
        if (l.find(state == 3 ? "*2ND ORDER TRANSFORM*" : "*3RD ORDER TRANSFORM*") == std::string_view::npos) return true;
        row = 1;
        coefficient = 1;
        ++state;
        return true;
      case 4:
      case 6:
        if (blank) return true;
        split();
        return coefficient_line(l, w, state == 4 ? 2 : 3);
      case 7: {
        split();
        if (w.count <= 2 || w.word(2).substr(0, 8) != "*LENGTH*") return true;
        double v = 0.0;
        if (RREAD(w.word(3), v) != 0) return fault(l);
        s.length = v * 1000.0;
        s.has_length = true;
        state = 8;
        return true;
      }
      default:
        return true;
    }
  }

  bool title(std::string_view l) {
    Words w;
    w.line = l;
    w.count = STRANA(l, ' ', w.start, 24, 0);
    std::int32_t number = 0;
    const bool read = w.count >= 2 && IREAD(w.word(2).substr(1), number) == 0;
    if (p.earlier_build()) {
      if (read) p.CODES_STATE.transport_matrix_number = number;
      matrix = p.CODES_STATE.transport_matrix_number;
      state = 1;
      return true;
    }
    if (!read) {
      show_formatted(p, "(A)", {std::string_view(" Text beginnt nicht wie vereinbart mit der Matrix-Nr.")}, 0);
      return false;
    }
    p.CODES_STATE.transport_matrix_number = number;
    if (number < 1 || number > HIGHER_ORDER_SLOTS) {
      show_message(p, 2200, {number}, 1);
      return false;
    }
    matrix = number;
    state = 1;
    return true;
  }

  void store() {
    const bool usable = matrix >= 1 && matrix <= HIGHER_ORDER_SLOTS;
    if (state > 0 && state < 8 && s.complete < 3) {
      // The part under way was cut off, by the end of the listing or by a fault.
      if (s.complete == 0) {
        show_message(p, 2202, {}, 1);
      } else if (state == 4 || state == 6) {
        show_message(p, 2201, {std::int32_t{state == 4 ? 2 : 3}}, 1);
      }
    }
    if (!usable || s.complete == 0) return;
    HigherOrder& h = p.HIGHER_ORDER;
    h.FIRST_ORDER[static_cast<std::size_t>(matrix)] = s.first;
    if (s.complete >= 2)
      for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= SECOND_ORDER_PAIRS; ++j) h.T(matrix, i, j) = s.second[static_cast<std::size_t>((i - 1) * SECOND_ORDER_PAIRS + j - 1)];
    if (s.complete >= 3)
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= THIRD_ORDER_TRIPLES; ++j) h.U(matrix, i, j) = s.third[static_cast<std::size_t>((i - 1) * THIRD_ORDER_TRIPLES + j - 1)];
    h.SLOT_ORDER[static_cast<std::size_t>(matrix)] = s.complete;
    if (!s.has_length) return;
    ElementTable& t = p.ELEMENT_TABLE;
    const int last = std::min(p.CALC_CONTROL.END_ELEMENT, t.count);
    for (int i = 2; i <= last; ++i)
      if (t.type(i) == 32 && t.subtype(i) == matrix && t.param(i, 5) == 0.0) t.param(i, 4) = s.length;
  }
};

}  // namespace

int TRANSPORT_IMPORT(Program& p, int unit) {
  Reader r{p};
  std::string record;
  bool going = true;
  while (going && p.units.read_record(unit, record) == 0) {
    ++r.line_number;
    record.resize(128, ' ');
    if (!p.earlier_build()) TABU(p, record);
    const bool had_title = r.state > 0;
    going = r.line(record);
    if (!going && !had_title) return TITLE_NUMBER_MISSING;
  }
  r.store();
  return 0;
}

}  // namespace tarvo
