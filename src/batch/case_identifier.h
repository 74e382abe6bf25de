// BIGBOS: the 28-character identifier of a batch case, numbered across runs through the counter
// file "simpl" (file slot 13), or from the time of day and a letter when that file is unavailable.
#pragma once

#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// key: the system name (4 characters); id: read (its last four characters, the run-kind word) and
// written. A blank key asks for no new number: with the counter file in use id becomes the stored
// identifier, otherwise id stays.
void BIGBOS(Program& p, std::string_view key, FixedText<28>& id);

}  // namespace tarvo
