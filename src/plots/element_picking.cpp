// The picking routines. EL_IDENT walks the line adding up lengths and tests the click height
// against each element's aperture; zero-length elements inside the pick window win over the long
// element around them. PROXIPU's state lives in LISTING_STATE.nearest_point.
#include "plots/element_picking.h"

#include "model/apertures.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/element_walk.h"
#include "plots/display_list_replay.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Whether the click height lies within the entrance aperture that the diagram draws above (a1)
// or below (a2) the axis. On the axis every element passes.
bool within_aperture(Program& p, int n, double y) {
  if (y == 0.0) return true;
  double a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0;
  ELAPER(p, n, 0, a1, a2, a3, a4);
  if (y > 0.0) return !(a1 < y || a1 == NO_VALUE);
  return !(-y > a2 || a2 == NO_VALUE);
}

}  // namespace

int EL_IDENT(Program& p, int& iel) {
  const ClickState& click = p.CLICK_STATE;
  const double x = click.x;
  const double y = click.y;
  const double xlo = static_cast<double>(click.x) - static_cast<double>(click.x_scale);
  const double xhi = static_cast<double>(click.x_scale) + static_cast<double>(click.x);
  double s = 0.0;
  bool candidate = false;  // a zero-length element before the click is remembered
  bool spanning = false;   // the long element remembered holds the click
  WalkRecord remembered;
  WalkRecord& rec = p.ELEMENT_WALK.WALK_RECORD;
  iel = 0;

  NEXTEL_START(p, 2, p.ELEMENT_TABLE.count, 1, 1);
  for (int n = NEXTEL(p); n != 0; n = NEXTEL(p)) {
    const double L = ELNG(p, n);
    rec.REC_POSITION = s;
    rec.REC_LENGTH = L;
    if (s + L < xlo || !within_aperture(p, n, y)) {
      s += L;
      continue;
    }
    if (L == 0.0) {
      if (xlo < s && s < x) {
        candidate = true;
        iel = n;
        remembered = rec;
      } else if (s >= x && s < xhi) {
        iel = n;
        return 1;
      }
      continue;
    }
    if (L < 0.0) {
      s += L;
      continue;
    }
    if (candidate || spanning) {
      rec = remembered;
      return 1;
    }
    spanning = x > s && s + L >= x;
    s += L;
    iel = n;
    remembered = rec;
  }
  if (!candidate && !spanning) {
    iel = 0;
    return 0;
  }
  rec = remembered;
  return 1;
}

int PROXIPU(Program& p, int mode, WalkRecord& rec) {
  NearestPointState& k = p.LISTING_STATE.nearest_point;
  if (mode == 0) {
    k.ref_x = p.CLICK_STATE.x;
    k.ref_y = p.CLICK_STATE.y;
    k.best.REC_POSITION = NO_VALUE;
    k.best.REC_LENGTH = NO_VALUE;
    k.best_distance = static_cast<float>(NO_VALUE);
    k.best.REC_COUNT = 0;
    // A pass that meets no record finds no element (not the element of the pass before).
    k.best.REC_INDEX = 0;
  } else if (mode > 0) {
    const long double dx = static_cast<long double>(k.ref_x) - rec.REC_POSITION;
    const long double dy = static_cast<long double>(k.ref_y) - rec.REC_LENGTH;
    k.last_distance = static_cast<float>(dx * dx + dy * dy);
    if (k.last_distance < k.best_distance) {
      k.best = rec;
      k.best_distance = k.last_distance;
    }
  } else {
    rec = k.best;
  }
  return k.best.REC_INDEX;
}

int POSIDENT(Program& p, int& iel) {
  WalkRecord rec;
  PROXIPU(p, 0, rec);
  SPLOT_REPLAY(p, 0, "    ", 3, 0);
  iel = PROXIPU(p, -1, rec);
  if (rec.REC_INDEX <= 0) return 0;
  if (iel <= p.ELEMENT_TABLE.count) rec.REC_LABEL = p.ELEMENT_TABLE.label(iel);
  p.ELEMENT_WALK.WALK_RECORD = rec;
  return 1;
}

}  // namespace tarvo
