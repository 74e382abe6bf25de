// CLOUD_STORE and CLOUD_COUNTS: the particle clouds of module WOLKEN. Three clouds of equal size
// share one particle count n; each holds records 0..n + 2 (record 0 the central particle, 1..n the
// particles, n + 1 and n + 2 the mean and spread written by the centroid routine). Cloud 1 is the
// start cloud, cloud 2 the transported cloud, cloud 3 the saved cloud of the beam store. The
// cloud generator and the cloud-file readers fill cloud 1; the cloud transport writes cloud 2.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvo {

// One record of a cloud (CLOUD_PARTICLE).
struct CloudParticle {
  std::array<double, 6> x{};  // x, x', y, y', z, dp/p in the units of the engine's start ray (mm, rad, fraction)
  double first_value = 0.0;   // value 1 of the particle's PARTICLE_RECORD (its nuclear charge number)
  double charge_state = 0.0;  // charge state
  double mass_number = 0.0;   // mass in u
  double energy = 0.0;        // kinetic energy per u in eV/u
  std::int32_t mark = 0;      // record 0 of cloud 1: 1 while the store holds the alignment polygon's rays
  std::int32_t link = 0;      // chain word of the alignment polygon (cloud 2)
  std::int32_t status = 0;    // 0 in the beam; > 0 element that stopped it in the last transport; < 0 lost before
  std::int32_t spare = 0;     // carried over unchanged
};

struct CloudStore {
  std::int32_t allocation_status = 0;  // 0 after a successful allocation
  std::int32_t count = 0;              // particles n of every cloud; 0 = no cloud
  std::array<std::vector<CloudParticle>, 3> clouds;  // clouds 1..3 at index 0..2, records 0..n + 2 each

  // Record r (0..n + 2) of cloud c (1..3).
  CloudParticle& at(int c, int r) { return clouds[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r)]; }
  const CloudParticle& at(int c, int r) const {
    return clouds[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r)];
  }
  // Records 0..n of the clouds exist.
  bool holds_cloud() const {
    for (const auto& c : clouds)
      if (c.size() < static_cast<std::size_t>(count) + 1) return false;
    return count >= 0 && !clouds[0].empty();
  }
};

struct CloudCounts {
  double end_time = 0.0;        // s, flight-time clock at the end of the last transport
  double start_time = 0.0;      // s, time at which cloud 1 starts
  std::array<double, 6> MAX{};  // largest coordinates over the particles of the last transport
  std::array<double, 6> MIN{};  // smallest coordinates over the particles of the last transport
  std::int32_t current_cloud = 1;   // cloud selected last by the centroid routine or the cloud plots
  std::int32_t selected_count = 0;  // particles the last centroid averaged
  bool not_transported = false;     // the last transport stopped (an element it cannot apply, a line it
                                    // cannot compress): cloud 2 is the start cloud, no transported one
};

}  // namespace tarvo
