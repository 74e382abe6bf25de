// PLENV: the envelope plot over the path length s. The engine runs in plot request mode and fills
// the point list of RESULT_BUFFER; the curves of the plot kind are drawn from it in chunks that a
// filled band keeps within the path capacity, in portions when the line has more points than the
// list holds, one segment per pass (per particle of a cloud).
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "model/element_walk.h"
#include "optics/beam_transport.h"
#include "optics/engine_state.h"
#include "optics/matrix_engine.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "plots/envelope_resume.h"
#include "program/program.h"
#include "ring/cloud_positions.h"

namespace tarvo {

namespace {

// Curve records per plot kind: columns A, B, C of a point and the attribute of column C.
struct Curve {
  int a, b, c, attr;
};
constexpr Curve KIND_1[] = {{1, 2, 0, 7}};
constexpr Curve KIND_2[] = {{1, 2, 4, 7}};
constexpr Curve KIND_4[] = {{1, 4, 0, 7}, {2, 5, 0, 7}};
constexpr Curve KIND_5[] = {{1, 2, 0, 7}, {0, 0, 4, 9}, {0, 0, 5, 9}};

std::span<const Curve> curves_of(int kind) {
  switch (kind) {
    case 2: case 3: case 7: return KIND_2;
    case 4: return KIND_4;
    case 5: return KIND_5;
    default: return KIND_1;
  }
}

constexpr int PATH_CAPACITY = 1024;

float value(const Program& p, int point, int column) { return result_slot(p, 5 * (point - 1) + column); }

// The points in the list, never more than it holds.
int point_count(const Program& p) { return std::clamp(record_count(p), 0, RESULT_RECORDS_MAX); }

struct Saved {
  std::array<double, 6> start{};
  ParticleSet entered;
  ParticleRecord particle;
};

void set_mode(Program& p, int mode) {
  CalcControl& c = p.CALC_CONTROL;
  c.CALCULATION_MODE = mode;
  if (mode == 0) c.SPACE_CHARGE = p.BEAM_STATE.BEAM_CURRENT != 0.0;
  if (mode == 1) c.SPACE_CHARGE = false;
  EKEL_START(p);
}

std::string envelope_comment(const Program& p) {
  std::string c = "% ----- \"" + std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) +
                  "\" Enveloppe -------------------------------";
  return c.substr(0, c.find_last_not_of(' ') + 1);
}

// Drawn points through column `col` of `count` points from point k0 on, a step apart (1 or −1).
void draw_points(Program& p, int col, int k0, int count, int step) {
  std::array<float, PATH_CAPACITY> x, y;
  const auto n = static_cast<std::size_t>(std::clamp(count, 0, PATH_CAPACITY));
  for (std::size_t j = 0; j < n; ++j) {
    const int k = k0 + step * static_cast<int>(j);
    x[j] = value(p, k, 3);
    y[j] = value(p, k, col);
  }
  SPLOT_DRAW(p, x.data(), y.data(), n);
}

// One curve record over the points i0..i1 of the portion.
void draw_curve(Program& p, const Curve& r, int i0, int i1, int attr, bool cloud) {
  SPLOT_COMMENT(p, envelope_comment(p));
  const int A = cloud ? 0 : r.a, B = cloud ? 0 : r.b;
  SPLOT_ATTR(p, attr);
  const auto s = [&p](int k) { return value(p, k, 3); };
  if (A > 0 && B > 0) {
    const int band = p.PLOT_SETTINGS.active_attributes[static_cast<std::size_t>(attr)][2];
    if (band != 0) {
      const int run = std::max(0, i1 - i0);
      SPLOT(p, s(i0), value(p, i0, B), 3);
      draw_points(p, A, i0, 1 + run, 1);  // i0, then i0 + 1 .. i1
      draw_points(p, B, i1, 1 + run, -1);  // i1, then i1 − 1 .. i0
      SPLOT_FILL(p, 2);
    }
    for (int col : {A, B}) {
      SPLOT(p, s(i0), value(p, i0, col), 3);
      draw_points(p, col, i0 + 1, i1 - i0, 1);
      SPLOT_FILL(p, 1);
    }
  }
  if (i0 >= i1) return;
  if (r.c < 1) {
    SPLOT_ATTR(p, 0);
    SPLOT(p, s(i0), 0.0f, 3);
    SPLOT(p, s(i1), 0.0f, 2);
  } else {
    SPLOT_ATTR(p, r.attr);
    SPLOT(p, s(i0), value(p, i0, r.c), 3);
    draw_points(p, r.c, i0 + 1, i1 - i0, 1);
  }
  SPLOT_FILL(p, 1);
}

// The points 1..n of a portion in chunks; a chunk ends at the split point, where the curves take
// their second attribute.
void draw_portion(Program& p, int kind, int& attr, bool ellipse, bool cloud) {
  PlotSettings& ps = p.PLOT_SETTINGS;
  const int n = point_count(p);
  int i = 1;
  for (;;) {
    const int i0 = i;
    if (ps.SPLIT_MARK == i0) {
      attr = ellipse ? ps.ENVELOPE_ATTR + 2 : 9;
      ps.SPLIT_MARK = 0;
    }
    i = std::min(n, i0 + PATH_CAPACITY / 2 - 2);
    if (ps.SPLIT_MARK > 0) i = std::min(i, ps.SPLIT_MARK);
    for (const Curve& r : curves_of(kind)) draw_curve(p, r, i0, i, attr, cloud);
    if (i >= n) return;
  }
}

void load_particle(Program& p, int k) {
  BeamState& b = p.BEAM_STATE;
  const CloudParticle& q = p.CLOUD_STORE.at(1, k);
  b.start_trajectory = cloud_position(p, 1, k);
  if (p.earlier_build()) return;  // its records carry no species: the reference particle's is taken
  ParticleSet& e = b.SEPARATE_PARTICLE;
  e.mass_number = q.mass_number;
  e.charge_state = q.charge_state;
  e.energy = q.energy * 1e-6;
  b.beam_particle_record[1] = q.first_value;
  double rigidity = 0, momentum = 0, deviation = 0;
  SOLTAU(p, b.reference_record, b.beam_particle_record, e.mass_number, e.charge_state, e.velocity, rigidity, momentum,
         e.energy, deviation, GIVEN_ENERGY, 1);
}

}  // namespace

