// The interactive envelope window: one handler, CURS, with its state in ENVELOPE_WINDOW_STATE.
// A click in the envelope plot steps a quadrupole or solenoid or fits the beam through the point,
// icons undo, redo, fit, zoom along the line, choose what is plotted and how pictures are drawn.
#pragma once

namespace tarvo {

class Program;

// mode −2 opens the window again with the stored range; −1 closes it; 0 opens it for elements
// a..b with fit kind c; 1 handles the click recorded in CLICK_STATE; 2 carries out icon a (for
// icon 25, c = 0 lets the refresh be skipped). Returns 1, or 0 when the window was closed or its
// element range is empty.
int CURS(Program& p, int mode, int a, int b, int c);
// The window takes the element range first..last of an envelope picture drawn without it (PENV),
// so that its refresh before a command line and the clicks on that picture keep the range.
void CURS_TAKE_RANGE(Program& p, int first, int last);

}  // namespace tarvo
