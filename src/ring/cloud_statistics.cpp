// SCHWERSTAB: centroid and spread of the selected particles of a cloud.
#include "ring/cloud_statistics.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "program/program.h"
#include "ring/cloud_positions.h"

namespace tarvo {

int SCHWERSTAB(Program& p, int cloud, int selection) {
  CloudStore& store = p.CLOUD_STORE;
  CloudCounts& counts = p.CLOUD_COUNTS;
  // A cloud number outside 1..3 leaves the current cloud as it is.
  if (cloud >= 1 && cloud <= 3) counts.current_cloud = cloud;
  const int c = counts.current_cloud;
  const int n = store.count;
  // Records n + 1 and n + 2 must exist to take the results; without them nothing is written,
  // though the current cloud may already have changed.
  if (n <= 0 || !store.holds_cloud() || store.clouds[static_cast<std::size_t>(c - 1)].size() < static_cast<std::size_t>(n) + 3)
    return cloud;
  auto chosen = [&](const CloudParticle& q) {
    if (selection == 1) return q.status == 0;
    if (selection == 2) return q.status != 0;
    return true;
  };
  std::array<double, 6> mean{};
  int m = 0;
  for (int i = 1; i <= n; ++i) {
    const CloudParticle& q = store.at(c, i);
    if (!chosen(q)) continue;
    ++m;
    // cloud_position adds record 0 in the offset form, so the statistics are always of positions.
    const std::array<double, 6> x = cloud_position(p, c, i);
    for (std::size_t k = 0; k < 6; ++k) mean[k] += x[k];
  }
  // With none selected the mean stays all zeros.
  if (m > 0)
    for (double& v : mean) v /= m;
  std::array<double, 6> spread{};
  if (m > 1) {
    for (int i = 1; i <= n; ++i) {
      const CloudParticle& q = store.at(c, i);
      if (!chosen(q)) continue;
      const std::array<double, 6> x = cloud_position(p, c, i);
      for (std::size_t k = 0; k < 6; ++k) spread[k] += (x[k] - mean[k]) * (x[k] - mean[k]);
    }
    // Sample deviation: values 1 and 3 give mean 2, squared sum 2, and √(2/1) ≈ 1.414.
    for (double& v : spread) v = std::sqrt(v / (m - 1));
  }
  store.at(c, n + 1).x = mean;
  store.at(c, n + 2).x = spread;
  counts.selected_count = m;
  return cloud;
}

}  // namespace tarvo
