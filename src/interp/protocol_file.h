// Records that the dispatcher and the command handlers write to the protocol file "prot": only
// while the protocol switch is on and the protocol unit is open.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/fio/items.h"

namespace tarvo {

class Program;

// Whether protocol records are written now: bit 0 of the protocol switch is on and the file is open.
bool protocol_open(Program& p);
// One record as it stands.
void protocol_record(Program& p, std::string_view record);
// Records written with a run-time format. Returns the status of the write (0 when nothing was written).
int protocol_formatted(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items);

}  // namespace tarvo
