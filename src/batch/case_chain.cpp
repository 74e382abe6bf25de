// evaluate_case: the case chain of the batch run, step by step as the listing shows it.
#include "batch/case_chain.h"

#include <complex>
#include <span>
#include <string>
#include <string_view>

#include "batch/acceptance_step.h"
#include "batch/case_identifier.h"
#include "batch/phase_pages.h"
#include "batch/transport_notation.h"
#include "diagnostics/error_budget.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/small_utilities.h"
#include "listing/status_printout.h"
#include "model/preparation_pass.h"
#include "ring/fit_iteration.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"
#include "ring/eigen_analysis.h"
#include "ring/momentum_scan.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int TEXT_NO_PLOT = 50;
constexpr int TEXT_NO_PLOT_NOTE = 51;
constexpr int TEXT_NEW_PLOT = 52;
constexpr int TEXT_NEW_PLOT_NOTE = 53;
constexpr int TEXT_CONTINUED_PLOT = 54;
constexpr int TEXT_CONTINUED_NOTE = 55;
constexpr int TEXT_ACCEPTANCE_ELLIPSES = 56;
constexpr int RESULT_CAPACITY = RESULT_BUFFER_DOUBLES;

constexpr std::string_view CASE_HEADER =
    "('1',90X,'+------------------------------+'/10X,A48,33X,'| ',A28,' |'/"
    "91X,'+------------------------------+'/"
    "10X,'******************************************************************************************'/"
    "10X,'*',88X,'*'/10X,'*',4X,A72,12X,'*'/10X,'*',88X,'*'/10X,'*',4X,A72,12X,'*'/10X,'*',88X,'*'/"
    "10X,'******************************************************************************************')";

int listing_unit(const Program& p) { return p.UNIT_TABLE[UNIT_PROTOCOL]; }
int message_unit(const Program& p) { return p.UNIT_TABLE[UNIT_COMMAND_WINDOW]; }

// Positions are counted from 1, so result(p, 1) is values[0].
double& result(Program& p, int k) { return p.RESULT_BUFFER.values[static_cast<std::size_t>(k - 1)]; }

// RESULT_BUFFER from position k on.
std::span<double> results_from(Program& p, int k, int length) {
  // Runs for length doubles from position k. For example, k = 21 starts at values[20].
  return std::span<double>(p.RESULT_BUFFER.values).subspan(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(length));
}

void write_listing(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  p.units.write(listing_unit(p), format, items);
}

void case_header(Program& p) {
  const BatchState& b = p.BATCH_STATE;
  write_listing(p, CASE_HEADER,
                {p.PROGRAM_TITLE.text.view(), b.CASE_ID.view(), p.SYSTEM_TITLE.title.view().substr(0, 72),
                 p.SYSTEM_TITLE.RUN_COMMENT.view()});
}

// The listing line and the message line that say what becomes of the phase-space picture.
void plot_lines(Program& p) {
  const BatchState& b = p.BATCH_STATE;
  const std::string id(b.CASE_ID.view());
  // Digit 0 means no picture and 1 means a new picture. Any other digit continues the current
  // picture, and its note carries no identifier.
  if (b.plot_digit == 0) {
    p.units.write(listing_unit(p), message_text(p, TEXT_NO_PLOT), {});
    p.units.write(message_unit(p), message_text(p, TEXT_NO_PLOT_NOTE), {std::string_view(id)});
  } else if (b.plot_digit == 1) {
    p.units.write(listing_unit(p), message_text(p, TEXT_NEW_PLOT), {});
    p.units.write(message_unit(p), message_text(p, TEXT_NEW_PLOT_NOTE), {std::string_view(id)});
  } else {
    p.units.write(listing_unit(p), message_text(p, TEXT_CONTINUED_PLOT), {});
    p.units.write(message_unit(p), message_text(p, TEXT_CONTINUED_NOTE), {});
  }
}

