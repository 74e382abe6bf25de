// The diagram table: up to 257 diagrams per page, each a page rectangle in cm with a world window
// (a normal and a zoom set). PLDIAG selects a diagram and computes its transform from world to
// device units and its clip window; the companions set and read rectangles and windows, zoom,
// and turn a device point back into world units.
#pragma once

namespace tarvo {

class Program;

// n < 0: no diagram active; 0..256: select diagram n and compute its transform.
void PLDIAG(Program& p, int n);
// Page rectangle of diagram n (1..256; page open), cm.
void PLDIAG_SET_FRAME(Program& p, int n, float x0, float xlen, float y0, float ylen);
// The same for any diagram 0..256 without the page test (page set-ups).
void PLDIAG_INIT_FRAME(Program& p, int n, float x0, float xlen, float y0, float ylen);
void PLDIAG_GET_FRAME(Program& p, int n, float& x0, float& xlen, float& y0, float& ylen);
// The next PLDIAG_SET_WINDOW does nothing.
void PLDIAG_SKIP_WINDOW(Program& p);
// Normal world window of diagram n (1..256); a pair 0, 0 keeps that axis.
void PLDIAG_SET_WINDOW(Program& p, int n, float xmin, float xmax, float ymin, float ymax);
// The same for any diagram 0..256 without the skip switch and the page test.
void PLDIAG_INIT_WINDOW(Program& p, int n, float xmin, float xmax, float ymin, float ymax);
// The window of diagram n as drawn (a degenerate axis widened to the other axis's scale).
void PLDIAG_GET_WINDOW(Program& p, int n, float& xmin, float& xmax, float& ymin, float& ymax);
// Zoom window of diagram n: mode 1 into the rectangle, −1 out of it, 2 shift to centre (x1, x2).
void PLDIAG_ZOOM(Program& p, int n, float x1, float x2, float y1, float y2, int mode);
// World point and scales (device units per world unit) of device point (px, py) in diagram n.
void PLDIAG_PIXEL_TO_WORLD(Program& p, int n, float px, float py, float& xw, float& yw, float& xscale,
                           float& yscale);
// Switches diagram n between its normal (1) and zoom (2) window; mode 0 toggles. Returns the set.
int SET_ZOOM(Program& p, int n, int mode);

}  // namespace tarvo
