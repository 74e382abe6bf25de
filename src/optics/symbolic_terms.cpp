// ARMAT and ARMATT: the matrix terms of diagram kind 8 and their title.
#include "optics/symbolic_terms.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "program/program.h"

namespace tarvo {

namespace {

std::string_view term_label(int k) {
  switch (k) {
    case 1: return "2 * R11 * R12**2 * R16";
    case 2: return " r(1,2)";
    case 3: return " r(3,4)";
    default: return "+++ undefiniert +++";
  }
}

}  // namespace

double ARMAT(const Program& p, int k) {
  const int j = k == 0 ? p.CALC_CONTROL.TERM_SELECTOR : k;
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  switch (j) {
    case 1: return 2.0 * R(1, 1) * R(1, 2) * R(1, 2) * R(1, 6);
    case 2: return R(1, 2);
    case 3: return R(3, 4);
    default: return 0.0;
  }
}

void ARMATT(Program& p) {
  std::string& text = p.MESSAGE_TABLE.text[46];
  std::string label(term_label(p.CALC_CONTROL.TERM_SELECTOR));
  label.resize(32, ' ');
  // The eight titles fill characters 1..256, the end mark "~" follows them.
  const std::size_t end = std::min(text.find('~'), text.size());
  if (end < 256) text.insert(end, 256 - end, ' ');
  text.replace(224, 32, label);
}

}  // namespace tarvo
