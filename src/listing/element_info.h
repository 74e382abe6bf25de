// The element information module: the short fixed-layout text of the info window (20 lines of 32
// characters) about one element, a picked point, the control-system selection, the beam state at a
// position or a phase-space picture, and its hand-over to the info window. One module with one
// saved state (LISTING_STATE.info); the texts are German in both dialog languages.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Shows element information. b: 1 the element el; 2 the next element of the home element's
// multipole range; 3 the next element of its attribute list; other values the current element
// again. el (read only when b = 1) with a = 1: > 0 element el with the walk record as the caller
// left it; < 0 element −el with a fresh walk on it; 0 the element displayed last. a: 1 along the
// line (parameter lines, distance from the element shown before); 2 on the floor plan, after which
// the element is the floor reference; 3 on the floor plan, keeping the reference. Returns 0.
int EL_INFO(Program& p, int el, int a, int b);

// Hands a text to the info window: fills INFO_BOX_STATE (title: the first 8 characters of `title`),
// draws it with INFOUT and records it in LAST_INFO. Returns 0.
int INFO_OUT(Program& p, std::string_view title, int partner, int element, int type, int flag, int lines, int length,
             std::string_view text);

// A picked point where there is no element: mode 4 a floor-plan point (x, y in mm), mode 3 a point
// along the line (x the position, y the aperture value); shows it with its distance from the point
// or element picked before, which it replaces as the reference. w is not read.
void EL_INFO_PICK(Program& p, int mode, float x, float y, int w);
// The current control-system selection (MEFI_SELECTION). Returns 0.
int EL_INFO_MEFI(Program& p);
// The beam state at path position z (mm) inside element n (0: INFO_ELEMENT; 1 or less: only the
// kinematic block), as the caller's calculation left it.
void EL_INFO_STATE(Program& p, int n, double z);
// The header text of a phase-space picture: turns (> 0 compressed, else element by element),
// particles (0 or less: ellipses), time t in s and the value u in kV.
void EL_INFO_PHASE(Program& p, int turns, int particles, double t, double u);

}  // namespace tarvo
