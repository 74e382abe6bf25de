// The node pool of ACCEPTANCE_DATA (see polygon_store.h). The cut walks the polygon's edges once
// and is the clipping of a closed polygon against a band.
#include "diagnostics/polygon_store.h"

namespace tarvo {

namespace {

// Half-width of the start square; each plane starts as the corners (±1000, ±1000) in components 3
// and 4.
constexpr double SQUARE = 1000.0;

// Returns a reference into NODE_NEXT, so assigning to it relinks a chain; 0 marks the end of a
// chain.
int& next(AcceptanceData& a, int n) { return a.NODE_NEXT[static_cast<std::size_t>(n)]; }

}  // namespace

void reset_polygons(AcceptanceData& a, int kind, bool entrance) {
  // Links every node 1..NODE_POOL into one chain ending in 0; the nodes from 11 on become the free
  // chain.
  for (int i = 1; i < NODE_POOL; ++i) next(a, i) = i + 1;
  next(a, NODE_POOL) = 0;
  a.NODE_ELEMENT.fill(0);
  constexpr double corner[5][2] = {{SQUARE, SQUARE}, {-SQUARE, SQUARE}, {-SQUARE, -SQUARE}, {SQUARE, -SQUARE}, {SQUARE, SQUARE}};
  for (int plane = 0; plane < 2; ++plane)
    for (int k = 0; k < 5; ++k) {
      // Plane 0 takes nodes 1..5 and plane 1 nodes 6..10; the fifth corner repeats the first and
      // is the closing node.
      const int n = 5 * plane + k + 1;
      std::array<double, 4>& c = node_coords(a, n);
      c[2] = corner[k][0];
      c[3] = corner[k][1];
      if (entrance) c[0] = c[2], c[1] = c[3];
    }
  for (int plane = 1; plane <= 2; ++plane) {
    a.VERTEX_COUNT[static_cast<std::size_t>(plane)] = 4;
    a.FIGURE_KIND[static_cast<std::size_t>(plane)] = kind;
  }
  a.FIRST_NODE[1] = 1;
  a.FIRST_NODE[2] = 6;
  a.free_head = 11;
}

// Walks `edges` edges Q→P from the first node, with S as the last kept node. An edge with both
// ends inside is kept. An edge with both ends on the same outer side frees Q. Otherwise an outside
// Q is slid along the edge onto its bound, and a new node is made where the edge leaves the band.
ClipResult clip_polygon(AcceptanceData& a, int plane, double xl, double xh, int element) {
  int& count = a.VERTEX_COUNT[static_cast<std::size_t>(plane)];
  int& first = a.FIRST_NODE[static_cast<std::size_t>(plane)];
  const int edges = count;
  int Q = first, S = 0;
  bool kept = false;
  auto above = [&](int n) { return node_coords(a, n)[2] > xh; };
  auto below = [&](int n) { return node_coords(a, n)[2] < xl; };
  auto keep_and_advance = [&](int before_next, int P) {
    kept = true;
    S = before_next;
    Q = P;
  };
  for (int k = 0; k < edges; ++k) {
    const int P = next(a, Q);
    if (P == 0) return ClipResult::ChainBroken;
    const bool q_in = !above(Q) && !below(Q), p_in = !above(P) && !below(P);
    if (q_in && p_in) {
      keep_and_advance(Q, P);
      continue;
    }
    if ((above(Q) && above(P)) || (below(Q) && below(P))) {
      // Drops Q: S, or the chain head if nothing is kept yet, now leads to P, and Q goes to the
      // front of the free chain.
      count -= 1;
      if (S != 0) next(a, S) = P;
      if (!kept) first = P;
      next(a, Q) = a.free_head;
      a.free_head = Q;
      Q = P;
      continue;
    }
    std::array<double, 4>& q = node_coords(a, Q);
    const std::array<double, 4>& pc = node_coords(a, P);
    // The two ends lie on different sides of a bound, so their positions differ and the slope is
    // finite. For example, with band [0, 10], Q = (−5, 0) and P = (5, 10) give s = 1, and Q moves
    // to (0, 5).
    const double s = (q[3] - pc[3]) / (q[2] - pc[2]);
    if (!q_in) {
      const double x = below(Q) ? xl : xh;
      q[3] += (x - q[2]) * s;
      q[2] = x;
      a.NODE_ELEMENT[static_cast<std::size_t>(Q)] = element;
      if (p_in) {
        keep_and_advance(Q, P);
        continue;
      }
    }
    const double x = below(P) ? xl : xh;
    // Q already sits on the bound that P lies beyond, so the crossing is Q itself and no node is
    // added.
    if (x == q[2]) {
      keep_and_advance(Q, P);
      continue;
    }
    const int N = a.free_head;
    // With the free chain empty, the plane is left as cut so far.
    if (N == 0) return ClipResult::PoolUsedUp;
    a.free_head = next(a, N);
    count += 1;
    next(a, Q) = N;
    next(a, N) = P;
    std::array<double, 4>& n = node_coords(a, N);
    n[2] = x;
    n[3] = q[3] + (x - q[2]) * s;
    a.NODE_ELEMENT[static_cast<std::size_t>(N)] = element;
    keep_and_advance(N, P);
  }
  // After the loop Q is the closing node; it gets the first vertex's coordinates because that
  // vertex may have moved or been dropped.
  node_coords(a, Q)[2] = node_coords(a, first)[2];
  node_coords(a, Q)[3] = node_coords(a, first)[3];
  return ClipResult::Done;
}

void map_back(AcceptanceData& a, int plane, double m11, double m12, double m21, double m22) {
  // Uses the adjugate over the determinant D, applied to every node of the chain, the closing node
  // included.
  const double D = m11 * m22 - m12 * m21;
  for_chain(a, plane, [&](int n) {
    std::array<double, 4>& c = node_coords(a, n);
    c[0] = (m22 * c[2] - m12 * c[3]) / D;
    c[1] = (m11 * c[3] - m21 * c[2]) / D;
  });
}

}  // namespace tarvo
