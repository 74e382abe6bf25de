// The commands of the least-squares fit: the constraint entry (KSOL, ISOL, FDWN), the standard
// constraints and variables (FSTD, VSTD, IVAR, FAKZ), the fit runs and their settings (RECH, ITER,
// GROB, FEIN, RSET, AVAR, FIT1, FIT2) and the quick quadrupole fit (QFIT). The fit engine of the
// optics does the work; the handlers check the numbers, write the protocol records and choose the
// ending.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "listing/fit_listing.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "ring/fit_iteration.h"
#include "optics/fit_listings.h"
#include "ring/fit_quantities.h"
#include "optics/fit_sets.h"
#include "optics/fit_state.h"
#include "ring/fit_table.h"
#include "optics/matrix_engine.h"
#include "ring/quadrupole_fit.h"
#include "model/undo_journal.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "store/system_record.h"

namespace tarvo::commands {

namespace {

constexpr int TEXT_NO_EMITTANCE = 1062;  // FAKZ: the beam matrix at the end has no emittance
constexpr int TEXT_WEIGHTS_ONLY = 2800;   // RECH: chi below the threshold only through weights below 1
constexpr int TEXT_TARGETS_NOT_REACHED = 2801;  // RECH: a fit that stopped without convergence
constexpr int TEXT_CONSTRAINT_DROPPED = 2802;   // FSTD: a constraint pushed out of the table

constexpr int HORIZONTAL_MONITOR = 29;
constexpr int VERTICAL_MONITOR = 30;

// Order in which FAKZ enters the coordinates of a target point.
constexpr int TARGET_POINT_ORDER[] = {6, 5, 3, 4, 2, 1};

// The target of a row from a beam-profile monitor at element number v (KSOL item 13): the wanted
// monitor plane and target kind follow from the row's codes. Returns false when refused.
bool target_from_monitor(Program& p, int n, double v) {
  FitConstraints& f = p.FIT_CONSTRAINTS;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = f.row[n].CODE_I;
  const int j = f.row[n].CODE_J;
  const bool squared = (i == 1 || i == 3) && j == i;
  const bool position = i == 101 && (j == 1 || j == 3);
  if (!squared && !position) return true;  // no target of a monitor for these codes: the row stays
  const int wanted = j == 1 ? HORIZONTAL_MONITOR : VERTICAL_MONITOR;
  const int other = wanted == HORIZONTAL_MONITOR ? VERTICAL_MONITOR : HORIZONTAL_MONITOR;
  int e = table_position(v);
  // An element number outside the line names no monitor.
  if (e < 1 || e > t.count) return false;
  if (t.type(e) == other) e = ELPART(p, e, -1, 2);
  if (t.type(e) != wanted) return false;
  f.TARGET[n] = squared ? t.param(e, 6) * t.param(e, 6) : t.param(e, 7);
  return true;
}

// Line 1: the row's codes, target and weight; line 2: the evaluator's value after its reset.
void show_row(Program& p, int n, double reset_value) {
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  show_formatted(p, "(1X,I3,',',I3,':',F13.5,' /',F10.3/9X,F13.5)",
                 {f.row[n].CODE_I, f.row[n].CODE_J, f.TARGET[n], f.WEIGHT[n], reset_value}, 0);
}

}  // namespace

int KSOL(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  const ArgRecord& a = p.ARG_RECORD;
  FitConstraints& f = p.FIT_CONSTRAINTS;
  if (c.RESULTS_STALE || c.MATRICES_STALE) MATRIX(p);
  const int n = whole(a.ARG_VALUE[1]);
  int k = whole(a.ARG_VALUE[2]);
  const bool from_monitor = k > 10;
  k %= 10;
  if (n < 1 || n > FIT_ROWS) {
    show_message(p, 290, {n}, 0);
    return END_ASK_AGAIN(p);
  }
  if (k > 4) {
    show_message(p, 291, {k}, 0);
    return END_ASK_AGAIN(p);
  }
  const double reset_value = tarvo::AUSG(p, 0, 1);
  const double v = a.ARG_VALUE[3];
  switch (k) {
    case 1:
      f.row[n].CODE_I = whole(v);
      break;
    case 2:
      f.row[n].CODE_J = whole(v);
      break;
    case 3:
      if (!from_monitor) {
        f.TARGET[n] = v;
      } else if (!target_from_monitor(p, n, v)) {
        show_message(p, 291, {3}, 0);
        return END_ASK_AGAIN(p);
      }
      break;
    case 4:
      f.WEIGHT[n] = v;
      break;
    default:
      f.TARGET[n] = tarvo::AUSG(p, f.row[n].CODE_I, f.row[n].CODE_J);
      break;
  }
  if (c.INPUT_LISTING_SWITCH) show_row(p, n, reset_value);
  c.FIT_RESULT = false;
  if (p.RUN_FLAGS.procedure_running) return END_COMMAND(p);
  return END_ASK_AGAIN(p);
}

int ISOL(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const int n = whole(a.ARG_VALUE[1]);
  if (n < 1 || n > FIT_ROWS) {
    show_message(p, 128, {n}, 0);
    return END_ASK_AGAIN(p);
  }
  double& target = p.FIT_CONSTRAINTS.TARGET[n];
  target += a.ARG_VALUE[2];
  protocol_formatted(p, "('+',16X,I6,F16.6,' (-->',F16.6,')')", {n, a.ARG_VALUE[2], target});
  return END_COMMAND(p);
}

int FDWN(Program& p) {
  FSTD_ROTATE(p);
  return END_COMMAND(p);
}

int RECH(Program& p) {
  int passes = 0;
  int status = 0;
  tarvo::RECH(p, passes, status);
  // A fit that stops short of its targets says so and lists each constraint against its value,
  // also where its weights alone brought chi below the threshold; then the question whether it is
  // to be taken back.
  const bool reached = status == FIT_CONVERGED && fit_targets_reached(p);
  if (status == FIT_CONVERGED && !reached) {
    show_message(p, TEXT_WEIGHTS_ONLY, {}, 0);
    ASOL(p, 0);
  } else {
    if (RECH_MESS(p, passes, status) == 1) return END_COMMAND(p);
    if (status != FIT_CONVERGED) {
      show_message(p, TEXT_TARGETS_NOT_REACHED, {}, 0);
      ASOL(p, 0);
    }
  }
  std::array<double, FIT_HISTORY> history{};
  const int count = RECH_HISTORY(p, history);
  if (protocol_open(p)) {
    std::vector<fio::OutItem> items(history.begin(), history.begin() + count);
    p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], message_text(p, 84), items);
  }
  if (reached) {
    tarvo::AVAR(p, 2);
    return END_COMMAND(p);
  }
  // The question whether the fit is to be taken back, with 0 (keep it) as the answer's default;
  // the words yes and no of the dialog language answer it too.
  ArgRecord& a = p.ARG_RECORD;
  a.ARG_VALUE[1] = 0.0;
  a.ARG_PRESET_COUNT = 1;
  a.YES_NO_COMMAND = a.command;
  return 104;
}

