// DRAHT: the line replaced by its wire, the polygon of the reference orbit over the floor. Straight
// drifts run from dipole vertex to dipole vertex with a zero-length direction change at each vertex;
// placement and graphics elements are carried over. The line's own elements stay behind the wire,
// switched passive with their type codes remembered, until the wire is removed.
#include <cmath>
#include <numbers>
#include <string_view>

#include "model/active_passive.h"
#include "ring/compression.h"
#include "model/element_definition.h"
#include "model/element_queries.h"
#include "model/element_stretches.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "model/floor_plan.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The wire written behind the line (rows N+1 ..) while the line is walked.
struct Wire {
  Program& p;
  int N;
  int rows = 0;
  bool full = false;

  bool put(std::string_view label, int type, int subtype, double p4, double p5, double p6, double p7, double p8) {
    if (N + rows + 1 > MAX_ELEMENTS) {
      full = true;
      return false;
    }
    const int row = N + ++rows;
    p.ELEMENT_TABLE.clear_element(row);
    DEFELE8(p, row, label, 0, type, subtype, p4, p5, p6, p7, p8);
    return true;
  }
  void drift(double length) { put("", 2, 1, length, 0.0, 0.0, 0.0, 0.0); }
};

double horizontal_distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::hypot(b[0] - a[0], b[2] - a[2]);
}

void build(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  const ElementPosition& r = p.ELEMENT_POSITION;
  const double deg = p.BEAM_STATE.degree_factor;
  Wire wire{p, t.count};
  double s = 0.0;
  ELPIS(p, 0);
  ELPIS_WALK(p, 0, 0, 0, 0, 0, 0);
  NEXTEL_START(p, 1, wire.N, 1, 1);
  for (int i = NEXTEL(p); i != 0 && !wire.full; i = NEXTEL(p)) {
    const int type = p.ELEMENT_WALK.WALK_TYPE;
    if (type != 5 && type != 6) s += ELNG(p, i);
    const FixedText<16> label = p.ELEMENT_WALK.WALK_LABEL;
    const double azimuth_before = r.exit_azimuth;
    ELPIS(p, i);
    const int subtype = t.subtype(i);
    if (type == 5 || type == 6) {
      wire.drift(s * std::cos(r.entry_elevation) + horizontal_distance(r.entry, r.centre));
      s = horizontal_distance(r.centre, r.exit) / std::cos(r.exit_elevation);
      if (type == 5) {
        // The turn from the azimuths before and after, taken round the cut by a full turn of 2π
        // in the direction of the bend.
        double dtheta = r.exit_azimuth - azimuth_before;
        const double alpha = t.param(i, 4) * (t.param(i, 5) < 0.0 ? -1.0 : 1.0);
        if (alpha > 0.0 && dtheta < 0.0) dtheta += 2.0 * std::numbers::pi;
        if (alpha < 0.0 && dtheta > 0.0) dtheta -= 2.0 * std::numbers::pi;
        if (dtheta != 0.0) wire.put(label.view(), 16, -4, 0.0, 0.0, dtheta / deg, 0.0, 0.0);
      } else {
        const double dphi = r.exit_elevation - r.entry_elevation;
        if (dphi != 0.0) wire.put(label.view(), 16, -5, 0.0, dphi / deg, 0.0, 0.0, 0.0);
      }
    } else if (type == 16 && (subtype == 4 || subtype == -4 || subtype == 5 || subtype == -5)) {
      if (s != 0.0) {
        wire.drift(s * std::cos(r.entry_elevation));
        s = 0.0;
      }
      wire.put(label.view(), 16, subtype, t.param(i, 4), t.param(i, 5), t.param(i, 6), t.param(i, 7), 0.0);
    } else if (type == 37) {
      const bool plain = subtype == 11 || subtype == 12;
      wire.put(label.view(), 37, subtype, t.param(i, 4), t.param(i, 5), t.param(i, 6), plain ? 0.0 : t.param(i, 7),
               plain ? 0.0 : t.param(i, 8));
    }
  }
  if (s != 0.0) wire.drift(s * std::cos(r.exit_elevation));
  if (wire.full) return;  // the rows behind the line were never counted: nothing changed
  UNDO_REDO(p);
  t.count = wire.N + wire.rows;
  rotate_stretch(p, 2, wire.N + 1, t.count);
  const int first = wire.rows + 2;
  BUSLAZ(p, first, t.count, SAVE_AND_SWITCH_OFF, 0, 0, false);
  c.END_ELEMENT = first - 1;
  c.COMPRESSED_END = static_cast<std::int16_t>(first - 1);
  c.COMPRESSION_STATE = 2;
  mark_for_recalculation(c);
  c.START_ELEMENT = 1;
  VARUS(p);
}

void remove(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  const int k = c.COMPRESSED_END;
  BUSLAZ(p, k + 1, t.count, RESTORE_SAVED, 0, 0, false);
  COPELE_DELETE(p, 2, k, 0, 0, -1);
  c.END_ELEMENT = form_period_end(p);
  c.COMPRESSION_STATE = 0;
  mark_for_recalculation(c);
  c.START_ELEMENT = 1;
  VARUS(p);
}

}  // namespace

int DRAHT(Program& p, int mode) {
  CalcControl& c = p.CALC_CONTROL;
  if (mode == 1 && c.COMPRESSION_STATE == 0) {
    const int user_end = c.END_ELEMENT;
    c.END_ELEMENT = p.ELEMENT_TABLE.count;
    build(p);
    if (c.COMPRESSION_STATE != 2) {
      c.END_ELEMENT = user_end;  // nothing was built: the user's end stays
      return 145;
    }
    p.COMPRESSION_STORE.form_end_before = user_end;
    return 0;
  }
  if (mode == 0 && c.COMPRESSION_STATE == 2) remove(p);
  return 0;
}

}  // namespace tarvo
