// Services of ring optics that the optics engine's fit quantities and the ring routines call: the
// periodic solution COSM, the closed orbit CLORB, the phase advance over a cell MYTEIL and the
// fixed-point values ISOFIX_AUSG (ring/fixed_points.cpp).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "optics/transfer_matrices.h"

namespace tarvo {

class Program;

// Whether the one-turn matrix couples the planes: one of its eight coupling terms is not 0.
bool one_turn_coupled(const Matrix6& R);
// The phase advance μ (rad, in [0, 2π)) of plane i (1 horizontal, 3 vertical) of the one-period
// matrix R as the periodic solution takes it: the arccosine of the half trace, 2π minus that when
// R(i, i+1) < 0. False for a plane without a phase advance: |cos μ| > 1 (unstable) or
// |sin μ| < 1e-14 (degenerate).
bool period_phase(const Matrix6& R, int i, double& mu);
// Runs the ordinary line once and keeps its full tunes (0 for a plane without one) as the tunes
// from which the compressed forms of the line choose theirs. Called before a compression.
void note_uncompressed_tunes(Program& p);

// Periodic solution of the line: mode "S" uses the matrices as they stand (running the engine only
// when a recalculation is pending), "K" runs the engine once with the compaction coefficients, any
// other letter runs it once more in the ordinary way. Writes slots 1..20 of the ring vector into
// `results` (slot s at index s − 1; 1..16 preset to NO_VALUE, 17..20 to 0) and sets `offset` to 12.
// stable_h/stable_v: 1 when the plane is stable and its tune was computed, 0 otherwise; where the
// matrix couples the planes, stability and tune are those of the eigen-mode that lives mostly in
// the plane (eigen_modes). The whole periods of a tune are those the last run of the engine
// counted on the ordinary line; a compressed form takes the tune nearest to the ring's before the
// compression. Returns 0; 1 (nothing written)
// when fewer than 20 slots are given.
int COSM(Program& p, std::string_view mode, std::span<double> results, int& offset, int& stable_h, int& stable_v,
         int capacity);
// Closed orbit for the momentum offset of the start ray, written into the start ray: Newton steps
// until one tracked turn brings the start ray back to itself (to 1e-9 of its size in mm and mrad),
// then with space charge the matched-beam loop. status: minus the extra passes on success; 1
// singular, 2 no convergence after 12 steps, 3 an engine run failed (start ray given back).
void CLORB(Program& p, int& status);
// Phase advances (rad, in [0, 2π)) from the entrance of element `first` to the end of `last`, from
// the periodic ellipse of the whole line; 0 for a plane without stable periodic motion. The start
// beam is put back. Returns 0.
int MYTEIL(Program& p, int first, int last, double& mu_h, double& mu_v);
// The four extraction quantities of the fixed-point analysis (horizontal plane, the stored fixed
// point and septum): the jump per turn |J| and the septum angle at the middle momentum, the
// separatrix area·1000 (π mm·mrad), and the change of the septum angle over the momentum spread.
// q = 1, 2, 3, 4 and the status of the compression (1 or 2) when the line cannot be compressed;
// otherwise 0.
int ISOFIX_AUSG(Program& p, std::array<double, 4>& q);

}  // namespace tarvo
