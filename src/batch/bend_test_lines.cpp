// Tool 14. The user's line is replaced (the tool says so before it prints); line B stays in the
// element table afterwards.
#include "batch/bend_test_lines.h"

#include <cmath>
#include <string>
#include <vector>

#include "interp/language.h"
#include "interp/output_path.h"
#include "model/element_definition.h"
#include "optics/matrix_engine.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// One element handed to DEFELE: its label, type and subtype, and parameters 4 to 7. The eleventh
// argument is always 0.
struct TestElement {
  const char* label;
  int type, subtype;
  float p4, p5, p6, p7;
};

// D carries 40 in parameter 4. In line B the same place is taken by D1 and D2 with 20 each around
// S, so the two halves add up to the one-piece value.
constexpr TestElement LINE_A[] = {
    {"", 2, 3, 1000, 0, 30, 30},  {"", 7, 3, 20, 1000, 30, 30}, {"D", 5, 1, 40, 1000, 30, 30},
    {"", 7, 3, 20, 1000, 30, 30}, {"", 2, 3, 1000, 0, 30, 30},
};
constexpr TestElement LINE_B[] = {
    {"", 2, 3, 0, 0, 30, 30},     {"", 2, 3, 1000, 0, 30, 30},   {"", 7, 4, 20, 1000, 30, 30},
    {"D1", 5, 1, 20, 1000, 30, 30}, {"S", 33, 1, 0, 0, 0, 0},    {"D2", 5, 1, 20, 1000, 30, 30},
    {"", 7, 4, 20, 1000, 30, 30}, {"", 2, 3, 1000, 0, 30, 30},
};

constexpr int TEXT_REFERENCE_PATH = 276;
constexpr int TEXT_LINE_REPLACED = 2609;

template <std::size_t N>
void run_line(Program& p, const TestElement (&line)[N]) {
  // Setting the count back to 1 makes DEFELE fill the table from its start. Each line therefore
  // replaces the one before, and after the second call line B's eight elements remain.
  p.ELEMENT_TABLE.count = 1;
  for (const TestElement& e : line) DEFELE(p, 0, e.label, 0, e.type, e.subtype, e.p4, e.p5, e.p6, e.p7, 0.0f);
  MATRIX(p);
  const Matrix6& s = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const double s55 = s(5, 5);
  // Written as !(x < 1e6) so that a NaN also counts as large. A large value, or one at or below
  // −1e6, is printed in exponent form rather than in F10.3.
  const bool large = !(std::abs(s55) < 1e6);
  const std::string z = large ? fio::format_record(p.earlier_build() ? "(1PE10.4)" : "(1PE16.8)", {s55})
                              : fio::format_record("(F10.3)", {s55});
  // The element count printed in brackets: 5 for line A and 8 for line B.
  const int last = static_cast<int>(N);
  show_formatted(p, "(A,I4,A,F10.3,F10.7,3X,F10.3,F10.7,3X,A,F10.7)",
                 {std::string_view(" ("), last, std::string_view(") "), s(1, 1), s(1, 2), s(3, 3), s(3, 4),
                  std::string_view(z), s(6, 6)},
                 0);
  // Only the first four trajectory values are printed unless the calculation runs in six
  // dimensions.
  const int n = p.CALC_CONTROL.CALC_DIMENSION == 6 ? 6 : 4;
  std::vector<fio::OutItem> items;
  for (int k = 0; k < n; ++k) items.emplace_back(p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(k)]);
  show_formatted(p, message_text(p, TEXT_REFERENCE_PATH), items, 0);
}

}  // namespace

void split_bend_lines(Program& p) {
  show_message(p, TEXT_LINE_REPLACED, {}, 0);
  run_line(p, LINE_A);
  run_line(p, LINE_B);
}

}  // namespace tarvo
