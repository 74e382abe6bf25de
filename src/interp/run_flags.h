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
  bool stripper_changed = false;        // KELE changed a stripper; KELE runs VARUS before a field conversion; VARUS clears it
  std::int32_t length_changed = 0;      // 1: KELE addressed a length (parameter 4); FINI reads and resets it
  std::int32_t FIRST_STRIPPER = 0;      // first stripper with a positive parameter 4 (random position); VARUS
  bool STRIPPER2_SEEN = false;          // VARUS met a stripper or degrader of subtype 2
  bool STRAGGLING_SEEN = false;         // VARUS met a straggling element with a non-zero spread
  bool MARK753_SEEN = false;            // VARUS met a miscellaneous element of subtype 753
  bool procedure_running = false;       // the commands of a stored procedure run (KELE then returns state 2)
  bool status_refresh = false;          // the status texts are rewritten when the command ends (dispatcher)
  // Outcome of a system selection: 1 a system is loaded (also KEMI), 2 a new system is to be defined,
  // 3 the user declined to give one; the dispatcher sets 3 before every handler.
  std::int32_t RUN_MODE_WORD = 0;
  // Per plane (x, y): the job end takes the beam flags of the next job from them (PLAK, GANZ, KAKZ, TEIL).
  bool JOB_END_PLANE_FLAGS[2] = {false, false};

  bool protocol_on() const { return (protocol_switch & 1) != 0; }
  bool command_log_on() const { return (command_log_switch & 1) != 0; }
};

}  // namespace tarvo
