// QFIT: variables by VSTD, constraints by FSTD, the fit by RECH, the user's definition kept with
// FITN_SAVE and put back with FITN_RESTORE on every way out.
#include "ring/quadrupole_fit.h"

#include <algorithm>
#include <cstdlib>

#include "interp/small_utilities.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "model/engine_messages.h"
#include "ring/fit_iteration.h"
#include "ring/fit_quantities.h"
#include "optics/fit_sets.h"
#include "ring/fit_table.h"
#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The element found and every earlier element with its label form one family: the parts of a
// split magnet are varied together.
void make_family(Program& p, int found) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int code = t.coupling(found) + 10;
  t.coupling(found) = code;
  int guard = 0;
  for (int e = LAB_TWIN(p, -found); e != 0 && guard <= MAX_ELEMENTS; e = LAB_TWIN(p, -e), ++guard) t.coupling(e) = code;
  VARUS(p);
}

// Modes 2 and 3: one steerer (multipole of type S, subtype 1) or the nearest dipole of type D
// with a bend, whichever lies nearer to the end. Returns false when there is neither.
bool one_steerer(Program& p, int S, int D, int search) {
  int& found = p.FIT_STATE.qfit_found;
  int& found2 = p.FIT_STATE.qfit_found2;
  VSTD(p, 1, 1, S, 1, search, found);
  VSTD(p, 10000, 0, S, 0, search, found2);
  const int steer = found;
  VSTD(p, 1, 1, D, 1, search, found);
  VSTD(p, 1000, 0, D, 1, search, found2);
  // The later build says so when no dipole was found; the steerer (if any) is taken then.
  if (found == 0 && !p.earlier_build())
    trace_list(p, {std::string_view("ERROR: rech::QFIT(): das ist Mist hier j="), found,
                   std::string_view(" im QW-Tarvo passiert das nicht")});
  if (found == 0 && steer == 0) {
    engine_message(p, EngineText::QuickFitNoVariable);
    return false;
  }
  if (found < steer) {
    VARUS(p);
    VSTD(p, 1, 1, S, 1, search, found);
    VSTD(p, 1000, 0, S, 0, search, found2);
  }
  if (found > 0) make_family(p, found);
  return true;
}

// Modes 4 and 5: the two nearest dipoles with a bend, or the nearest steerer alone when the
// second-nearest steerer lies nearer to the end than the second dipole.
void two_steerers(Program& p, int S, int D, int search) {
  int& found = p.FIT_STATE.qfit_found;
  int& found2 = p.FIT_STATE.qfit_found2;
  VSTD(p, 2, 2, S, 1, search, found);
  VSTD(p, 10000, 0, S, 0, search, found2);
  const int steer = found;
  VSTD(p, 2, 2, D, 1, search, found);
  VSTD(p, 1000, 0, D, 1, search, found2);
  if (found < steer) {
    VSTD(p, 1, 1, S, 1, search, found);
    VSTD(p, 1000, 0, S, 0, search, found2);
  }
}

// A target NO_VALUE takes the current value of the row its constraint went to.
void current_target(Program& p, int r, double target) {
  if (target != NO_VALUE) return;
  const FitRow& row = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(r)];
  p.FIT_CONSTRAINTS.TARGET[static_cast<std::size_t>(r)] = AUSG(p, row.CODE_I, row.CODE_J);
}

}  // namespace

void QFIT(Program& p, int mode, int search, int end, int code, double target1, int index, double target2, int& status) {
  status = 0;
  if (target1 == NO_VALUE && target2 == NO_VALUE) return;
  if (std::abs(end) < 2) return;
  if (mode < 1 || mode > 5) {
    engine_message(p, EngineText::QuickFitMode, {}, mode);
    status = FIT_BAD_CODES;
    return;
  }
  const bool keep = end > 0;
  if (keep) {
    FITN_SAVE(p);
    int found = 0;
    VSTD(p, 10000, 0, 3, 0, 0, found);
    VARUS(p);
  }
  CalcControl& c = p.CALC_CONTROL;
  c.END_ELEMENT = std::min(p.ELEMENT_TABLE.count, std::abs(end));
  int& found = p.FIT_STATE.qfit_found;
  bool variables = true;
  if (mode == 1) {
    if (search >= 0) {
      VSTD(p, 2, 2, 3, 0, search, found);
      VSTD(p, 10000, 0, 3, 0, search, found);  // releases the rest; found becomes 0
    }
    FSTD(p, code, target1, 10.0);
    FSTD(p, index, target2, 10.0);
  } else if (mode <= 3) {
    const int plane = mode - 1;
    if (search >= 0) variables = one_steerer(p, 20 + plane, 4 + plane, search);
    FSTD(p, code, static_cast<double>(index), target1);
  } else {
    const int plane = mode - 3;
    if (search >= 0) two_steerers(p, 20 + plane, 4 + plane, search);
    FSTD(p, code, static_cast<double>(index + 1), target2);
    FSTD(p, code, static_cast<double>(index), target1);
  }
  if (search == 0) VARUS(p);
  if (variables) {
    MATRIX(p);
    if (mode == 1) {
      current_target(p, 1, target2);
      current_target(p, 2, target1);
    } else {
      current_target(p, 1, target1);
      if (mode >= 4) current_target(p, 2, target2);
    }
    int steps = 0;
    RECH(p, steps, status);
    if (status == FIT_CONVERGED) status = -found;
  } else {
    status = FIT_NO_ROWS;
  }
  if (keep) {
    FITN_RESTORE(p);
    VARUS(p);
  }
}

}  // namespace tarvo
