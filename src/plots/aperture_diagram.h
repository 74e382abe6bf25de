// The beam-line aperture diagram (PLAPER) over the path length s with every element drawn as a
// block or an aperture outline, the envelope plot (PLENV) over it, and the element drawing they
// share: the band-clipped block KLOTZPLOT, the aperture outline SAGITTARIUS and the misalignment
// correction YJKORR of the outlines.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// Draws the aperture diagram of the elements first..last (> 0 replaces the requested range) into
// diagram `diagram` (≤ 0: a plain frame in diagram |diagram|). display_mode 1 outline, 2 fill to
// the edges (4 read as 1); drawing_mode 1 draws only after a change, 2 draws, 3 draws into the
// present picture; kind > 0 is the plot kind of this call; window_flag 0 takes the s range from
// the diagram's window. title: its first 28 characters title a new picture.
void PLAPER(Program& p, int first, int last, int diagram, int display_mode, int drawing_mode, int kind,
            int window_flag, std::string_view title);
// The axis-label pair of plot kind k (selection: the matrix term of kind 8); returns its length.
int EBBZ(int k, int selection, std::string& text);

// The envelope plot: curves of the current plot kind over s, in display_mode 2 and 3 with the
// aperture diagram drawn over them. kind > 0 and calc_mode 0..2 are this call's plot kind and
// calculation mode.
void PLENV(Program& p, int diagram, int display_mode, int kind, int calc_mode, int spare);

// The element drawing of the diagram's walk: draws APERTURE_WALK's current element; returns true
// when the walk selects attribute 0 after it (thick, slit and thin elements).
bool draw_aperture_element(Program& p);
void KLOTZPLOT(Program& p, float s1, float s2, float y1, float y2, float y3, float y4, float ylo, float yhi);
void SAGITTARIUS(Program& p);
float YJKORR(Program& p, float s, float y, int n);
void YJKORR_SET(Program& p, double slope, double offset, float s, int c, int n);
void YJKORR_LIMITS(Program& p);
void YJKORR_STEP(Program& p);

}  // namespace tarvo