int ITER(Program& p) {
  std::array<double, FIT_HISTORY> history{};
  const int count = RECH_HISTORY(p, history);
  std::vector<fio::OutItem> items(history.begin(), history.begin() + count);
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, message_text(p, 79), items);
  ZEISIG(p, (count - 1) / 6 + 2, 0);
  return END_COMMAND(p);
}

int GROB(Program& p) {
  RECH_LIMIT(p, 0.1);
  return END_COMMAND(p);
}

int FEIN(Program& p) {
  RECH_LIMIT(p, 0.001);
  return END_COMMAND(p);
}

int RSET(Program& p) {
  FITN_UNDO(p);
  return END_COMMAND(p);
}

int AVAR(Program& p) {
  tarvo::AVAR(p, 1);
  return END_COMMAND(p);
}

namespace {

int choose_fit_set(Program& p, int set) {
  FITN(p, set);
  p.CALC_CONTROL.FIT_RESULT = false;
  return END_RECALC(p);
}

}  // namespace

int FIT1(Program& p) { return choose_fit_set(p, 1); }

int FIT2(Program& p) { return choose_fit_set(p, 2); }

int FSTD(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  // Each constraint entered pushes the rows down by one (a standard one by two); those pushed past
  // row 6 are lost, and each is named.
  const FitConstraints kept = p.FIT_CONSTRAINTS;
  int pushed = 0;
  const auto enter = [&](int code, double value1, double value2) {
    if (tarvo::FSTD(p, code, value1, value2) == 0) pushed += code >= 1 && code <= 10 ? 2 : 1;
  };
  const StatementItem second = statement_item(p, 2);
  if (second.kind == 'S') {
    // A stored system named in place of value 1: three constraints from its start marker (type
    // 16, subtype 4), given by element number or by label in place of value 2.
    a.ARG_TEXT[2] = second.text;
    const StatementItem third = statement_item(p, 3);
    const int position = third.kind == 'S' ? 0 : whole(a.ARG_VALUE[3] + 1.0);
    FixedText<16> label = third.kind == 'S' ? third.text : FixedText<16>();
    std::array<double, 7> record{};
    if (GETELE(p, a.ARG_TEXT[2].view(), position, label, record) <= 0 && whole(record[1]) == 16 &&
        whole(record[2]) == 4) {
      const int type = whole(a.ARG_VALUE[1]);
      enter(type, 4.0, record[5]);
      enter(type, 2.0, record[4]);
      enter(type, 1.0, record[3]);
    }
  } else {
    enter(whole(a.ARG_VALUE[1]), a.ARG_VALUE[2], a.ARG_VALUE[3]);
  }
  for (int r = std::max(FIT_ROWS - pushed + 1, 1); r <= FIT_ROWS; ++r) {
    const FitRow& lost = kept.row[static_cast<std::size_t>(r)];
    if (lost.CODE_I != 0 || lost.CODE_J != 0)
      show_message(p, TEXT_CONSTRAINT_DROPPED, {lost.CODE_I, lost.CODE_J, kept.TARGET[static_cast<std::size_t>(r)]}, 0);
  }
  protocol_formatted(p, "('+',16X,F5.0,',',F12.7,',',F12.7)", {a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3]});
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) ASOL(p, 0);
  return END_COMMAND(p);
}

