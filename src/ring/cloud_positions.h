// How the particles of a cloud are kept. The later build keeps every record as a position; the
// earlier build keeps records 1..n as offsets from record 0 of the same cloud (the reference
// particle), record 0 and the mean and spread records n + 1, n + 2 as positions. Readers take
// positions through cloud_position; code that works on a whole cloud turns it into positions
// first and back into the stored form afterwards.
#pragma once

#include <array>
#include <cstddef>

#include "program/program.h"

namespace tarvo {

// Whether records 1..n of the clouds are offsets from their record 0: in the earlier build, while
// the store holds a beam (not the rays of the alignment polygon, which are kept as they are).
inline bool cloud_offsets(const Program& p) {
  const CloudStore& s = p.CLOUD_STORE;
  return p.earlier_build() && !(s.holds_cloud() && s.at(1, 0).mark == 1);
}

// Whether records 0..n of cloud c exist.
inline bool cloud_present(const CloudStore& s, int c) {
  return c >= 1 && c <= 3 && s.count >= 0 && s.clouds[static_cast<std::size_t>(c - 1)].size() > static_cast<std::size_t>(s.count);
}

// The coordinates of record r of cloud c as a position.
inline std::array<double, 6> cloud_position(const Program& p, int c, int r) {
  const CloudStore& s = p.CLOUD_STORE;
  std::array<double, 6> x = s.at(c, r).x;
  if (r < 1 || r > s.count || !cloud_offsets(p)) return x;
  const std::array<double, 6>& x0 = s.at(c, 0).x;
  for (std::size_t k = 0; k < 6; ++k) x[k] += x0[k];
  return x;
}

// Records 1..n of cloud c from offsets to positions, and back.
inline void cloud_to_positions(CloudStore& s, int c) {
  if (!cloud_present(s, c)) return;
  const std::array<double, 6> x0 = s.at(c, 0).x;
  for (int r = 1; r <= s.count; ++r)
    for (std::size_t k = 0; k < 6; ++k) s.at(c, r).x[k] += x0[k];
}
inline void cloud_to_offsets(CloudStore& s, int c) {
  if (!cloud_present(s, c)) return;
  const std::array<double, 6> x0 = s.at(c, 0).x;
  for (int r = 1; r <= s.count; ++r)
    for (std::size_t k = 0; k < 6; ++k) s.at(c, r).x[k] -= x0[k];
}

}  // namespace tarvo
