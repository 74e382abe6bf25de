// The info window's mouse callback and the press of one of its buttons from code; they act on
// the element the info window shows.
#pragma once

#include "platform/frame/frame.h"

namespace tarvo {

class Program;

// The info window's mouse callback (registered by the main program with the event mask 71): a left
// click on an active button presses it and carries out its action on the element shown.
void INFO_MAUS(Program& p, const MouseEvent& event);
// Presses button k from code when it is in its normal state.
void I_KNOPF(Program& p, int k);

}  // namespace tarvo
