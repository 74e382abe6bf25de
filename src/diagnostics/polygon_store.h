// The node pool of ACCEPTANCE_DATA shared by the emittance figure and the acceptance: the start
// square, the walk over a plane's chain and the cut of a plane's polygon to a band of positions.
#pragma once

#include <array>

#include "program/program.h"

namespace tarvo {

enum class ClipResult { Done, PoolUsedUp, ChainBroken };

// A fresh pool: both planes the square ±1000 × ±1000 in components 3 and 4 (and 1, 2 when
// `entrance` too), 4 vertices, figure kind `kind`, free chain from node 11, no cutting elements.
void reset_polygons(AcceptanceData& a, int kind, bool entrance);

inline std::array<double, 4>& node_coords(AcceptanceData& a, int n) { return a.NODE_COORDS[static_cast<std::size_t>(n)]; }

// Calls f for each node of the plane's chain, the closing node included.
template <typename F>
void for_chain(AcceptanceData& a, int plane, F f) {
  int n = a.FIRST_NODE[static_cast<std::size_t>(plane)];
  for (int k = 0; k <= a.VERTEX_COUNT[static_cast<std::size_t>(plane)] && n != 0; ++k, n = a.NODE_NEXT[static_cast<std::size_t>(n)]) f(n);
}

// Cuts the plane's polygon (components 3, 4) to xl ≤ position ≤ xh. A vertex on a bound is inside;
// a vertex moved onto a bound or made there names `element` as the one that cut it.
ClipResult clip_polygon(AcceptanceData& a, int plane, double xl, double xh, int element = 0);

// Components 1, 2 := the inverse of the 2×2 map (m11, m12; m21, m22) applied to components 3, 4.
void map_back(AcceptanceData& a, int plane, double m11, double m12, double m21, double m22);

}  // namespace tarvo
