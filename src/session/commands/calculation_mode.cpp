// The commands that choose how the optics engine transports the beam: as an ellipse (ELLI), a
// single particle (EINZ) or a particle cloud over a number of turns (PUMA), in four or six
// dimensions (DIM4, DIM6). A mode that is already set changes nothing, so that repeating a mode
// command forces no recalculation.
#include "ring/calculation_mode.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

int set_dimension(Program& p, int d) {
  CalcControl& c = p.CALC_CONTROL;
  if (c.CALC_DIMENSION == d) return END_COMMAND(p);
  c.CALC_DIMENSION = static_cast<std::int16_t>(d);
  c.FIT_RESULT = false;
  return END_MARK_STALE(p);
}

}  // namespace

int ELLI(Program& p) {
  if (p.CALC_CONTROL.CALCULATION_MODE == 0) return END_COMMAND(p);
  tarvo::ELLI(p);
  return END_MARK_STALE(p);
}

int EINZ(Program& p) {
  if (p.CALC_CONTROL.CALCULATION_MODE == 1) return END_COMMAND(p);
  tarvo::EINZ(p);
  return END_MARK_STALE(p);
}

int DIM4(Program& p) { return set_dimension(p, 4); }

int DIM6(Program& p) { return set_dimension(p, 6); }

int PUMA(Program& p) {
  tarvo::PUMA(p, whole(p.ARG_RECORD.ARG_VALUE[1]));
  // The cloud marks itself for transport; the status words follow the new mode.
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
