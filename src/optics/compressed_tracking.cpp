// MATRIK: per element type the external matrix, the transport matrix (first and second order),
// the thin RF gap, the slit and the thin multipole kick; every other type stops the tracking.
#include "optics/compressed_tracking.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string_view>

#include "interp/output_path.h"
#include "model/apertures.h"
#include "model/element_queries.h"
#include "model/engine_messages.h"
#include "optics/elements/element_handlers.h"
#include "optics/generator_values.h"
#include "optics/transport_maps.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Passed to show_message by element() for every type that no case there applies; the message is
// written only outside the earlier build, but the tracking stops either way.
constexpr int TEXT_CANNOT_APPLY = 1140;  // an element the tracking through a compressed line cannot apply

// The least maximum multipole order at which a multipole of order n = 0..9 acts.
constexpr int ORDER_NEEDED[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 4};

// Holds the state of one tracking run: the program, the trajectory being moved, the factors that
// MATRIK sets before the first element, and the element at which the run ended.
struct Tracker {
  Program& p;
  // Bound to p.BEAM_STATE.running_trajectory, so each element method changes the particle in
  // place; index 4 is the longitudinal position the buncher reads and index 5 the momentum
  // deviation MATRIK reads.
  std::array<double, 6>& X;
  bool scaled = false;   // multipole strengths scale with the chromatic factor
  double chromatic = 1.0;
  double mass_charge_ratio = 1.0;  // separate particle: (m/Q)_ref / (m/Q)_sep
  // Element number at which the particle was lost or refused; MATRIK hands it out only when the
  // status is not TRACK_DONE.
  int stop = 0;

  double velocity() const { return std::fabs(p.BEAM_STATE.velocity); }

  // Adds the element length to the path position; the flight time grows only for a nonzero
  // velocity, so a particle at rest keeps its time instead of dividing by zero.
  void advance(int i) {
    const double l = ELNG(p, i);
    p.BEAM_STATE.path_position += l;
    if (velocity() > 0.0) p.BEAM_STATE.flight_time += l / (velocity() * SPEED_OF_LIGHT) / 10.0;
  }

  // The element number in the message is i - 1.
  int refuse(EngineText text, int i) {
    engine_message(p, text, p.ELEMENT_TABLE.label(i).view(), i - 1);
    stop = i;
    return TRACK_UNSUPPORTED;
  }

  // The subtype picks the stored matrix: 1..1000 while the line is compressed, otherwise 1..10, so
  // subtype 15 on an uncompressed line is refused.
  int external_matrix(int i) {
    const int k = p.ELEMENT_TABLE.subtype(i);
    const int M = p.CALC_CONTROL.COMPRESSION_STATE == 1 ? 1000 : 10;
    // A number outside the store names no matrix: the tracking stops instead of using another one.
    if (k < 1 || k > M) return refuse(EngineText::ExternalMatrixNumber, i);
    // In a 4-dimensional calculation only the first four rows and columns act, and X[4], X[5] stay
    // unchanged.
    const int n = p.CALC_CONTROL.CALC_DIMENSION == 4 ? 4 : 6;
    // Each row must use the entry coordinates; without this copy, later rows would read rows
    // already overwritten.
    const std::array<double, 6> x = X;
    for (int r = 1; r <= n; ++r) {
      // Column 7 holds the constant term of each row.
      double s = p.EXTERNAL_MATRICES.at(k, r, 7);
      for (int j = 1; j <= n; ++j) s += p.EXTERNAL_MATRICES.at(k, r, j) * x[static_cast<std::size_t>(j - 1)];
      X[static_cast<std::size_t>(r - 1)] = s;
    }
    advance(i);
    return TRACK_DONE;
  }

  // Path and flight time are advanced before TRANSTRA is applied, whereas the external matrix
  // advances after its product.
  int transport_matrix(int i) {
    advance(i);
    TRANSTRA(p, X, p.ELEMENT_TABLE.subtype(i), p.CALC_CONTROL.CALC_ORDER);
    return TRACK_DONE;
  }