void PLENV(Program& p, int diagram, int display_mode, int kind, int calc_mode, int /*spare*/) {
  PlotSettings& ps = p.PLOT_SETTINGS;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  EnvelopePlotState& st = p.ENVELOPE_PLOT;
  int f = std::max(1, ps.requested_first);
  int t = std::min(p.ELEMENT_TABLE.count, ps.requested_last);
  VOBIS(p, f, t);
  ps.effective_first = f;
  ps.effective_last = t;
  if (display_mode > 0) st.display_mode = display_mode;
  ps.ENVELOPE_ATTR = st.display_mode == 1 ? 7 : 6;
  if (f > t) return;
  const int caller_kind = c.DIAGRAM_KIND;
  if (kind >= 1 && kind <= 8) c.DIAGRAM_KIND = static_cast<std::int16_t>(kind);
  const int plot_kind = c.DIAGRAM_KIND;
  const int caller_mode = c.CALCULATION_MODE;
  if (caller_mode != 2 && calc_mode >= 0 && calc_mode <= 2 && calc_mode != caller_mode) set_mode(p, calc_mode);
  c.MATRICES_STALE = true;
  const bool cloud = c.CALCULATION_MODE == 2;
  const bool ellipse = c.CALCULATION_MODE == 0;
  const int passes = cloud ? p.CLOUD_STORE.count : 1;
  Saved saved{b.start_trajectory, b.SEPARATE_PARTICLE, b.beam_particle_record};
  const int end_element = c.END_ELEMENT;

  for (int pass = 1; pass <= passes; ++pass) {
    ps.SPLIT_MARK = -end_element;
    int attr = ellipse ? ps.ENVELOPE_ATTR : 10;
    SPLOT_SEGMENT(p);
    // One pass through the line goes on from the last plot's run where only later elements changed.
    EnvelopeResumePoint from;
    if (passes == 1) {
      c.END_ELEMENT = t;
      c.REQUEST_MODE = 3;
      from = envelope_resume_begin(p);
    }
    for (int k = 0; k < from.portion; ++k) {
      SPLOT_SELECT(p, diagram, 1);
      envelope_resume_load_portion(p, k);
      draw_portion(p, plot_kind, attr, ellipse, cloud);
    }
    bool go_on = from.portion >= 0;
    bool called = from.engine_called;
    for (;;) {
      c.END_ELEMENT = t;
      c.REQUEST_MODE = 3;
      SPLOT_SELECT(p, diagram, 1);
      if (cloud) {
        load_particle(p, pass);
        int status = 0;
        MATRIX_TRACK(p, 0, status);
      } else if (called) {
        called = false;
      } else {
        if (go_on) envelope_resume_continue(p);
        go_on = false;
        MATRIX(p);
      }
      if (passes == 1) envelope_resume_portion_done(p);
      const int n = point_count(p);
      if (n > 0) draw_portion(p, plot_kind, attr, ellipse, cloud);
      // Only a completed run sets the run limit to none; an interrupted one goes on where it
      // stopped (also past the first period). A portion that added no point ends the pass.
      if (c.RUN_LIMIT == RUN_LIMIT_NONE || n <= 1) break;
      for (int v = 1; v <= 5; ++v) set_result_slot(p, v, value(p, n, v));
      set_record_count(p, 1);
      c.RUN_LIMIT = RUN_LIMIT_NONE;
    }
    if (passes == 1) envelope_resume_end(p, c.RUN_LIMIT == RUN_LIMIT_NONE);
  }

  b.start_trajectory = saved.start;
  if (cloud) {
    b.SEPARATE_PARTICLE = saved.entered;
    b.beam_particle_record = saved.particle;
  }
  c.DIAGRAM_KIND = static_cast<std::int16_t>(caller_kind);
  if (c.CALCULATION_MODE != caller_mode) {
    set_mode(p, caller_mode);
    c.RESULTS_STALE = true;
  }
  c.REQUEST_MODE = 0;
  c.START_ELEMENT = 1;
  c.END_ELEMENT = end_element;
  if (t != end_element) c.RESULTS_STALE = true;
  c.MATRICES_STALE = true;
  if (st.display_mode == 2 || st.display_mode == 3)
    PLAPER(p, 0, 0, diagram, st.display_mode, 3, kind, 0, p.PROGRAM_TITLE.text.view());
}

}  // namespace tarvo
