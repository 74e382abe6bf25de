// KELE: sets parameter k of element e to the value v, one argument group after the other; the
// command ends, with one undo step for all its groups, when the reader brings no further group.
#include <cmath>

#include "model/constants.h"
#include "model/parameter_command.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

// A typed number truncated toward zero and kept within ±limit, so that a value out of any range
// (NO_VALUE among them) becomes a number the KELE routine refuses; not a number gives `limit`.
int bounded_whole(double value, double limit) {
  if (std::isnan(value)) return static_cast<int>(limit);
  return static_cast<int>(std::fmax(std::fmin(std::trunc(value), limit), -limit));
}

}  // namespace

int KELE(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const int index = bounded_whole(a.ARG_VALUE[1], MAX_ELEMENTS) + 1;
  const int parameter = bounded_whole(a.ARG_VALUE[2], 1000);
  const int r = tarvo::KELE(p, index, parameter, a.ARG_VALUE[3]);
  if (r == 1) return END_ASK_AGAIN(p);
  if (r == 2) return END_RECALC(p);
  return END_CLOSE_UNDO(p);
}

}  // namespace tarvo::commands
