// RUN_FLAGS: the program-wide switches that commands set and many routines read. Each field says
// who sets it. Logical switches keep the system's form where it matters (all bits set = on);
// routines test bit 0.
#pragma once

#include <cstdint>

namespace tarvo {

struct RunFlags {
  std::int32_t protocol_switch = 0;     // bit 0: lines also go to the protocol file (command PROT; start-up)
  std::int32_t command_log_switch = 0;  // bit 0: the command log "log.mak" is open on unit 64 (start-up)
  std::int32_t trace_level = 0;         // 2 or more: diagnostic trace lines (command TEST)

  bool protocol_on() const { return (protocol_switch & 1) != 0; }
  bool command_log_on() const { return (command_log_switch & 1) != 0; }
};

}  // namespace tarvo
