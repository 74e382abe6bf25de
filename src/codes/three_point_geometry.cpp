// The three-point geometry test (see three_point_geometry.h).
#include "codes/three_point_geometry.h"

#include <cmath>

#include "model/constants.h"
#include "model/element_queries.h"
#include "program/program.h"

namespace tarvo {

// The result must not alias v or w, because later components read entries that earlier lines have
// already overwritten.
void VEKPRO(Point3& result, const Point3& v, const Point3& w) {
  result[0] = v[1] * w[2] - v[2] * w[1];
  result[1] = v[2] * w[0] - v[0] * w[2];
  result[2] = v[0] * w[1] - v[1] * w[0];
}

// A subtype 4 element gives x and y, and any other subtype gives z. If both elements have the same
// subtype, the partner's values win.
void SETX(const Program& p, Point3& point, int e, int partner) {
  const ElementTable& t = p.ELEMENT_TABLE;
  point = {0.0, 0.0, 0.0};
  for (int k : {e, partner}) {
    if (t.subtype(k) == 4) {
      point[0] = t.param(k, 4);
      point[1] = t.param(k, 5);
    } else {
      point[2] = t.param(k, 4);
    }
  }
}

int VOLL_DANEBEN_XYZ(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                     double& distance) {
  const Point3 b = {x2 - x1, y2 - y1, z2 - z1};
  const Point3 c = {x3 - x1, y3 - y1, z3 - z1};
  Point3 a{};
  // |c × b| / |b| is the height of the parallelogram spanned by c and b. For the points (0,0,0),
  // (2,0,0), (1,3,0) this gives 6/2 = 3.
  VEKPRO(a, c, b);
  const double length = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  distance = length == 0.0 ? 0.0 : std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) / length;
  return 0;
}

int VOLL_DANEBEN(const Program& p, int e1, int e2, int e3, double& distance) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int e[3] = {e1, e2, e3};
  int status = 0;
  // The loop keeps the last failing k, which gives the highest-numbered bad element. The range
  // check comes first, so type() is only asked of indices in range.
  for (int k = 0; k < 3; ++k)
    if (e[k] < 2 || e[k] > MAX_ELEMENTS) status = k + 1;
  if (status != 0) return status;
  for (int k = 0; k < 3; ++k)
    if (t.type(e[k]) != 16 || t.subtype(e[k]) / 2 != 2) status = k + 1;
  if (status != 0) return status;
  Point3 q[3];
  for (int k = 0; k < 3; ++k) SETX(p, q[k], e[k], ELPART(p, e[k], -1, 1));
  return VOLL_DANEBEN_XYZ(q[0][0], q[0][1], q[0][2], q[1][0], q[1][1], q[1][2], q[2][0], q[2][1], q[2][2], distance);
}

}  // namespace tarvo
