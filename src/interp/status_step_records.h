// The records and constants that interp/status_step.h works on, apart from its routines so that
// `Program` can hold them. STATUS_FLAGS: the state words of the stored procedures and the status
// words of the command window's status line, and STATZ, the status step that copies the calculation
// state into the status words after a command and has the status line shown where it changed.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvo {

class Program;

// Whether a stored procedure is being run is RUN_FLAGS.procedure_running (KELE reads it there).
struct StatusFlags {
  std::int32_t PROC_COUNT = 0;   // highest stored-procedure number in use, 0..20 (#PRO, #END, LESP)
  bool PROC_RECORDING = false;   // a definition is open between "#PRO" and "#END"
  bool PROC_REFUSED = false;     // "#PRO" refused the open definition: nothing is recorded up to "#END"
  bool PROC_FULL = false;        // the open definition holds its 9 entries: further commands are dropped

  // The status words, written only by STATZ and read only by STATUP. Words marked "index" pick the
  // short text that the status line shows.
  std::int16_t SW_RANGE = 1;       // index: 1 "ganz" the whole line is calculated, 2 "teil" a part of it
  std::int16_t SW_END = 0;         // end element of the calculation minus one
  std::int16_t SW_MODE = 1;        // index: calculation mode + 1: "ELLI", "EINZ", "PUMA"
  std::int16_t SW_DIM = 0;         // dimension of the calculation, 4 or 6
  std::int16_t SW_PARTICLE = 1;    // index: "PNUL" no separate particle, "PREL" a separate particle
  std::int16_t SW_FITSET = 1;      // index: active fit set "FIT1", "FIT2"
  std::int16_t SW_FITROWS = 0;     // number of fit rows
  std::int16_t SW_COMPRESSED = 1;  // index: "EXPA" expanded, "KOMP" compressed
  std::int16_t SW_INTENSITY = 1;   // index: "i=0" no beam intensity, "i>0" an intensity
  float SW_EMIT_X = 0.0f;          // horizontal emittance, mm·mrad
  float SW_EMIT_Y = 0.0f;          // vertical emittance, mm·mrad
  float SW_MASS = 0.0f;            // mass number of the reference particle
  float SW_CHARGE = 0.0f;          // charge state of the reference particle
  float SW_BETA = 0.0f;            // |velocity| of the reference particle in percent of c
};

// STATZ's own state.
struct StatusStepState {
  // True when the changed parts of the status line have been shown since the last recomputation.
  bool STATUS_SHOWN = true;
  // The status-line writer of the beam-line plots (STATUP); the dispatcher installs it. Empty:
  // there is no status line to write, STATZ only keeps the words.
  std::function<void(Program&, int k)> STATUP;
};

}  // namespace tarvo
