// KAKZ over the acceptance fields of PLOT_RANGE_SET (see acceptance_setting.h).
#include "diagnostics/acceptance_setting.h"

#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "model/constants.h"
#include "model/floor_plan.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Writes the six acceptance values, in the format of the given message text, to the protocol and
// also to the screen when the input listing switch is on.
void echo(Program& p, int text) {
  const auto& A = p.PLOT_RANGE_SET.ACCEPTANCE_VALUES;
  const std::string_view format = message_text(p, text);
  protocol_formatted(p, format, {A[0], A[1], A[2], A[3], A[4], A[5]});
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) show_formatted(p, format, {A[0], A[1], A[2], A[3], A[4], A[5]}, 0);
}

// Value n (1-based) of the saved beam store: its 7 × 6 beam matrix column by column, then the emittances.
double saved(const Program& p, int n) {
  const std::vector<double>& v = p.SAVED_BEAM.values;
  // For n at least 1, an index past the end of the store reads as 0.0, so an empty store gives a
  // zero ellipse and leaves both planes undefined.
  return static_cast<std::size_t>(n) <= v.size() ? v[static_cast<std::size_t>(n - 1)] : 0.0;
}

}  // namespace

void KAKZ(Program& p, const std::array<double, 6>& values) {
  PlotRangeSet& r = p.PLOT_RANGE_SET;
  auto& A = r.ACCEPTANCE_VALUES;
  const double first = values[0];
  if (first == -1.0 || first == -2.0) {
    std::array<double, 6> place{};
    // LOCUS mode 1 gives the centre and mode 2 the exit; the last three coordinates are divided by
    // degree_factor before they are stored.
    LOCUS(p, p.CALC_CONTROL.END_ELEMENT, first == -1.0 ? 1 : 2, place);
    for (int k = 0; k < 6; ++k) {
      p.RESULT_BUFFER.values[static_cast<std::size_t>(k)] = place[static_cast<std::size_t>(k)];
      A[static_cast<std::size_t>(k)] = k < 3 ? place[static_cast<std::size_t>(k)] : place[static_cast<std::size_t>(k)] / p.BEAM_STATE.degree_factor;
    }
    r.ACCEPTANCE_PRESENT = false;
    r.ACCEPTANCE_DEFINED = {false, false};
    r.TARGET_POINT_DEFINED = true;
    echo(p, 93);
    return;
  }
  if (first == -3.0) {
    // With 7 rows per column, indices 1 and 2 are σ11 and σ21, 17 and 18 are σ33 and σ43, and 43
    // and 44 are the two emittances.
    A = {saved(p, 1), saved(p, 2), saved(p, 43), saved(p, 17), saved(p, 18), saved(p, 44)};
  } else {
    for (std::size_t k = 0; k < 6; ++k)
      if (values[k] != NO_VALUE) A[k] = values[k];
  }
  echo(p, 94);
  // A plane counts as defined only when its first and third values are both nonzero.
  r.ACCEPTANCE_DEFINED = {A[0] != 0.0 && A[2] != 0.0, A[3] != 0.0 && A[5] != 0.0};
  r.ACCEPTANCE_PRESENT = r.ACCEPTANCE_DEFINED[0] || r.ACCEPTANCE_DEFINED[1];
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0] = !r.ACCEPTANCE_DEFINED[0];
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1] = !r.ACCEPTANCE_DEFINED[1];
  r.TARGET_POINT_DEFINED = false;
}

}  // namespace tarvo
