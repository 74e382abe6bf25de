// The pen-plot call PLOTX: a point in world units of the selected diagram with a pen code, mapped to
// device units, clipped against the diagram's clip window (with corner routing ECKBALL and the
// closing of paths that began outside) and sent to the PostScript writer and the screen driver.
#pragma once
#include <cstddef>

#include "plotlib/pen_plot_records.h"

namespace tarvo {

class Program;

// Pen codes: 3 move, 2 draw (with DRAW_PEN), 1 point; 101..200 as code − 100; above 200 sets
// DRAW_PEN := code − 200 (466 and 753 do nothing); a negative code makes the point the new pen origin.
void PLOTX(Program& p, float x, float y, int ipen);
// PLOTX(p, x[k], y[k], 2) for k = 0..n−1 in order: the drawn points of a curve.
void PLOTX_DRAW(Program& p, const float* x, const float* y, std::size_t n);

// Corner routing of the clipper: mode 1 from the exit edge to the entry edge, mode 2 closes the
// path back to its first entry point.
void ECKBALL(Program& p, int pen, int mode);

}  // namespace tarvo
