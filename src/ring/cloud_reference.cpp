// WOLKEN_SOLL: the start cloud and the start trajectory.
#include "ring/cloud_reference.h"

#include <array>
#include <cstddef>

#include "program/program.h"
#include "ring/cloud_positions.h"

namespace tarvo {

void WOLKEN_SOLL(Program& p, int mode) {
  CloudStore& store = p.CLOUD_STORE;
  const int n = store.count;
  if (n <= 0 || !store.holds_cloud()) return;
  auto& start = p.BEAM_STATE.start_trajectory;
  CloudParticle& reference = store.at(1, 0);
  if (mode == 1) {
    start = reference.x;
    return;
  }
  if (mode != 2) return;
  std::array<double, 6> shift{};
  for (std::size_t k = 0; k < 6; ++k) shift[k] = start[k] - reference.x[k];
  reference.x = start;
  // Particles kept as offsets from record 0 move with it.
  if (cloud_offsets(p)) return;
  for (int i = 1; i <= n; ++i)
    for (std::size_t k = 0; k < 6; ++k) store.at(1, i).x[k] += shift[k];
}

}  // namespace tarvo