void run_matrix(Program& p, int request_mode) {
  CalcControl& c = p.CALC_CONTROL;
  c.REQUEST_MODE = request_mode;
  c.START_ELEMENT = 1;
  MATRIX(p);
  // REQUEST_MODE is set back to 0 so that later MATRIX calls run in the plain mode.
  c.REQUEST_MODE = 0;
}

void new_identifier(Program& p) {
  BIGBOS(p, p.SYSTEM_TITLE.word(20), p.BATCH_STATE.CASE_ID);
}

void ring_evaluation(Program& p) {
  BatchState& b = p.BATCH_STATE;
  CalcControl& cc = p.CALC_CONTROL;
  const int unit = listing_unit(p);
  CLORB(p, b.status_word);
  cc.CALC_DIMENSION = 6;
  int offset = 0, stable_h = 0, stable_v = 0;
  const int rc = COSM(p, " ", results_from(p, 1, RESULT_CAPACITY), offset, stable_h, stable_v, RESULT_CAPACITY);
  // 0: the periodic solution exists in both planes (or the compressed line gives none to test).
  b.status_word = rc == 0 && ((stable_h == 1 && stable_v == 1) || cc.COMPRESSION_STATE == 2) ? 0 : 1;
  // COSM's count (12) and the scan's slot index are one word: the scan at n + 9 leaves it at the
  // slot of its last value (7 + 11·2 = 29), so that its first record's chromaticities (n + 7, n + 8)
  // go behind COSM's 20 slots (21, 22) and the eigenvalues after them (23..30).
  p.RING_STATE.scan.last_slot = offset;
  const double dp = p.BEAM_STATE.start_trajectory[5];
  QDIA(p, dp - 0.0005, 0.001, 2, results_from(p, offset + 9, RESULT_CAPACITY - (offset + 8)));
  const int n = p.RING_STATE.scan.last_slot;
  cc.RESULT_COUNT = n;
  result(p, n - 8) = result(p, n + 7);
  result(p, n - 7) = result(p, n + 8);
  MATRIX(p);
  ComplexVector4 lambda{};
  ComplexMatrix4 V{};
  Matrix6 sigma;
  MATAN(p.TRANSFER_MATRICES.CUMULATIVE_MATRIX, p.BEAM_STATE.horizontal_emittance, p.BEAM_STATE.vertical_emittance,
        lambda, V, sigma);
  // The eigenvalues are stored in pairs, real part then imaginary part. With n = 29, λ1 goes into
  // 23 and 24 and λ4 into 29 and 30.
  for (int k = 0; k < 4; ++k) {
    result(p, n - 6 + 2 * k) = lambda[static_cast<std::size_t>(k)].real();
    result(p, n - 5 + 2 * k) = lambda[static_cast<std::size_t>(k)].imag();
  }
  // A test routine in services replaces JUFEL when one is set. The tunes passed to it come from
  // result positions 5 and 11.
  std::array<double, 12> budget{};
  if (b.services.error_budget != nullptr) {
    b.services.error_budget(p, 0.0005, 0.2, 0.0005, 0.2, result(p, 5), result(p, 11), budget);
  } else {
    JUFEL(p, 0.0005, 0.2, 0.0005, 0.2, result(p, 5), result(p, 11), budget);
  }
  // The budget fills n+6 to n+17, which covers the scan's n+7 and n+8. This is why those two
  // values are copied down before this loop.
  for (int k = 0; k < 12; ++k) result(p, n + 6 + k) = budget[static_cast<std::size_t>(k)];
  PARADE(p, 6, unit);
  // Section 7 is printed only when COSM found the periodic solution in both planes, or the line is
  // compressed.
  if (b.status_word == 0) PARADE(p, 7, unit);
}

void tune_scan(Program& p, int e) {
  // The scan is symmetric about dp: for e = 3 it takes 13 points from dp − 0.003 to dp + 0.003 in
  // steps of 0.0005. The count 7 + 11·13 = 150 is set only when QDIA returns 0; otherwise the
  // earlier RESULT_COUNT stays.
  const int points = 4 * e + 1;
  const double dp = p.BEAM_STATE.start_trajectory[5];
  if (QDIA(p, dp - e * 0.001, 0.0005, points, results_from(p, 1, RESULT_CAPACITY)) == 0)
    p.CALC_CONTROL.RESULT_COUNT = 7 + 11 * points;
  PARADE(p, 8, listing_unit(p));
}

