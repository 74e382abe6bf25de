// The matrix engine: its run entries, the start-state control and the partial runs. A run walks
// the line from the start element to the end element of CALC_CONTROL (once per period) and
// computes the cumulative first-order matrix, the running trajectory and the beam, recording and
// listing per slice as the request mode asks. A run stops resumably at the run limit; the next call
// of any run entry continues it (ENGINE_RUN_STATE).
#pragma once

#include <array>
#include <vector>

#include "model/start_beam.h"
#include "optics/engine_state.h"

namespace tarvo {

class Program;

// A new run from the start element in the current request mode, or the continuation of a stopped
// run. Returns an EngineStatus: 0 when the run ended or stopped at the run limit.
int MATRIX(Program& p);
// With a stopped run: continues it at `element`; otherwise a new run from `element`. Mode 1: stop
// after one element, end element 20000; mode 2: run to `element` and end there; mode 3: no run
// limit. The end element stays as the mode left it.
int MATRIX_RUN(Program& p, int element, int mode);
// A tracking run: the beam matrix is carried only with space charge. The callers pass mode 1 for
// an ordinary line and 1 − the compression state otherwise; every run of the engine counts the
// betatron turns (BEAM_STATE.TURNS_COUNTED), whatever the mode. `status` is set to 0 when a new run
// starts and to 1 when the tracked particle is lost.
int MATRIX_TRACK(Program& p, int mode, int& status);
// Start-state control (MATRIX_START_STATE): 1 (and every value but 2, 3, 4) freezes the state
// reached as the start of later runs; 2 discards it; 3 switches it off; 4 switches it back.
void MATRIX_SETSTART(Program& p, int mode);
// Runs the engine over elements from..to with a temporary calculation mode and dimension
// (dimension ≤ 0 keeps it); from > 2 first moves the start ray to the end of element from − 1.
// kind 1 MATRIX, 2 MATRIX_TRACK(0), 3 the compressed-line tracker. Puts every setting back and
// marks the results for recalculation.
void MATRVB(Program& p, int from, int to, int calc_mode, int dimension, int kind);

// Saves the state of a run stopped after an element (optics/engine_state.h says what it holds).
void ENGINE_SAVE(const Program& p, EngineCheckpoint& k);
// Puts a state saved after an element back as a run stopped there: the next MATRIX goes on with
// the element after it. Values of those records that a run neither reads nor writes (the fit's
// values, the preparation pass's sums) stay as they are now.
void ENGINE_RESUME(Program& p, const EngineCheckpoint& k);
// Whether two saved states are the same to the byte in every value a run reads: the run limit,
// the work matrices and the values ENGINE_RESUME leaves as they are aside.
bool ENGINE_SAME(const EngineCheckpoint& a, const EngineCheckpoint& b);

}  // namespace tarvo
