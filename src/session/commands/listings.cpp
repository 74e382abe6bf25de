// The listing commands: AELE lists a stretch of the beam line, ASOL the rows of the active fit set
// and AKOP the listing header.
#include <algorithm>
#include <cmath>

#include "listing/element_list.h"
#include "listing/fit_listing.h"
#include "optics/listing_header.h"
#include "model/constants.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

// A typed number truncated toward zero. A value beyond ±10⁹ (the not-given value among them) is
// taken as that bound, so that a range open at one end lists to the end of the line; not a number
// gives `if_none`.
int whole(double value, int if_none) {
  constexpr double limit = 1.0e9;
  if (std::isnan(value)) return if_none;
  return static_cast<int>(std::trunc(std::clamp(value, -limit, limit)));
}

}  // namespace

int AELE(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  // The element numbers typed become table indices.
  const int from = a.ARG_VALUE[1] == NO_VALUE ? 1 : whole(a.ARG_VALUE[1], 0) + 1;
  const int to = whole(a.ARG_VALUE[2], 0) + 1;
  const int type = a.ARG_VALUE[3] == NO_VALUE ? 0 : whole(a.ARG_VALUE[3], 0);
  const int subtype = a.ARG_VALUE[4] == NO_VALUE ? 0 : whole(a.ARG_VALUE[4], 0);
  const bool subtype_given = (a.ARG_GIVEN_BITS & (1 << 3)) != 0;
  tarvo::AELE(p, from, to, type, subtype, subtype_given);
  return END_COMMAND(p);
}

int ASOL(Program& p) {
  tarvo::ASOL(p, 0);
  return END_COMMAND(p);
}

int AKOP(Program& p) {
  tarvo::AKOP(p);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
