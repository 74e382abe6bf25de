// JUPENV (see alignment_envelopes.h): the corner points come from the alignment study's corner-point
// table (plane, sign mask, kicks per record), their number from the cloud store that holds the
// polygon; the frame is the aperture diagram, each trajectory one envelope plot into it.
#include "plots/alignment_envelopes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "plots/alignment.h"
#include "model/element_walk.h"
#include "optics/calc_control.h"
#include "ring/fit_iteration.h"
#include "optics/fit_sets.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The strengths (slot 1 = parameter 5) of a fit row's element and of the elements coupled to it,
// kept so that they are put back exactly as they were, whatever the fit scales.
using KeptStrengths = std::vector<std::pair<int, double>>;

void keep_strengths(const Program& p, int e, KeptStrengths& kept) {
  for (int guard = 0; e != 0 && guard <= MAX_ELEMENTS; e = next_coupled(p, e), ++guard)
    kept.emplace_back(e, p.ELEMENT_TABLE.slot(e, 1));
}

// Every misalignment element of plane `plane` from element 2 to the end element: at the corner of
// its tolerance box that the mask's next bit names (set: plus, clear: minus), or at 0 for zero.
void set_corner(Program& p, int plane, unsigned mask, bool zero) {
  NEXTEL_START(p, 2, p.CALC_CONTROL.END_ELEMENT, 1, 1);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
    if (JUFFI(p, e) != plane) continue;
    set_misalignment(p, e, zero ? 0.0 : (mask & 1u) != 0 ? 1.0 : -1.0);
    mask /= 2;
  }
}

}  // namespace

int JUPENV(Program& p, int iplane, int mode) {
  const CloudStore& cloud = p.CLOUD_STORE;
  if (cloud.count < 1 || !cloud.holds_cloud() || (iplane != 2 && iplane != 3) || cloud.at(1, 0).mark <= 0) return 0;
  const int plane = iplane - 1;
  const bool correct = mode == 2;
  ElementTable& t = p.ELEMENT_TABLE;
  std::array<int, 2> steerer{};
  KeptStrengths kept;
  if (correct) {
    for (int r = 1; r <= 2; ++r) {
      const FitRow& row = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(r)];
      const int e = std::abs(row.variable_element);
      if (row.variable_slot != 1 || !steerer_of(p, e, plane)) return 0;
      steerer[static_cast<std::size_t>(r - 1)] = e;
    }
    for (const int e : steerer) keep_strengths(p, e, kept);
  }

  LOESCH(p, 0);
  PLAPER(p, 1, 20000, 3, 1, 1, iplane, 1, p.PROGRAM_TITLE.text.view());
  // The corner-point table holds records 1..136: a larger store has no more corner points.
  const int cases = std::min(cloud.count, CORNER_LAST);
  for (int k = 1; k <= cases; ++k) {
    const CornerRecord& corner = p.CORRECTION_DATA.CORNER_RECORDS[static_cast<std::size_t>(k)];
    if (corner.PLANE != plane) continue;
    set_corner(p, plane, static_cast<unsigned>(corner.SIGNS), false);
    if (correct) {
      const auto j = static_cast<std::size_t>(2 * plane - 2);
      KORR(p, 1, corner.KICK[j] - t.param(steerer[0], 5), 0);
      KORR(p, 2, corner.KICK[j + 1] - t.param(steerer[1], 5), 0);
    }
    p.CALC_CONTROL.RESULTS_STALE = true;
    PLENV(p, 3, 0, iplane, -1, 0);
  }
  set_corner(p, plane, 0u, true);
  if (correct) {
    for (const auto& [e, strength] : kept) t.slot(e, 1) = strength;
    mark_for_recalculation(p.CALC_CONTROL);
  }
  return iplane;
}

}  // namespace tarvo
