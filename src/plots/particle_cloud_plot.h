// WOLKENPLOT: one particle cloud in the current diagram of the phase-space window, as a histogram
// of one coordinate (or the colour-scale legend of the density picture), as a density picture, as
// a scatter picture, or as the corner-point polygon of an alignment study.
#pragma once

namespace tarvo {

class Program;

// ih, iv: horizontal and vertical coordinate (iv < 1: histogram of ih); icloud 1..3 (else the
// cloud selected last); ifold: fold selector of z; mode: 0 markers, 1 open polyline, 2 closed
// polyline, 3 density picture (legend in a histogram diagram).
void WOLKENPLOT(Program& p, int ih, int iv, int icloud, int ifold, int mode);

}  // namespace tarvo
