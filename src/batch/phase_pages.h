// The phase-space pages of the batch run: JORPLO records the current case (after drawing its
// envelope picture), JORPLO_ACCEPT records an acceptance case, JORPLO_PAGES draws the entrance
// page "EINGANG" and the exit page "AUSGANG" of every recorded case and acceptance set and empties
// the store, ELPLOM draws one ellipse around the current pen origin.
#pragma once

#include <array>

namespace tarvo {

class Program;

void JORPLO(Program& p);
// Records an acceptance case with the current 4×4 beam matrices and the centres (x, x', y, y').
void JORPLO_ACCEPT(Program& p, const std::array<double, 4>& entrance, const std::array<double, 4>& exit);
// Without a pointer (terminal frame) the pages go to "Fini.ps" in the program folder, which the
// first pages of a run begin anew and later pages extend; they are written under its temporary
// name, which the end of the run puts in its place (DAZUVOV).
void JORPLO_PAGES(Program& p);
// One ellipse: centre (xc, yc), second moments s21, s11, s22; mode 1 draws nothing, 2 dashed; kx, ky
// the scale slots (1..4) of the first (vertical) and second (horizontal) coordinate.
void ELPLOM(Program& p, double xc, double yc, double s21, double s11, double s22, int mode, int kx, int ky);

// The first value of minimum × (1, 2, 5, 10, 20, 50, ...) strictly above `extent`.
double nice_half_range(double extent, double minimum);

// Name of the pages' PostScript file of a run without a window.
inline constexpr const char* BATCH_PAGES_FILE = "Fini.ps";

}  // namespace tarvo
