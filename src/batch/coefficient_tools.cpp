// Tool 18. The coefficients come from TIJK and UIJKL, which give 0 for indices outside their ranges;
// such a 0 is printed like any value. The earlier build has the sub-commands 1 to 3 only.
#include "batch/coefficient_tools.h"

#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "batch/test_tools.h"
#include "codes/dipole_exchange.h"
#include "exchange/cloud_file.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "ring/higher_order_coefficients.h"
#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {


// The sub-command number m holds the indices as decimal digits. From 1000 up it is read as four
// digits i, j, k and l, so m=1126 prints U1126 from UIJKL(p,1,1,2,6,0). Below 1000 it is read as
// three digits.
void coefficients(Program& p, int m) {
  if (m >= 1000) {
    const int i = m / 1000, j = m / 100 % 10, k = m / 10 % 10, l = m % 10;
    show_formatted(p, "(A,4I1,A,E12.6)", {std::string_view(" U"), i, j, k, l, std::string_view("="), UIJKL(p, i, j, k, l, 0)},
                   1);
    return;
  }
  // For example, m=126 gives i=1, j=2 and k=6.
  const int i = m / 100, j = m / 10 % 10, k = m % 10;
  // Both j and k non-zero: one T coefficient is printed. If either is 0 (m=100, say), the whole
  // triangle of row i is listed below.
  if (j != 0 && k != 0) {
    show_formatted(p, "(A,3I1,A,E12.6)", {std::string_view(" T"), i, j, k, std::string_view("="), TIJK(p, i, j, k)}, 1);
    return;
  }
  // Record kk holds the kk coefficients T(i,jj,kk) with jj ≤ kk. The format repeats its group six
  // times, which is exactly enough for the longest record, kk=6.
  for (int kk = 1; kk <= 6; ++kk) {
    std::vector<fio::OutItem> items;
    for (int jj = 1; jj <= kk; ++jj) {
      items.insert(items.end(), {i, jj, kk, std::string_view(":"), TIJK(p, i, jj, kk)});
    }
    // Each group prints i as I2, then jj and kk as I1, then a colon and the value.
    show_formatted(p, "(6(I2,2I1,A,E12.6))", std::span<const fio::OutItem>(items), 1);
  }
}

// The square root of the sum of the squares of the terms.
double root_sum(const std::vector<double>& terms) {
  double s = 0.0;
  for (const double t : terms) s += t * t;
  return std::sqrt(s);
}

void aberrations(Program& p, const ToolArgs& x) {
  // V[0] stays unused so that V[k] matches coordinate k. The start ray's six values come from
  // arguments 2 to 7, and a missing one counts as 0.
  std::array<double, 7> V{};  // V[1..6]
  for (int k = 1; k <= 6; ++k) V[static_cast<std::size_t>(k)] = x.value(k + 1).value_or(0.0);
  const auto v = [&](int k) { return V[static_cast<std::size_t>(k)]; };
  // MATRIX runs first so that CUMULATIVE_MATRIX and the coefficients describe the current line.
  MATRIX(p);
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  // The first-order terms of coordinate 1 are combined as a root of squares, not as a sum. For
  // example, R11·v1=3 and R12·v2=4 give a1=5.
  const double a1 = std::sqrt(std::pow(R(1, 1) * v(1), 2) + std::pow(R(1, 2) * v(2), 2));
  // These are the (j,k) pairs with j ≤ k for coordinate 1. Neither this table nor THIRD lists
  // coordinate 5, so v(5) enters no term.
  constexpr int SECOND[8][2] = {{1, 1}, {1, 2}, {1, 6}, {2, 2}, {6, 6}, {3, 3}, {3, 4}, {4, 4}};
  std::vector<double> t2;
  for (const auto& jk : SECOND) t2.push_back(TIJK(p, 1, jk[0], jk[1]) * v(jk[0]) * v(jk[1]));
  constexpr int THIRD[18][3] = {{1, 1, 1}, {1, 1, 2}, {1, 1, 6}, {1, 2, 6}, {1, 3, 3}, {1, 3, 4},
                                {1, 4, 4}, {1, 6, 6}, {2, 2, 2}, {2, 2, 6}, {2, 3, 3}, {2, 3, 4},
                                {2, 4, 4}, {2, 6, 6}, {3, 3, 6}, {3, 4, 6}, {4, 4, 6}, {6, 6, 6}};
  std::vector<double> t3;
  for (const auto& jkl : THIRD)
    t3.push_back(UIJKL(p, 1, jkl[0], jkl[1], jkl[2], 0) * v(jkl[0]) * v(jkl[1]) * v(jkl[2]));
  // The three orders are printed on one line. Each higher order is the root_sum of its own terms.
  show_formatted(p, "(A,3E14.6)", {std::string_view(" Bildfehler 1. bis 3. Ordnung="), a1, root_sum(t2), root_sum(t3)}, 0);
}

}  // namespace

void cloud_and_coefficients(Program& p, const ToolArgs& x) {
  // Argument 1 chooses the sub-command; without it the tool does nothing. Argument 2 is its
  // parameter m, defaulting to 0.
  const std::optional<int> j = x.integer(1);
  if (!j) return;
  const int m = x.integer_or(2, 0);
  switch (*j) {
    case 1: WOLKENAUS(p, " ", 0, 0); break;
    case 2:
      WOLKENEIN(p, " ", 0, m);
      // Only the read marks the cloud stale; the write of case 1 leaves CALC_CONTROL alone.
      p.CALC_CONTROL.CLOUD_STALE = true;
      break;
    case 3:
      // The element number is checked against the table; TRANS_EL is not asked about others.
      if (m >= 0 && m + 1 <= p.ELEMENT_TABLE.count) TRANS_EL(p, m + 1);
      break;
    case 5:
      // In the earlier build, cases 5 and 6 do nothing, so only sub-commands 1 to 3 act there. Any
      // other number, 4 included, falls through to the default.
      if (!p.earlier_build()) coefficients(p, m);
      break;
    case 6:
      if (!p.earlier_build()) aberrations(p, x);
      break;
    default: break;
  }
}

}  // namespace tarvo
