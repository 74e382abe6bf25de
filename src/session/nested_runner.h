// The nested command runner: menu actions, mouse handlers, the expert console, the import path and
// the envelope window run command texts through TARVO_CALL, and the status dialog runs single
// commands by number through TARVO_ANW. Everything runs on the program thread: the frames queue
// menu and mouse actions and run them while the program waits for input.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/fixed_text.h"
#include "session/session_state.h"

namespace tarvo {

class Program;

// mode 1: queues the text and runs the queued texts as input lines, one whenever the command
// reader asks for a new line, until it asks for one and none is left; returns 0. A 33rd run
// nested inside 32 others is refused with a message and returns −1.
// mode 0: queues the text only; returns the new level, or −31 when the level has reached 31 (a
// text beyond the 31st is refused with a message and not queued).
// mode −1: forgets the last queued text; mode −2: empties the queue; both return the new level.
// Other modes change nothing and return 0. A text longer than 255 characters is cut.
int TARVO_CALL(Program& p, int mode, std::string_view text);

// Runs command `command` (1..180) once with the argument record as it stands, then stores the
// given values (at most five) into argument slots 1.., and when the command asks for its
// arguments lets it go on once with them.
void TARVO_ANW(Program& p, int command, std::initializer_list<std::optional<double>> values = {});

}  // namespace tarvo
