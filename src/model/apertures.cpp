// Element apertures by aperture kind and element type.
#include "model/apertures.h"

#include <algorithm>

#include "model/attribute_sets.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Picks the parameter read for one side of the axis; swapped() turns 3 into 4 and back.
struct Selector {
  int first;   // 3: parameter 6, 4: parameter 7, 0: no limit
  int second;
};

// Per kind 1..8: general, horizontal slit, vertical slit, horizontal monitor, vertical monitor.
constexpr Selector general[8] = {{3, 4}, {3, 3}, {4, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 3}, {3, 4}};
// Slit tables: a horizontal slit has no limit in kinds 3 and 7, a vertical one in kinds 2 and 7.
constexpr Selector slit_h[8] = {{3, 4}, {3, 4}, {0, 0}, {3, 4}, {3, 4}, {3, 4}, {0, 0}, {3, 4}};
constexpr Selector slit_v[8] = {{3, 4}, {0, 0}, {3, 4}, {3, 4}, {3, 4}, {3, 4}, {0, 0}, {3, 4}};
// Monitor tables: where only one selector is set, the monitor limits a single side.
constexpr Selector monitor_h[8] = {{3, 0}, {3, 4}, {0, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}};
constexpr Selector monitor_v[8] = {{0, 3}, {0, 0}, {3, 4}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}};

int swapped(int selector) { return selector == 0 ? 0 : 7 - selector; }

double selected(const ElementTable& t, int i, int selector) { return t.param(i, selector == 3 ? 6 : 7); }

}  // namespace

