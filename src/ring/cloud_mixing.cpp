// SYNC_MIX.
#include "ring/cloud_mixing.h"

#include <cmath>

#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "program/program.h"
#include "ring/cloud_positions.h"

namespace tarvo {

namespace {

constexpr int PLANE_NOT_MIXED = 1501;  // " +++ error: plane ... stays unmixed ..."
constexpr double MILLI = static_cast<double>(0.001f);
constexpr double PI_10 = 3.1415926536;

}  // namespace

void SYNC_MIX(Program& p) {
  CloudStore& store = p.CLOUD_STORE;
  const BeamState& b = p.BEAM_STATE;
  const int n = store.count;
  if (n <= 0 || !store.holds_cloud()) return;
  // The mixing works on positions, so in the offset form records 1..n are first turned into
  // positions and are turned back into offsets at the end.
  const bool offsets = cloud_offsets(p);
  if (offsets) cloud_to_positions(store, 1);
  for (int plane = 0; plane < 2; ++plane) {
    const int u = 2 * plane + 1;  // x or y
    const double s11 = b.S(u, 7), s12 = b.S(u + 1, 7);
    const double e = plane == 0 ? b.horizontal_emittance : b.vertical_emittance;
    // The negated test also sends a σ11 that is not a number down the unmixed path.
    if (!(s11 > 0.0) || e / s11 < 0.0) {
      show_message(p, PLANE_NOT_MIXED, {plane + 1}, 1);
      continue;
    }
    const double a = s12 / s11;
    // With a = σ12/σ11 and bb = √(0.001·ε/σ11), the pair (s, w) below is normalised phase space,
    // where a rotation keeps s² + w², which is the invariant.
    const double bb = std::sqrt(MILLI * e / s11);
    if (!(bb > 0.0)) {
      show_message(p, PLANE_NOT_MIXED, {plane + 1}, 1);
      continue;
    }
    const double X0 = b.start_trajectory[static_cast<std::size_t>(u - 1)];
    const double XP0 = b.start_trajectory[static_cast<std::size_t>(u)];
    for (int r = 1; r <= n; ++r) {
      auto& x = store.at(1, r).x;
      const double pos = x[static_cast<std::size_t>(u - 1)] - X0;
      const double ang = x[static_cast<std::size_t>(u)] - XP0;
      const double w = (ang - a * pos) / bb;
      const double s = pos * bb;
      const double R = static_cast<double>(RANDOM_(p, 0));
      // R running from 0 to 1 gives a phase from +π down to −π.
      const double phi = (1.0 - 2.0 * R) * PI_10;
      const double s1 = s * std::cos(phi) + w * std::sin(phi);
      const double w1 = w * std::cos(phi) - s * std::sin(phi);
      // Undoes the normalisation: for a = 0, bb = 1, pos = 1, ang = 0 and φ = π/2, the particle
      // comes back with offset 0 and angle −1.
      x[static_cast<std::size_t>(u - 1)] = s1 / bb + X0;
      x[static_cast<std::size_t>(u)] = w1 * bb + s1 * a / bb + XP0;
    }
  }
  if (offsets) cloud_to_offsets(store, 1);
}

}  // namespace tarvo
