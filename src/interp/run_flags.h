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
  // The report word: 0 in interactive work; the PostScript report sets 1 while the beam-line diagram
  // only hands over its scales, 2 while it draws its pages, and 0 again at its end. While it is not
  // 0 the display list records nothing and the status strip is not drawn.
  std::int32_t REPORT_WORD = 0;
  bool status_refresh = false;          // the status texts are rewritten when the command ends (dispatcher)
  // The completion code: outcome of a system selection (1 a system is loaded, 2 a new system is to be
  // defined, 3 the user declined to give one) and the follow-up code of the beam commands (KEMI,
  // BLOW set 1 after a change: the pass runs and every result is recalculated; 2 only the results;
  // 3 nothing). The dispatcher sets 3 before every handler.
  std::int32_t RUN_MODE_WORD = 0;
  // Per plane (x, y): the job end takes the beam flags of the next job from them (PLAK, GANZ, KAKZ, TEIL).
  bool JOB_END_PLANE_FLAGS[2] = {false, false};
  // Switches of the beam and the job end (system library: system load, FINI, /TRA, PUTM).
  // The x member of the job's per-plane beam flags, read by the job end. KART sets it when it changed
  // nothing, KEMI and BLOW when they kept the x plane, ATYP/BTYP/AUFL as their print switch, AUSG and
  // AELL to the end-orbit test (the reference trajectory at the end is off the axis); a load clears it.
  bool emittance_switch = false;
  bool emittance_companion = false;  // the y member of the pair (KEMI, BLOW: the y plane was kept; job end)
  bool single_particle = false;      // single-particle mode is chosen (ELLI, EINZ; system load)
  bool coupling = false;             // the start beam has x-y coupling or a correlation with dp/p (KOPPTEST)
  bool normal_period = false;        // a normal period is defined (NPER)
  bool STRUCTURE_OUTPUT_PENDING = false;  // the stored matrices belong in the next job record (PUTM, GETM, KOMP)
  bool STRUCTURE_UNCHANGED = false;  // the structure is unchanged since the last job (FINI sets it, SKIP clears it)
  bool carry[2] = {false, false};        // the two carry switches of the job end
  bool output_pair[2] = {false, false};  // the output pair switches of the job end (ELLI, EINZ, PUMA clear them)
  bool fifth_job_switch = false;     // set by the batch evaluation when it reads a job back

  // Switches of the optics engine.
  bool EXACT_DIPOLE = false;          // dipoles follow the reference trajectory exactly (MORD mode 1); copied at every run start
  std::int32_t FGEN_TIME_MODE = 1;    // 1: function generators follow the time the caller passes; 0: the fixed time (TFMODE)
  bool FGEN_TRACE = false;            // function-generator trace lines (test command)

  bool protocol_on() const { return (protocol_switch & 1) != 0; }
  bool command_log_on() const { return (command_log_switch & 1) != 0; }
};

}  // namespace tarvo
