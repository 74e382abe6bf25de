// ISOFIX: the command FIXI's interactive analysis of resonant slow extraction from a ring, with its
// entry ISOFIX_SETPAR (the septum position); the fixed-point values ISOFIX_AUSG are computed in
// ring/fixed_points.cpp (declared in ring_services.h).
#pragma once

namespace tarvo {

class Program;

// mode −1 ends an open run; 1 handles the click recorded in CLICK_STATE (diagram,
// world position); 2 completes an axis assignment; any other value starts a run with N = a1 turns
// (and cloud and grid sizes), M = a2 periods per transformation and K = a3 turns of the second arm
// and of the dynamic aperture. Returns 0 when the run is over or did not start, 1 to wait for the
// next click, 2 to wait for a key.
int ISOFIX(Program& p, int a1, int a2, int a3, int mode);
// Sets the septum position (mm). Returns 0.
int ISOFIX_SETPAR(Program& p, double x);
// The septum bar into the fixed-point window (when a septum is set).
void BAR_PLOT(Program& p);
// The icon bar of the fixed-point window.
void ICONLEISTE_KOMP(Program& p);

}  // namespace tarvo
