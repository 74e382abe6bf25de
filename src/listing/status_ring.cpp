// Sections 6 to 9 of the status printout: the ring summary with the eigenvalues of the one-turn
// matrix, the closed orbit, the working line in the tune diagram and the tune scan. Their values
// are what the ring computations left in RESULT_BUFFER; the ring summary spreads the eigenvalue
// pairs into (real, imaginary, modulus) in a copy of its own and leaves the buffer as it is.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interp/language.h"
#include "listing/status_sections.h"
#include "program/program.h"
#include "ring/ring_parameters.h"

namespace tarvo {

namespace {

enum RingText : int {
  TEXT_RING_SUMMARY = 228,
  TEXT_NORMAL_PERIOD = 229,
  TEXT_ERROR_BUDGET = 230,
  TEXT_COMPRESSED = 231,
  TEXT_CLOSED_ORBIT = 232,
  TEXT_WORKING_LINE = 233,
  TEXT_TUNE_SCAN = 234,
};

constexpr int ERROR_BUDGET_VALUES = 12;

int result_count(const Program& p) { return std::clamp(p.CALC_CONTROL.RESULT_COUNT, 0, RESULT_BUFFER_DOUBLES); }

// RESULT_BUFFER value k (1..110095); 0 outside the buffer.
double result(const Program& p, int k) {
  return k >= 1 && k <= RESULT_BUFFER_DOUBLES ? p.RESULT_BUFFER.values[static_cast<std::size_t>(k - 1)] : 0.0;
}

void write_values(Program& p, int unit, int text, const std::vector<double>& values) {
  std::vector<fio::OutItem> items(values.begin(), values.end());
  p.units.write(unit, message_text(p, text), items);
}

std::vector<double> results(const Program& p, int first, int last) {
  std::vector<double> v;
  for (int k = first; k <= last; ++k) v.push_back(result(p, k));
  return v;
}

}  // namespace

void ring_summary_section(Program& p, int unit) {
  const int incoming = result_count(p);
  // The eigen-analysis leaves its four eigenvalues as (real, imaginary) pairs at positions
  // incoming − 6 .. incoming + 1; each becomes a triple with its modulus.
  int c = incoming;
  std::vector<double> values;
  if (incoming >= 7 && incoming + 1 <= RESULT_BUFFER_DOUBLES) {
    values = results(p, 1, incoming - 7);
    for (int pair = 0; pair < 4; ++pair) {
      const double re = result(p, incoming - 6 + 2 * pair);
      const double im = result(p, incoming - 5 + 2 * pair);
      values.insert(values.end(), {re, im, std::sqrt(re * re + im * im)});
    }
    c = incoming + 5;
  } else {
    values = results(p, 1, incoming);
  }
  // The chromaticities (the 21st and 22nd value) go in as text: a value of −100 or below widens
  // its field instead of turning into asterisks, and one that does not exist shows as such.
  std::vector<fio::OutItem> items(values.begin(), values.end());
  const std::string na = not_available_mark(p);
  std::string xi[2];
  for (std::size_t k = 20; k < 22 && k < values.size(); ++k) {
    xi[k - 20] = widened(values[k], 8, 4, na);
    items[k] = std::string_view(xi[k - 20]);
  }
  p.units.write(unit, message_text(p, TEXT_RING_SUMMARY), items);

  const CalcControl& cc = p.CALC_CONTROL;
  if (cc.COMPRESSION_STATE != 0 && cc.COMPRESSION_STATE != 3) {
    p.units.write(unit, message_text(p, TEXT_COMPRESSED), {static_cast<std::int32_t>(cc.PERIOD_COUNT)});
    return;
  }
  if (p.RUN_FLAGS.normal_period) {
    p.units.write(unit, message_text(p, TEXT_NORMAL_PERIOD),
                  {cc.PERIOD_FIRST - 1, cc.PERIOD_LAST - 1, static_cast<std::int32_t>(cc.SUPERPERIODS)});
  }
  // The error budget stands behind the expanded values: positions c + 1 .. c + 12.
  write_values(p, unit, TEXT_ERROR_BUDGET, results(p, c + 1, c + ERROR_BUDGET_VALUES));
}

void closed_orbit_section(Program& p, int unit) {
  const std::array<double, 6>& r = p.BEAM_STATE.start_trajectory;
  p.units.write(unit, message_text(p, TEXT_CLOSED_ORBIT), {r[5], r[0], r[1], r[2], r[3]});
}

void working_line_section(Program& p, int unit) {
  write_values(p, unit, TEXT_WORKING_LINE, results(p, 1, result_count(p)));
}

void tune_scan_section(Program& p, int unit) {
  write_values(p, unit, TEXT_TUNE_SCAN, results(p, 1, result_count(p)));
}

}  // namespace tarvo
