// DYNAPERT: a bisection along the ray from each set's centre between stable and lost start points.
// A particle is lost where the tracking gives it up: at a slit's aperture (the slit test is armed
// for every pass) or far outside the phase-space ranges at a multipole kick; a particle that
// survives every pass of its search is stable and keeps its point.
#include "ring/dynamic_aperture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "interp/output_path.h"
#include "optics/compressed_tracking.h"
#include "program/program.h"
#include "ring/particle_sets.h"
#include "ring/particle_set_area.h"

namespace tarvo {

// Each bisection step is one full tracking run through MATRIK, so the period count, the loss
// element, the loss counts and the current set are changed here and restored after the last set.
void DYNAPERT(Program& p, int nturn) {
  show_formatted(p, "(A,I4,A,I2,A)",
                 {std::string_view(" Start dynapert - Entscheidung stabil/instabil nach"), nturn,
                  std::string_view(" Uml\xE4ufen - "), 10, std::string_view(" Schrittweitenhalbierungen")},
                 1);
  ParticleSetArea area(p.RESULT_BUFFER);
  // With no stored particles it returns before any state has been changed, so there is nothing to
  // restore.
  if (area.fill() <= 0) return;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  const std::int16_t kept_periods = c.PERIOD_COUNT;
  const int kept_current = area.current();
  // The turn count is clamped to the int16 range of PERIOD_COUNT, so 40000 becomes 32767 and a
  // negative count becomes 0.
  c.PERIOD_COUNT = static_cast<std::int16_t>(std::clamp(nturn, 0, 32767));
  // The passes of the search are no losses of a beam: the slit test and the loss counts are put
  // back afterwards.
  const std::int32_t kept_loss_element = c.LOSS_ELEMENT;
  const auto kept_loss_counts = p.ELEMENT_AUX.LOSS_COUNT;
  auto track = [&] {
    // LOSS_ELEMENT is reset before every pass, so no pass starts with the loss mark of the one
    // before.
    c.LOSS_ELEMENT = -1;
    int s = 0;
    MATRIK(p, s);
    return s;
  };
  ApertureResult& r = p.RING_STATE.aperture;
  auto coordinate_at = [&](int pos) { return static_cast<int>(d.shown_coord[static_cast<std::size_t>(pos)]); };

  // Each set is four header words followed by n·w5 values, so S jumps by 4 + total from one header
  // to the next.
  for (int S = 1; S < area.fill() && S <= PARTICLE_SLOTS - 3;) {
    area.set_current(S);
    const std::array<int, 8> h = area.header(S);
    const int n = h[0], w5 = h[4];
    // A negative count or a non-positive width leaves the set's length unknown, so the walk stops
    // instead of skipping the set.
    if (n < 0 || w5 <= 0) break;
    const int total = n * w5;
    if (n == 0) {  // a set without points has no centre
      S += 4;
      continue;
    }
    // For types 6, 8 and 10 the points come in pairs and only the second of each pair is handled.
    // With w5 = 4 and n = 6: total 24, step 8, first S + 8, and handled is 3.
    const bool pairs = h[2] == 6 || h[2] == 8 || h[2] == 10;
    const int step = pairs ? 2 * w5 : w5;
    const int first = pairs ? S + 4 + w5 : S + 4;
    const int last = S + 4 + total;
    const int positions = std::min(w5, 4);

    std::array<double, 6> centre{};
    const int handled = total / step;
    for (int slot = first; slot < last; slot += step)
      for (int pos = 1; pos <= positions; ++pos) {
        const int k = coordinate_at(pos);
        if (k >= 1 && k <= 6) centre[static_cast<std::size_t>(k - 1)] += area.value(slot + pos - 1);
      }
    if (handled > 0)
      for (double& v : centre) v /= handled;
    const double by = b.PERIODIC_TWISS[2], ay = b.PERIODIC_TWISS[3];
    // This is the invariant of the centre in coordinates 3 and 4, with γ = (1 + ay²)/by; it is 0
    // when by is 0.
    r.ey = by != 0.0 ? by * centre[3] * centre[3] + ((1.0 + ay * ay) / by) * centre[2] * centre[2] - 2.0 * ay * centre[2] * centre[3]
                     : 0.0;
    r.stable = r.unstable = 0;

    for (int slot = first; slot < last; slot += step) {
      for (int pos = 1; pos <= positions; ++pos) {
        const int k = coordinate_at(pos);
        if (k >= 1 && k <= 6) b.start_trajectory[static_cast<std::size_t>(k - 1)] = area.value(slot + pos - 1);
      }
      // The search moves only coordinates 1 and 2. It starts one offset d beyond the point and
      // keeps stepping by d while the status stays the same; on a change the step reverses and
      // halves.
      double d1 = b.start_trajectory[0] - centre[0], d2 = b.start_trajectory[1] - centre[1];
      if (d.z_plane_absent) b.start_trajectory[4] = 0.0;
      int halvings = 0, since = 0, s0 = 0;
      bool survived = true;  // every pass so far completed its turns
      while (halvings < 10 && since < 101) {
        const int s = track();
        survived = survived && s == TRACK_DONE;
        // s0 starts at 0, so a first status other than 0 already counts as a change.
        if (s != s0) {
          d1 = -d1 / 2.0;
          d2 = -d2 / 2.0;
          ++halvings;
          since = 0;
        }
        s0 = s;
        b.start_trajectory[0] += d1;
        b.start_trajectory[1] += d2;
        ++since;
      }
      // Ten halvings were reached, so the converged point replaces the stored one. Otherwise the
      // status did not change for 101 steps: the point keeps its old values if every pass
      // completed, and is zeroed otherwise.
      if (since < 101) {
        for (int pos = 1; pos <= positions; ++pos) {
          const int k = coordinate_at(pos);
          if (k >= 1 && k <= 6) area.set_value(slot + pos - 1, static_cast<float>(b.start_trajectory[static_cast<std::size_t>(k - 1)]));
        }
        ++r.stable;
      } else if (survived) {
        ++r.stable;
      } else {
        for (int pos = 1; pos <= positions; ++pos) area.set_value(slot + pos - 1, 0.0f);
        ++r.unstable;
      }
    }

    r.ex = 0.0;
    int px = 0, pxp = 0;
    for (int pos = 1; pos <= positions; ++pos) {
      if (coordinate_at(pos) == 1) px = pos;
      if (coordinate_at(pos) == 2) pxp = pos;
    }
    // r.stable counts only this set, because it is reset for each set, and the final print shows
    // the last set's numbers.
    if (r.stable > 3 && px != 0 && pxp != 0) {
      auto at = [&](int slot) {
        return std::array<double, 2>{area.value(slot + px - 1) - centre[0], area.value(slot + pxp - 1) - centre[1]};
      };
      const std::array<double, 2> p1 = at(first);
      std::array<double, 2> prev = p1;
      double sum = 0.0;
      // The shoelace sum runs over the points relative to the centre, skips zeroed lost points and
      // closes back to the first point. |sum|/2π is the enclosed area divided by π.
      for (int slot = first + step; slot < last; slot += step) {
        const std::array<double, 2> q = at(slot);
        if (q[0] == 0.0 && q[1] == 0.0) continue;
        sum += q[1] * prev[0] - prev[1] * q[0];
        prev = q;
      }
      sum += p1[1] * prev[0] - prev[1] * p1[0];
      r.ex = std::fabs(sum) / 6.2831853072;
    }
    // nturn goes to the fourth of the eight header places, the only place that the mask marks with
    // 1.
    HEADER_SET(p, "00010000", {0, 0, 0, nturn, 0, 0, 0, 0});
    S += 4 + total;
  }
  area.set_current(kept_current);
  c.PERIOD_COUNT = kept_periods;
  c.LOSS_ELEMENT = kept_loss_element;
  p.ELEMENT_AUX.LOSS_COUNT = kept_loss_counts;
  show_formatted(p, "(A,I4,A,I4,A,3P,F8.2,A,F8.2,A)",
                 {std::string_view(" dynamische Apertur - "), r.stable, std::string_view(" Teilchen stabil,"), r.unstable,
                  std::string_view(" instabil - ex="), r.ex, std::string_view(" ey="), r.ey, std::string_view(" pi mm*mrad")},
                 4);
}

}  // namespace tarvo
