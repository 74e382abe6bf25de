// ZOOM: the zoom of one diagram of the optics window, called by the mouse callbacks.
#pragma once

namespace tarvo {

class Program;

// mode 1 zooms diagram n into the rectangle x1..x2, y1..y2, −1 zooms out, 2 shifts, 0 toggles
// between the normal and the zoom window. Diagram n alone is redrawn from the display list and the
// zoom is recorded; back at the normal window the zoom window is outlined (not recorded).
void ZOOM(Program& p, int n, float x1, float x2, float y1, float y2, int mode);

}  // namespace tarvo
