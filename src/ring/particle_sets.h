// The particle sets of the fixed-point analysis (ring/particle_set_area.h): the header access of
// the set in hand, the generators and reorderings of the sets, the separatrix lookup, the point
// count and the listing, and the command file of single rays "P.MAK".
#pragma once

#include <array>
#include <string_view>

namespace tarvo {

class Program;

// The eight header words of the set at the current-set pointer; nothing outside slots 1..220182.
void HEADER(Program& p, std::array<int, 8>& w);
// Stores word k where character k of `mask` is '1' (narrowed to 16 bits).
void HEADER_SET(Program& p, std::string_view mask, const std::array<int, 8>& w);

// Writes a start set of kind 5..10 (grid, raster, ellipse, ellipse pairs, line, line pairs) in the
// plane of coordinates ia, ib between (a1, b1) and (a2, b2), every other coordinate on the start
// ray; append = 0 starts the store afresh, else the set follows the last set PUNGEN wrote.
void PUNGEN(Program& p, int append, int ia, int ib, int kind, int na, int nb, float a1, float b1, float a2, float b2);
// Rotates the points of sets first..last within blocks of `period` points by `shift` places.
void PUNTAU(Program& p, int first, int last, int period, int shift);
// The second coordinate of the stored separatrix (kind-3 sets) at first coordinate x, linearly
// interpolated. Returns 0 when found, 1 when not.
int SEPPUN(Program& p, float x, float& y);
// The number of stored points of all sets; 0 without particle sets.
int PURZEL(Program& p);
// Lists the sets of kind `kind` (0 all) on `unit`.
void PRIPUN(Program& p, int unit, int kind);
// Writes the command file "P.MAK" that traces n rays of the start beam (mode 1 ellipse, 2 random,
// 3 line, 4 x–y ring) and plots them (plot 1 phase space, 2 envelope).
void PUNGEN_HH(Program& p, int n, int planes, int mode, double param, int plot);

// The plane code 100·c1 + 10·c3 + c5 of the phase-space display selection.
int displayed_plane_code(const Program& p);

}  // namespace tarvo
