// The listings of calculation results: the result at the end of the calculated system (AUSG, by
// calculation mode), the envelope element by element (AENV), the beam matrix (AELL), the transfer
// matrix with the reference trajectory (MATR), the fit's derivative matrix (MATF), and SOLI, which
// makes the fit targets the present values.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "interp/command_table.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "ring/cloud_transport.h"
#include "ring/fit_iteration.h"
#include "ring/fit_quantities.h"
#include "optics/fit_state.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/cloud_positions.h"
#include "ring/cloud_statistics.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

constexpr int TEXT_NOT_TRANSPORTED = 1141;  // the cloud was not transported: there is no end cloud
constexpr std::string_view RESULT_LINE_A = "(' (',I4,') ',2(F10.3,F10.7,3X),F10.3,F10.7)";
constexpr std::string_view RESULT_LINE_B = "(' (',I4,') ',2(F10.3,F10.7,3X),1P,E12.4,0P,F10.7)";
constexpr std::string_view MATRIX_LINE = "(11X,6(1X,E12.4))";
constexpr std::string_view MATRIX_RECORD = "(11X,6(1X,E16.8))";
constexpr std::string_view ORBIT_RECORD = "(' SOLLBAHN: ',6(1X,E16.8))";
constexpr std::string_view CLOUD_HEADING =
    " Wolke (aus)    x[mm]         x'[mrad]        y[mm]         y'[mrad]        z[mm]         dp/p[%]";

int dimension(const Program& p) { return p.CALC_CONTROL.CALC_DIMENSION == 4 ? 4 : 6; }
int end_number(const Program& p) { return p.CALC_CONTROL.END_ELEMENT - 1; }

// The timing record of the result listing: the reference particle's start and present time in µs.
void timing_record(Program& p, std::string_view text) {
  const BeamState& b = p.BEAM_STATE;
  const fio::OutItem items[] = {text, b.start_time, b.flight_time, std::string_view(" mms")};
  protocol_unit_write(p, "(A,6P,2F10.2,0P,A)", items);
}

// The ellipse line: x², x·x', y², y·y' and, in six dimensions, z² and (dp/p)²; line B when z² is
// too large for its fixed-point field.
void ellipse_result(Program& p) {
  const Matrix6& W = p.TRANSFER_MATRICES.CURRENT_BEAM;
  std::vector<fio::OutItem> items{end_number(p), W(1, 1), W(1, 2), W(3, 3), W(3, 4)};
  bool line_b = false;
  if (dimension(p) == 6) {
    items.emplace_back(W(5, 5));
    items.emplace_back(W(6, 6));
    line_b = !(W(5, 5) < 1.0e6);
  }
  show_items(p, line_b ? RESULT_LINE_B : RESULT_LINE_A, items, 1);
}

void particle_result(Program& p) {
  const Matrix6& W = p.TRANSFER_MATRICES.CURRENT_BEAM;
  std::vector<fio::OutItem> items{end_number(p)};
  for (int i = 1; i <= dimension(p); ++i) items.emplace_back(W(i, 1));
  show_items(p, RESULT_LINE_A, items, 1);
}

int turn_of(const Program& p, double t) {
  const double L = p.BEAM_STATE.LINE_LENGTH;
  if (!(L > 0.0)) return 0;
  return round_to_int(std::fabs(p.BEAM_STATE.velocity) * 10.0 * SPEED_OF_LIGHT * t / L).value_or(0);
}

void cloud_result(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  if (c.CLOUD_STALE) MATRIX_W(p, c.CLOUD_CHOICE);
  const CloudStore& store = p.CLOUD_STORE;
  const CloudCounts& counts = p.CLOUD_COUNTS;
  // A transport that stopped leaves the start cloud in the place of the end cloud: nothing to list.
  if (counts.not_transported) {
    show_message(p, TEXT_NOT_TRANSPORTED, {}, 1);
    return;
  }
  const int n = store.count;
  std::vector<fio::OutItem> items{end_number(p), n, counts.start_time, turn_of(p, counts.start_time), counts.end_time,
                                  turn_of(p, counts.end_time)};
  // Extremes kept as offsets from the transported record 0 are listed as positions.
  std::array<double, 6> x0{};
  if (cloud_offsets(p) && cloud_present(store, 2)) x0 = store.at(2, 0).x;
  for (std::size_t k = 0; k < 6; ++k) items.emplace_back(counts.MIN[k] + x0[k]);
  for (std::size_t k = 0; k < 6; ++k) items.emplace_back(counts.MAX[k] + x0[k]);
  show_items(p, message_text(p, 309), items, 0);

  int lost = 0;
  if (store.holds_cloud())
    for (int i = 1; i <= n; ++i)
      if (store.at(2, i).status != 0) ++lost;
  show_formatted(p, "(' ... davon',I7,' stabil ,',I7,' instabil')", {n - lost, lost}, 0);
  protocol_formatted(p, "(' (',I5,')',I7,' Teilchen, davon',I7,' stabil und',I7,' instabil')",
                     {end_number(p), n, n - lost, lost});

  SCHWERSTAB(p, 2, 1);
  std::vector<fio::OutItem> table{CLOUD_HEADING};
  for (int r : {n + 1, n + 2}) {
    for (int k = 1; k <= 6; ++k) {
      const double v = store.holds_cloud() ? store.at(2, r).x[static_cast<std::size_t>(k - 1)] : 0.0;
      table.emplace_back(k == 2 || k == 4 ? v * 1000.0 : k == 6 ? v * 100.0 : v);
    }
  }
  show_items(p, "(A/'    xs= ',6F15.7/' sigma= ',6F15.7)", table, 1);
}