int VSTD(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  const bool numbers_given = a.ARG_GIVEN_COUNT > 0;
  if (!numbers_given) {
    // No numbers: the rest of the quadrupoles up to the start of the line are no variables.
    a.ARG_VALUE[1] = 10000.0;
    a.ARG_VALUE[2] = 0.0;
  }
  const int quadrupoles = whole(a.ARG_VALUE[1]);
  const int variables = whole(a.ARG_VALUE[2]);
  int found = 0;
  const int reached_start = tarvo::VSTD(p, quadrupoles, variables, 3, 0, 0, found);
  protocol_formatted(p, "(16X,2I6)", {quadrupoles, variables});
  if (reached_start == 0) return END_ASK_AGAIN(p);
  if (numbers_given) show_message(p, 92, {}, 0);
  VARUS(p);
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

int IVAR(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const int rows = p.CALC_CONTROL.FIT_ROW_COUNT;
  if (rows <= 0) {
    show_message(p, 75, {}, 0);
    return END_COMMAND(p);
  }
  const int n = whole(a.ARG_VALUE[1]);
  if (n < 1 || n > rows) {
    show_message(p, 128, {n}, 0);
    return END_COMMAND(p);
  }
  protocol_formatted(p, "('+',16X,I6,F16.6)", {n, a.ARG_VALUE[2]});
  KORR(p, n, a.ARG_VALUE[2], 1);
  UNDO_CLOSE(p);
  return END_MARK_STALE(p);
}

int FAKZ(Program& p) {
  if (p.CALC_CONTROL.RESULTS_STALE) MATRIX(p);
  const PlotRangeSet& r = p.PLOT_RANGE_SET;
  const auto& A = r.ACCEPTANCE_VALUES;  // A[0..5] are the values 1..6
  if (r.ACCEPTANCE_DEFINED[0] && r.ACCEPTANCE_DEFINED[1]) {
    // The acceptance of each plane, scaled by the ratio of the beam's emittance to the acceptance's.
    const Matrix6& s = p.TRANSFER_MATRICES.CURRENT_BEAM;
    const double det_x = s(1, 1) * s(2, 2) - s(1, 2) * s(1, 2);
    const double det_y = s(3, 3) * s(4, 4) - s(3, 4) * s(3, 4);
    if (!(det_x >= 0.0 && det_y >= 0.0)) {
      show_message(p, TEXT_NO_EMITTANCE, {}, 0);
      return END_COMMAND(p);
    }
    const double ex = 1000.0 * std::sqrt(det_x);
    const double ey = 1000.0 * std::sqrt(det_y);
    p.ELEMENT_RECORD2[0].scale = ex;
    p.ELEMENT_RECORD2[0].third = ey;
    tarvo::FSTD(p, 1, A[1] / A[2] * ex, A[4] / A[5] * ey);
    tarvo::FSTD(p, 2, A[0] / A[2] * ex, A[3] / A[5] * ey);
    return END_COMMAND(p);
  }
  if (r.TARGET_POINT_DEFINED) {
    for (int j : TARGET_POINT_ORDER) {
      tarvo::FSTD(p, 104, j, A[static_cast<std::size_t>(j - 1)]);
      if (j > 3) p.FIT_CONSTRAINTS.WEIGHT[1] = 1000.0;
    }
    return END_COMMAND(p);
  }
  show_message(p, 121, {}, 0);
  return END_COMMAND(p);
}

int QFIT(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  // The fit wants the squares of the half-widths; a width not given keeps its plane's size.
  for (int k : {2, 3})
    if (a.ARG_VALUE[k] != NO_VALUE) a.ARG_VALUE[k] *= a.ARG_VALUE[k];
  const int element = whole(a.ARG_VALUE[1]);
  int status = 0;
  tarvo::QFIT(p, 1, 0, element + 1, 11, a.ARG_VALUE[2], 33, a.ARG_VALUE[3], status);
  protocol_formatted(p, "('+',16X,I6,2F16.6,'  -  IRET=',I3)", {element, a.ARG_VALUE[2], a.ARG_VALUE[3], status});
  if (status > 0) show_message(p, 102, {}, 0);
  return END_MARK_STALE(p);
}

}  // namespace tarvo::commands
