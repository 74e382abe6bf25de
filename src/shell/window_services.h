// Shell services for the graphics window: the registry of the plot windows' mouse callbacks
// (MAUSESPECK) and the callbacks themselves, the rubber band of a zoom box, the replay of a
// recorded click (EXTRAMAUS), the "+cursor" line (CURSOR_LOG), the menu action that starts the
// interactive envelope window (M_CURS) and the refresh of the windows after input (UPDATE).
#pragma once

#include <string>

#include "platform/frame/frame.h"

namespace tarvo {

class Program;

// Plot types whose mouse callback can be registered on the graphics window.
enum PlotMouseType : int {
  PLOT_MOUSE_NONE = 0,
  PLOT_MOUSE_ENVELOPE = 1,
  PLOT_MOUSE_PHASE_SPACE = 2,
  PLOT_MOUSE_FLOOR_PLAN = 3,
  PLOT_MOUSE_FIXED_POINTS = 4,
  PLOT_MOUSE_REMOVE = 5,
  PLOT_MOUSE_MAGNET_BARS = 6,
};

inline constexpr int PLOT_MOUSE_MASK = MOUSE_LBUTTONDOWN | MOUSE_LBUTTONUP | MOUSE_LBUTTONDBLCLK | MOUSE_RBUTTONDOWN | MOUSE_MOVE;

// Mode 0 reports the plot type whose callback is registered on the graphics window (0 none);
// modes 1..4 and 6 remove the registered callback and register that type's, any other mode only
// removes it. The mode is kept for UPDATE and EXTRAMAUS. Every frame takes the callback: the
// terminal frame's "::mouse" lines reach it as the desktop's clicks do. The result is 0 on a frame
// without a pointer, which brings no clicks of its own: the commands then ask for their clicks.
int MAUSESPECK(Program& p, int mode);
// The mode kept by the last MAUSESPECK call with a mode other than 0.
int mouse_mode(const Program& p);

// The callbacks of the plot windows, in the frame's callback form.
void PENV_MAUS(Program& p, const MouseEvent& e);
void PELL_MAUS(Program& p, const MouseEvent& e);
void PSUR_MAUS(Program& p, const MouseEvent& e);
void FIXI_MAUS(Program& p, const MouseEvent& e);
void QPGRAD_MAUS(Program& p, const MouseEvent& e);

// The earlier build's one right-click handler of the graphics window (registered at start with the
// right-button-down mask): labels a resonance line in the tune chart, hands the click to the
// envelope window, or shows the information of the element nearest to the click in the floor plan.
void MAUSTEST(Program& p, const MouseEvent& e);
// The earlier build's plot-type handlers leave the right button to MAUSTEST.
inline constexpr int EARLIER_PLOT_MOUSE_MASK = PLOT_MOUSE_MASK & ~MOUSE_RBUTTONDOWN;

// Inverts the dotted rubber band between two pixel corners; drawing it twice restores the
// picture. Corners in mixed directions or an empty box draw nothing. Returns 0.
int RECHTECK(Program& p, int x1, int y1, int x2, int y2);

// Saves (mode 1) or restores (mode 2) the pixels of the graphics window in the rectangle from
// (x1, y1) up to but not including (x2, y2), corners in any order, in slot 1 or (any other slot
// value) slot 2. A restore puts the slot's pixels back from the rectangle's top-left corner, as far
// as both the slot and the rectangle reach. Other modes do nothing. Returns 0, 1 for an empty
// rectangle and 2 for one of more than RECHTECK_S_LIMIT pixels; both leave slot and window alone.
inline constexpr int RECHTECK_S_LIMIT = 4000;
int RECHTECK_S(Program& p, int x1, int y1, int x2, int y2, int slot, int mode);

// Repeats the action of the click in CLICK_STATE for the kept mouse mode (the resonance label of
// the phase-space window, the fixed-point window's click). Returns the kept mode.
int EXTRAMAUS(Program& p);

// Writes the "+cursor" line of CLICK_STATE to the protocol file (while it is open) and to
// "log.mak" (while input is recorded); returns flag, or 0 with nothing written for flag ≤ 0.
int CURSOR_LOG(Program& p, int flag);
// The "+cursor" line of CLICK_STATE.
std::string cursor_line(const Program& p);

// The menu action of the interactive envelope window: registers its mouse callback and starts the
// envelope mode over the whole line; sets `flag` to false.
void M_CURS(Program& p, bool& flag);

// Refreshes the windows after input or a command: the envelope window, or the info window, by the
// kept mouse mode; the command window's prompt comes back; the focus stays where it was.
void UPDATE(Program& p, int arg);

}  // namespace tarvo
