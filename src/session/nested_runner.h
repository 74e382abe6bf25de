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

namespace tarvo {

class Program;

inline constexpr int QUEUE_LEVELS = 32;        // texts a run can take, and runs that can be nested
inline constexpr int QUEUE_TEXT_LENGTH = 255;  // characters of a queued text

using QueuedText = FixedText<QUEUE_TEXT_LENGTH>;

// MACRO_QUEUE: the texts queued for the next run (the level counter is their number) and the
// number of runs under way. Each run of mode 1 takes the queued texts into a frame of its own, so
// that a run started by a command of another run neither feeds the other's texts again nor ends
// it early.
struct MacroQueue {
  std::vector<QueuedText> queued;  // entries 1..level
  std::int32_t runs = 0;           // mode-1 runs under way (nested ones included)
};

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
