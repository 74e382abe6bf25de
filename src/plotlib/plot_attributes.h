// The attribute, colour, fill, clear and graphic-input calls of the plot interface: they pass
// colour, line and fill attributes to the devices in force, paint the path collected since the
// last move, clear the graphics window, and find the diagram under a click.
#pragma once

#include <span>

namespace tarvo {

class Program;

// Attribute array: element 0 the count n of the elements that follow; 1 fill colour, 4 line
// colour, 5 line style 1..6, 6 line width (tenths of a point); 7 a new default fill mode, 8 a fill
// mode to apply at once; −1 leaves an element as it was.
using PlotAttributes = std::span<const int>;

// Fill colour on the devices in force.
void COLOURX(Program& p, int icol);
// 1 outline, 2 fill, 3 both; 0 the default mode; −1..−3 set the default mode; others nothing.
void FILLAREAX(Program& p, int mode);
void SETGRATTX(Program& p, PlotAttributes iattr);
// Clears the graphics window (nothing on a PostScript page).
void CLEARX(Program& p);
// Finds the first active diagram 1..256 holding device point (x, y): idiag := it, x, y := the world
// point, xscale, yscale := the pick tolerance in world units. idiag := 0 when none holds it (x, y
// stay pixels) and for key 42 (no usable input).
void CURSORY(Program& p, int& idiag, float& x, float& y, float& xscale, float& yscale, int key);

}  // namespace tarvo
