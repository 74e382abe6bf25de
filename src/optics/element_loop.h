// Internal to the matrix engine: the element loop that the run entries hand over to, and the run
// set-up that loads the start state.
#pragma once

namespace tarvo {

class Program;

// Where run_engine begins: a new run after its set-up, the loop head of a run stopped after an
// element, or the recording of the slice at which a run stopped in request mode 5.
enum class EngineStage { Begin, LoopHead, SliceOutput };

// Walks the line from `start` until the run ends, stops at the run limit or is aborted. Returns
// the run's EngineStatus.
int run_engine(Program& p, EngineStage start);

// 1/γ² = 1/(1 + (βγ)²) of the tracked particle at momentum deviation dp: βγ = P·(1 + dp)/E0 with
// P its momentum per charge and E0 its rest energy per charge; 0 for backward travel.
double inverse_gamma_squared(const Program& p, double dp);

// Run set-up of a new run (state word 0). Returns false, after an error line, when the run cannot
// be made (no particle defined, dp/p of −1 or below); nothing of the run state is changed then
// except the flags of the entry.
bool run_setup(Program& p);

}  // namespace tarvo
