// VOLL_DANEBEN: the distance of a point from the straight line through two others, with the points
// taken from system-start elements (element entry) or given as coordinates.
#pragma once

#include <array>

namespace tarvo {

class Program;

using Point3 = std::array<double, 3>;

// Points from the system-start elements e1, e2, e3 (type 16, subtype 4 or 5, each with its partner).
// Status 0 and `distance` set, or k = 1, 2, 3 for the highest-numbered unusable element (distance
// untouched).
int VOLL_DANEBEN(const Program& p, int e1, int e2, int e3, double& distance);
// The distance of point 3 from the line through points 1 and 2; 0 when points 1 and 2 coincide
// (no line, and point 3 is taken as lying on it). Returns 0.
int VOLL_DANEBEN_XYZ(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                     double& distance);
// The point of a system-start element and its partner: x, y from subtype 4, z from subtype 5.
void SETX(const Program& p, Point3& point, int e, int partner);
// result = v × w.
void VEKPRO(Point3& result, const Point3& v, const Point3& w);

}  // namespace tarvo
