// SYNC_MIX: the phase mixing of the start cloud. Every particle keeps its Courant–Snyder invariant
// about the start ray with respect to the entered start ellipse and gets a random betatron phase.
#pragma once

namespace tarvo {

class Program;

// Mixes records 1..n of cloud 1 in x, x' and then in y, y' (one random number per particle and
// plane). A plane whose entered σ11 is not above 0 or whose ε/σ11 is negative stays unmixed and is
// reported with an error line.
void SYNC_MIX(Program& p);

}  // namespace tarvo
