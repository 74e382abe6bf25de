// The least-squares fit: RECH drives the fit quantities of the rows to their targets by Newton
// steps, damped where the full step fails (numerical derivatives from FUMA, steps applied by KORR),
// with a line search on chi = sqrt(Σ (weight·(target − value))²); WICHT evaluates chi for a trial
// step.
#pragma once

#include <span>

namespace tarvo {

class Program;

// Outcomes of RECH.
enum FitStatus : int {
  FIT_CONVERGED = 0,     // chi fell below the threshold
  FIT_NO_ROWS = 1,       // no fit variables
  FIT_BAD_CODES = 2,     // a row's quantity cannot be evaluated, or two rows name the same quantity
  FIT_GAVE_UP = 3,       // no step reduces chi any more, the pass limit, or a failed quantity
  FIT_NO_REDUCTION = 4,  // no step factor reduced chi (RECH_MESS's "divergence"; RECH itself gives 3)
};

// Runs the fit of the active rows. steps: Newton steps applied (not written for statuses 1 and 2).
// The variables end at the best point reached; one undo takes the whole fit back.
void RECH(Program& p, int& steps, int& status);
// Whether the rows' quantities are at their targets now: chi below the threshold, with weights that
// are all below 1 raised together so that the largest is 1 (weights say how the rows weigh against
// each other and convert their units; small weights alone do not make a target reached). Runs the
// engine as needed; false when a quantity cannot be computed.
bool fit_targets_reached(Program& p);
// Chi of the trial step f·step(r) (f the search factor); the variables are left as they were.
void WICHT(Program& p);
// threshold 0: back to the previous threshold; otherwise the new chi threshold.
void RECH_LIMIT(Program& p, double threshold);
// The chi values of the last fit, one per evaluation; returns their number.
int RECH_HISTORY(const Program& p, std::span<double> values);
// Moves the variable of `row` and its coupled elements by `step` (times each element's fit scale,
// against it for a negative coupling code); record = 1 enters each change in the undo journal.
void KORR(Program& p, int row, double step, int record);
// The derivative matrix by one-sided differences. Returns false (after an error line) when a step
// cannot be formed or a quantity cannot be computed; the variables are as before either way.
bool FUMA(Program& p);

}  // namespace tarvo