void ELAPER(Program& p, int i, int mode, double& out1, double& out2, double& out3, double& out4) {
  const ElementTable& t = p.ELEMENT_TABLE;
  int k = mode;
  // Mode 8 also falls back to DIAGRAM_KIND, clamped to 1..8; a negative mode clamps −mode, so −9
  // gives kind 8.
  if (mode == 0 || mode > 7) k = std::clamp<int>(p.CALC_CONTROL.DIAGRAM_KIND, 1, 8);
  if (mode < 0) k = std::clamp(-mode, 1, 8);
  // All four outputs start as the no-limit value, which is what an index outside the table or an
  // unlisted type returns.
  const double none = mode < 0 ? NO_VALUE : 0.0;
  out1 = out2 = out3 = out4 = none;
  if (i < 1 || i > t.count) return;
  const int type = t.type(i);

  const bool negative_types = type == 2 || (type >= 3 && type <= 6) || type == 17 || type == 18 ||
                              (type >= 23 && type <= 26);
  const bool positive_types = (type >= 1 && type <= 6) || (type >= 11 && type <= 15) || type == 17 || type == 18 ||
                              (type >= 21 && type <= 26) || type == 29 || type == 30 || type == 32 ||
                              (type >= 33 && type <= 36);
  // Negative modes accept fewer types: 2, 3..6, 17, 18 and 23..26.
  if (mode < 0 ? !negative_types : !positive_types) return;

  // Type 2 takes the inner limits of its attribute set; a negative limit stays NO_VALUE here in
  // every mode.
  if (type == 2) {
    out1 = out2 = out3 = out4 = NO_VALUE;
    GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i]);
    const AttributeSet& s = p.ATTRIBUTE_SETS.current();
    const Selector sel = general[k - 1];
    const float first0 = sel.first == 3 ? s[A_xil0] : s[A_yio0];
    const float first1 = sel.first == 3 ? s[A_xil1] : s[A_yio1];
    const float second0 = sel.second == 3 ? s[A_xir0] : s[A_yiu0];
    const float second1 = sel.second == 3 ? s[A_xir1] : s[A_yiu1];
    if (first0 >= 0.0f) out1 = first0;
    if (first1 >= 0.0f) out3 = first1;
    if (second0 >= 0.0f) out2 = second0;
    if (second1 >= 0.0f) out4 = second1;
    return;
  }
  if (type == 17 || type == 18) {
    const Selector sel = (type == 17 ? slit_h : slit_v)[k - 1];
    double o1 = 0.0;
    double o2 = 0.0;
    // The exit limits are the entrance limits widened by param 5 times param 4, on each selected
    // side.
    const double opening = t.param(i, 5) * t.param(i, 4);
    out1 = NO_VALUE;
    out2 = NO_VALUE;
    if (sel.first != 0) {
      out1 = selected(t, i, sel.first);
      o1 = opening;
    }
    if (sel.second != 0) {
      out2 = selected(t, i, sel.second);
      o2 = opening;
    }
    // A negative sum flips the second opening, and both flip when out2 exceeds out1. For example,
    // out1 −3, out2 1 and opening 2 give exits −5 and 3.
    if (out1 + out2 < 0.0) {
      o2 = -o2;
      if (out2 > out1) {
        o1 = -o1;
        o2 = -o2;
      }
    }
    out3 = out1 + o1;
    out4 = out2 + o2;
    // For a negative mode, the side with the smaller entrance limit is dropped at entrance and
    // exit.
    if (mode < 0 && out1 + out2 < 0.0) {
      if (out1 <= out2)
        out1 = out3 = none;
      else
        out2 = out4 = none;
    }
    return;
  }
  if (type == 29 || type == 30) {
    // A non-positive param 6 counts as width 5000.
    const double width = t.param(i, 6) > 0.0 ? t.param(i, 6) : 5000.0;
    const Selector sel = (type == 29 ? monitor_h : monitor_v)[k - 1];
    auto value = [&](int selector) { return selector == 3 ? width : t.param(i, 7); };
    // With both sides selected, param 7 shifts the window; width 10 and param 7 of 2 give 12 and
    // 8.
    if (sel.first != 0 && sel.second != 0) {
      out1 = t.param(i, 7) + width;
      out2 = width - t.param(i, 7);
    } else {
      if (sel.first != 0) out1 = value(sel.first);
      if (sel.second != 0) out2 = value(sel.second);
    }
    out3 = out1;
    out4 = out2;
    return;
  }
  if (type >= 33 && type <= 36) {
    out1 = out2 = out3 = out4 = 5.0e9;
    return;
  }
  // General types and matrices: parameters 6 and 7 by the general selector.
  const bool matrix = type == 12 || type == 32;
  if (!matrix) {
    // Types 5, 6, 25 and 26 use kind 3 while DIPOLE_APERTURE_SWITCH is on, and type 15 always uses
    // kind 2; the matrix types 12 and 32 keep their kind.
    if ((type == 5 || type == 6 || type == 25 || type == 26) && p.CALC_CONTROL.DIPOLE_APERTURE_SWITCH) k = 3;
    if (type == 15) k = 2;
  }
  GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i]);
  Selector sel = general[k - 1];
  // Matrices swap the roles of params 6 and 7 when param 4 is negative; types 6 and 26 always swap
  // them.
  const bool exchange = matrix ? t.param(i, 4) < 0.0 : (type == 6 || type == 26);
  if (exchange) sel = {swapped(sel.first), swapped(sel.second)};
  // Only positive parameters become limits; any other value leaves the no-limit value in place.
  if (sel.first != 0 && selected(t, i, sel.first) > 0.0) out1 = selected(t, i, sel.first);
  if (sel.second != 0 && selected(t, i, sel.second) > 0.0) out2 = selected(t, i, sel.second);
  // Coupling 101 overrides the selection with the set's xil0 and yio0, even when these are
  // negative.
  if (!matrix && (type == 21 || type == 22) && t.coupling(i) == 101) {
    const AttributeSet& s = p.ATTRIBUTE_SETS.current();
    out1 = s[A_xil0];
    out2 = s[A_yio0];
  }
  out3 = out1;
  out4 = out2;
}

}  // namespace tarvo