  // A positive param 7 gives a wave number divided by the velocity, a negative one divides by
  // LINE_LENGTH_SP, and zero leaves kr at 0.
  int buncher(int i) {
    const ElementTable& t = p.ELEMENT_TABLE;
    const BeamState& b = p.BEAM_STATE;
    const double f = t.param(i, 7);
    double kr = 0.0;
    if (f > 0.0) {
      kr = -(f * 0.0020958450219584913) / velocity();
    } else if (f < 0.0) {
      // A zero length would make kr infinite, so the element is refused instead.
      const double C = static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP);
      if (C == 0.0) return refuse(EngineText::BuncherFrequency, i);
      kr = f * 6.2831853072 / C;
    }
    // The voltage (param 5) is scaled by the mass-to-charge ratio for a separate particle and by
    // the generator function at the current flight time.
    double V = t.param(i, 5);
    double beta = b.velocity;
    if (p.CALC_CONTROL.SEPARATE_PARTICLE) {
      V *= mass_charge_ratio;
      beta = b.SEPARATE_PARTICLE.velocity;
    }
    const int generator = p.ELEMENT_AUX.GENERATOR_INDEX[static_cast<std::size_t>(i)];
    if (generator > 0) V *= TFUN(p, generator, b.flight_time);
    // The kick comes from V·cos(kr·z) and is applied in proportion to the transverse positions
    // X[0] and X[2]; at z = 0 the full V acts.
    const double z = X[4];
    const double g = buncher_kick(V * std::cos(kr * z), beta);
    X[1] += g * X[0];
    X[3] += g * X[2];
    // Without a wave number the gain tends to V·z, as in the matrix engine.
    X[5] += kr != 0.0 ? std::sin(kr * z) * V / kr : V * z;
    return TRACK_DONE;
  }

  // Type 17 tests plane 0 and drifts plane 2 alongside; type 18 does the reverse. Apertures are
  // checked only while no loss has been recorded (LOSS_ELEMENT == -1); afterwards the slit is a
  // plain drift of length param 4.
  int slit(int i) {
    const int type = p.ELEMENT_TABLE.type(i);
    const std::size_t u = type == 17 ? 0 : 2, o = type == 17 ? 2 : 0;
    const double L = p.ELEMENT_TABLE.param(i, 4);
    const double in = X[u], out = X[u] + L * X[u + 1];
    if (p.CALC_CONTROL.LOSS_ELEMENT == -1) {
      double a1 = 0, a2 = 0, a3 = 0, a4 = 0;
      ELAPER(p, i, 15 - type, a1, a2, a3, a4);
      // The entry must lie in [-a2, a1] and the exit in [-a4, a3]; with a3 = 5, entry 3 and slope
      // 0.1 over L = 30, the exit 6 fails.
      const bool passes = -a2 <= in && in <= a1 && -a4 <= out && out <= a3;
      if (!passes) {
        // X keeps the entry ray, because the function returns before the drift.
        p.CALC_CONTROL.LOSS_ELEMENT = i;
        p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(i)] += 1;
        stop = i;
        return TRACK_LOST;
      }
    }
    X[u] = out;
    X[o] += L * X[o + 1];
    return TRACK_DONE;
  }

  // Subtype -23 gives -23 % 10 = -3, so n = 3; n = 9 needs CALC_ORDER 4 or more, while orders
  // below the needed one pass unchanged.
  int multipole(int i) {
    const ElementTable& t = p.ELEMENT_TABLE;
    const int subtype = t.subtype(i);
    // The earlier build does not pass over a negative subtype: its order is |subtype mod 10|.
    if (subtype == 0 || (subtype < 0 && !p.earlier_build())) return TRACK_DONE;
    const int n = std::abs(subtype % 10);
    if (ORDER_NEEDED[n] > p.CALC_CONTROL.CALC_ORDER) return TRACK_DONE;
    // Strength is param 5, times 1/(1 + dp) when scaled and times the generator function.
    double k = t.param(i, 5);
    if (scaled) k *= chromatic;
    const int generator = p.ELEMENT_AUX.GENERATOR_INDEX[static_cast<std::size_t>(i)];
    if (generator > 0) k *= TFUN(p, generator, p.BEAM_STATE.flight_time);
    const bool skew = t.type(i) == 22;
    if (n == 0) return TRACK_DONE;
    // A constant kick goes to x' for the normal type and to y' for the skew type (22).
    if (n == 1) {
      X[skew ? 3 : 1] += k;
      return TRACK_DONE;
    }
    // For n = 2..7 the kick is k·(x + iy)^(n-1); for n = 2 this gives a = k·x and b = -k·y.
    const double x = X[0], y = X[2];
    double a = 0.0, b = 0.0;
    if (n == 9) {
      // A zero length is refused because it divides the kick; param 7 shifts x, and the strength
      // enters as |k|·k·L.
      const double L = t.param(i, 4);
      if (L == 0.0) return refuse(EngineText::FringeLensLength, i);
      const double s = x + t.param(i, 7);
      const double c = std::fabs(k) * k * L;
      a = c * s * (s * s + 3.0 * y * y) / (12.0 * L * L);
      b = -c * y * (y * y + 3.0 * s * s) / (12.0 * L * L);
    } else if (n <= 7) {
      std::complex<double> z(1.0, 0.0);
      for (int m = 1; m < n; ++m) z *= std::complex<double>(x, y);
      a = k * z.real();
      b = -k * z.imag();
    }
    // The skew type turns the kick: x' gains b and y' loses a.
    if (skew) {
      X[1] += b;
      X[3] -= a;
    } else {
      X[1] += a;
      X[3] += b;
    }
    // Beyond five times the phase-space plot ranges the particle counts as lost.
    for (int m = 1; m <= 4; ++m) {
      const double range = 5.0 * static_cast<double>(p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(m)]);
      if (!(std::fabs(X[static_cast<std::size_t>(m - 1)]) <= range)) {
        stop = i;
        return TRACK_LOST;
      }
    }
    return TRACK_DONE;
  }

  // Types 1, 38 and 39 pass without moving the particle or the path; type 16 passes only with
  // subtype 9 outside the earlier build, and every other case falls through to refusal.
  int element(int i) {
    const int type = p.ELEMENT_TABLE.type(i);
    switch (type) {
      case 1:
      case 38:
      case 39: return TRACK_DONE;
      case 12: return external_matrix(i);
      case 15: return buncher(i);
      case 16:
        if (p.ELEMENT_TABLE.subtype(i) == 9 && !p.earlier_build()) return TRACK_DONE;
        break;
      case 17:
      case 18: return slit(i);
      case 21:
      case 22: return multipole(i);
      case 32: return transport_matrix(i);
      default: break;
    }
    if (!p.earlier_build()) show_message(p, TEXT_CANNOT_APPLY, {used_part(p.ELEMENT_TABLE.label(i).view()), i - 1, type}, 1);
    stop = i;
    return TRACK_UNSUPPORTED;
  }
};

}  // namespace

