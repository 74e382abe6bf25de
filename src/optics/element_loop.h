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

// What the velocity of the tracked particle at momentum deviation dp gives an element: 1/γ² (the
// factor that turns a length into the (5,6) entry of a drift) and the lag 1 − β0/β against the
// reference particle, which turns the path S of an exact ray into its gain of l: l = (L − S) +
// lag·S. dp is the deviation of the particle's momentum per charge from the reference's; its
// velocity follows from that momentum and its own mass and charge. Both 0 for backward travel.
struct FlightFactors {
  double inv_gamma_sq = 0.0;
  double lag = 0.0;
};
FlightFactors flight_factors(const Program& p, double dp);

// Run set-up of a new run (state word 0). Returns false, after an error line, when the run cannot
// be made (no particle defined, dp/p of −1 or below); nothing of the run state is changed then
// except the flags of the entry.
bool run_setup(Program& p);

}  // namespace tarvo