// Steps 1 to 12 of the evaluation chain.
void chain(Program& p) {
  BatchState& b = p.BATCH_STATE;
  CalcControl& cc = p.CALC_CONTROL;
  const int unit = listing_unit(p);
  // The dimension the case was recorded with; the ring evaluation runs in 6 and gives it back.
  const std::int16_t recorded_dimension = cc.CALC_DIMENSION;
  // A selector digit of 0 keeps the diagram kind the case was recorded with.
  if (b.selector_digit > 0) cc.DIAGRAM_KIND = static_cast<std::int16_t>(b.selector_digit);
  // Two passes are made from element 1: first with request mode 1, then the plain pass whose
  // results the following sections list.
  run_matrix(p, 1);
  run_matrix(p, 0);
  PARADE(p, 3, unit);
  // The TRANSPORT notation is written only in calculation mode 0, the ellipse mode.
  if (cc.CALCULATION_MODE == 0) TRAUM(p, unit, p.TRANSFER_MATRICES.START_BEAM, p.TRANSFER_MATRICES.CURRENT_BEAM);
  PARADE(p, 2, unit);
  PARADE(p, 4, unit);
  if (b.plot_digit != 0) {
    // Digit 1 starts a new picture, so the pages of cases still waiting are written first. Either
    // way, this case is then recorded by JORPLO and waits for its pages.
    if (b.plot_digit == 1 && b.PAGE_PENDING_FLAG) JORPLO_PAGES(p);
    b.PAGE_PENDING_FLAG = true;
    JORPLO(p);
  }
  if (b.evaluation_code == 1) ring_evaluation(p);
  cc.CALC_DIMENSION = recorded_dimension;
  if (cc.FIT_ROW_COUNT != 0) {
    FUMA(p);
    PARADE(p, 5, unit);
  }
  const PlotRangeSet& a = p.PLOT_RANGE_SET;
  if (a.ACCEPTANCE_PRESENT) {
    const auto& v = a.ACCEPTANCE_VALUES;
    write_listing(p, message_text(p, TEXT_ACCEPTANCE_ELLIPSES), {v[0], v[1], v[2], v[3], v[4], v[5]});
  }
  if (b.evaluation_code == 1) {
    // The acceptance step runs only for compression states 0 and 3. Code 2 returns early in
    // evaluate_case, so the tune scan here gets codes 3 to 99; code 5, for example, gives 21
    // points.
    if (cc.COMPRESSION_STATE == 0 || cc.COMPRESSION_STATE == 3) AKZEPT(p);
  } else if (b.evaluation_code != 0) {
    tune_scan(p, b.evaluation_code);
  }
}

}  // namespace

void evaluate_case(Program& p) {
  BatchState& b = p.BATCH_STATE;
  const int unit = listing_unit(p);
  p.RUN_FLAGS.single_particle = p.CALC_CONTROL.CALCULATION_MODE == 1;
  EKEL_START(p);
  VARUS(p);
  // The run-kind word goes into the last four characters first, because BIGBOS carries those
  // characters into the new identifier.
  assign_text(b.CASE_ID.data() + 24, 4, " JOR");
  // Code 2 is the matrices-only case: header, section 1 and a single pass with request mode 6. It
  // has no plot lines and no chain.
  if (b.evaluation_code == 2) {
    new_identifier(p);
    case_header(p);
    PARADE(p, 1, unit);
    run_matrix(p, 6);
    return;
  }
  // A continued picture (digit 2), or a picture tag beginning with "VD", keeps the current
  // identifier. Every other case is numbered anew.
  if (b.plot_digit != 2 && p.PLOT_SETTINGS.picture_tag.view().substr(0, 2) != "VD") new_identifier(p);
  case_header(p);
  PARADE(p, 1, unit);
  plot_lines(p);
  chain(p);
}

}  // namespace tarvo