// The closing steps of the result listing (also of AELL): the end-orbit test, message 276 with the
// end orbit when it is not zero, the closing timing record.
int close_result_listing(Program& p) {
  const auto& X = p.BEAM_STATE.running_trajectory;
  const int d = dimension(p);
  bool off_axis = false;
  for (int k = 0; k < d; ++k) off_axis = off_axis || (X[static_cast<std::size_t>(k)] != 0.0 && !std::isnan(X[static_cast<std::size_t>(k)]));
  p.RUN_FLAGS.emittance_switch = off_axis;
  if (off_axis) {
    std::vector<fio::OutItem> items;
    for (int k = 0; k < d; ++k) items.emplace_back(X[static_cast<std::size_t>(k)]);
    show_items(p, message_text(p, 276), items, 1);
  }
  timing_record(p, " /ausg - Startzeit, Endzeit=");
  return END_COMMAND(p);
}

// The orbit line of MATR (message 113) and its long form in the protocol file.
void orbit_lines(Program& p, const std::array<double, 6>& orbit, int n) {
  std::vector<fio::OutItem> items;
  for (int k = 0; k < n; ++k) items.emplace_back(orbit[static_cast<std::size_t>(k)]);
  show_items(p, message_text(p, 113), items, 0);
  protocol_unit_write(p, ORBIT_RECORD, items);
}

}  // namespace

int AUSG(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  timing_record(p, "  ausg - Startzeit, Endzeit=");
  switch (c.CALCULATION_MODE) {
    case 0:
      if (c.RESULTS_STALE || c.MATRICES_STALE) MATRIX(p);
      ellipse_result(p);
      break;
    case 1:
      if (c.RESULTS_STALE || c.MATRICES_STALE) MATRIX(p);
      particle_result(p);
      break;
    default:
      cloud_result(p);
      break;
  }
  return close_result_listing(p);
}

int AENV(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  if (c.CALCULATION_MODE == 2) {
    const std::string keyword(used_part(current_command_record(p).CMD_KEYWORDS[8].view()));
    show_message(p, 308, {std::string_view(keyword)}, 0);
    return END_COMMAND(p);
  }
  const ArgRecord& a = p.ARG_RECORD;
  c.LISTING_FIRST = whole(a.ARG_VALUE[1] + 1.0);
  c.LISTING_LAST = whole(a.ARG_VALUE[2] + 1.0);
  if (c.LISTING_FIRST <= 2) c.LISTING_FIRST = 1;
  c.LISTING_LAST = std::min(c.LISTING_LAST, p.ELEMENT_TABLE.count);
  if (c.LISTING_FIRST > c.LISTING_LAST) return END_COMMAND(p);
  const int kept_end = c.END_ELEMENT;
  c.END_ELEMENT = c.LISTING_LAST;
  c.REQUEST_MODE = 2;
  MATRIX(p);
  c.REQUEST_MODE = 0;
  c.END_ELEMENT = kept_end;
  return END_MARK_STALE(p);
}

int AELL(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  if (c.RESULTS_STALE) MATRIX(p);
  if (c.CALCULATION_MODE == 1) return AUSG(p);
  const Matrix6& W = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const int d = dimension(p);
  for (int i = 1; i <= d; ++i) {
    std::vector<fio::OutItem> items;
    for (int j = 1; j <= d; ++j) items.emplace_back(W(i, j));
    show_items(p, MATRIX_LINE, items, 1);
  }
  return close_result_listing(p);
}

int MATR(Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  if (c.MATRICES_STALE) MATRIX(p);
  const int d = dimension(p);
  const int n = c.SEPARATE_PARTICLE ? 6 : d;
  orbit_lines(p, p.BEAM_STATE.start_trajectory, n);
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  for (int i = 1; i <= d; ++i) {
    std::vector<fio::OutItem> items;
    for (int j = 1; j <= d; ++j) items.emplace_back(R(i, j));
    show_items(p, MATRIX_LINE, items, 0);
    protocol_unit_write(p, MATRIX_RECORD, items);
  }
  orbit_lines(p, p.BEAM_STATE.running_trajectory, n);
  return END_COMMAND(p);
}

int MATF(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  const int m = c.FIT_ROW_COUNT;
  if (m <= 0) {
    show_message(p, 75, {}, 0);
    return END_COMMAND(p);
  }
  c.RESULTS_STALE = c.RESULTS_STALE || !c.FIT_RESULT;
  // A derivative matrix that could not be formed (FUMA said why) is not taken as valid.
  c.FIT_RESULT = FUMA(p);
  for (int i = 1; i <= m; ++i) {
    std::vector<fio::OutItem> items;
    for (int j = 1; j <= m; ++j) items.emplace_back(fit_matrix(p, FitMatrix::Derivatives, i, j));
    show_items(p, MATRIX_LINE, items, 0);
  }
  return END_COMMAND(p);
}

int SOLI(Program& p) {
  if (p.CALC_CONTROL.RESULTS_STALE) MATRIX(p);
  tarvo::AUSG(p, 0, 1);
  FitConstraints& f = p.FIT_CONSTRAINTS;
  for (int r = 1; r <= FIT_ROWS; ++r) f.TARGET[r] = tarvo::AUSG(p, f.row[r].CODE_I, f.row[r].CODE_J);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