// Tracks a copy of start_trajectory, so the start ray survives the run. Outside the earlier build,
// the changed records are first taken from the reference record, or from the beam-particle record
// for a separate particle.
void MATRIK(Program& p, int& status, int* stop_element) {
  BeamState& b = p.BEAM_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  b.running_trajectory = b.start_trajectory;
  if (!p.earlier_build()) {
    b.changed_reference_record = b.reference_record;
    b.changed_beam_particle_record = c.SEPARATE_PARTICLE ? b.beam_particle_record : b.reference_record;
  }
  Tracker t{p, b.running_trajectory};
  const double dp = b.running_trajectory[5];
  // Chromatic scaling applies only with a nonzero dp in 6 dimensions or for a separate particle;
  // dp = 0.01 gives 1/1.01 ≈ 0.990099.
  t.scaled = dp != 0.0 && (c.CALC_DIMENSION == 6 || c.SEPARATE_PARTICLE);
  if (t.scaled) t.chromatic = 1.0 / (1.0 + dp);
  if (c.SEPARATE_PARTICLE) {
    const ParticleSet& s = b.SEPARATE_PARTICLE;
    const double me = ELECTRON_MASS_U;
    // Equals 1 when the separate particle has the reference's mass number and charge.
    t.mass_charge_ratio =
        ((b.mass_number - b.charge_state * me) * s.charge_state) / ((s.mass_number - s.charge_state * me) * b.charge_state);
  }
  b.path_position = 0.0;
  b.flight_time = b.start_time;
  status = TRACK_DONE;
  // The end element is clamped to the table size.
  const int last = std::min(c.END_ELEMENT, p.ELEMENT_TABLE.count);
  // A failed element breaks the inner loop with the status set, which also ends the turn loop.
  for (int turn = 1; turn <= c.PERIOD_COUNT && status == TRACK_DONE; ++turn) {
    // Only the first turn starts at START_ELEMENT; every later turn starts at element 2, so
    // element 1 acts at most once.
    for (int i = turn == 1 ? c.START_ELEMENT : 2; i <= last; ++i) {
      // Entries with a type of 0 or less are passed over without advancing the path.
      if (i < 1 || p.ELEMENT_TABLE.type(i) <= 0) continue;
      status = t.element(i);
      if (status != TRACK_DONE) break;
    }
  }
  if (stop_element != nullptr) *stop_element = status == TRACK_DONE ? 0 : t.stop;
}

}  // namespace tarvo
