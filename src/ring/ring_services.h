// Services of ring optics that the optics engine's fit quantities call: the periodic solution
// COSM, the closed orbit CLORB, the phase advance over a cell MYTEIL and the fixed-point values
// ISOFIX_AUSG. The ring issue builds them; until then each reports plainly that it is not
// available and returns a failure status, so that no caller takes a preset for a result.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tarvo {

class Program;

// Periodic solution of the line (mode "K"): writes its block into `results` from value offset + 1
// on and returns 0; 1 when it could not be computed. stable_h/stable_v: 1 stable, 0 not.
int COSM(Program& p, std::string_view mode, std::span<double> results, int& offset, int& stable_h, int& stable_v,
         int capacity);
// Closed orbit for the momentum offset of the start ray. status: minus the iterations on success;
// 1 singular, 2 no convergence, 3 the run failed, 4 not available.
void CLORB(Program& p, int& status);
// Phase advances (rad) from element `first` to `last` of the matched periodic beam. Returns 0 when
// computed.
int MYTEIL(Program& p, int first, int last, double& mu_h, double& mu_v);
// The four fixed-point quantities. Returns 0 when computed.
int ISOFIX_AUSG(Program& p, std::array<double, 4>& q);
// Closed orbit, one-turn tunes and coupled eigen-analysis into `result` (69 values), computed in
// dimension 6; the closed orbit becomes the reference start. a, b, c add a history entry when two
// of them are 1. Returns 0 when computed.
int SYNPAR_ORBIT(Program& p, std::array<double, 69>& result, int& a, int& b, int& c);

}  // namespace tarvo
