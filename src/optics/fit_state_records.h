// The records and constants that optics/fit_state.h works on, apart from its routines so that
// `Program` can hold them. FIT_STATE: what the fit engine keeps from call to call: the iteration's
// threshold and chi history, the two fit sets' saved settings, the recorded variable values, the
// save area of a temporary fit, the standard-variable search, the evaluation sweep of the fit
// quantities and the quick fit's search results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/one_based.h"
#include "optics/fit_constraints.h"

namespace tarvo {

class Program;

// The chi values of one fit, one per evaluation: the fit's pass limit keeps within them.
inline constexpr int FIT_HISTORY = 100;

// The iteration of RECH (FIT_ITERATION_STATE).
struct FitIterationState {
  double chi_threshold = 0.1;           // a pass whose chi is below it has converged (GROB 0.1, FEIN 0.001)
  double previous_threshold = 0.1;      // the threshold before the last change; RECH_LIMIT(0) goes back to it
  double determinant_limit = 1.7e38;    // beyond ±this derivative determinant a pass takes no full Newton step
  std::int32_t search_limit = 28;       // trials of one pass's step search, counted from 0
  std::int32_t evaluation_count = 0;    // chi values of the last fit (steps + 1)
  std::array<float, FIT_HISTORY> history{};  // entry k (index k − 1): chi of the k-th evaluation, single precision
};

// The two fit sets' settings (FIT_SET_STATE); index 1 and 2 are the sets.
struct FitSetState {
  bool recording = true;                                 // FITN_RECORD stores the variables' values
  OneBased<std::int16_t, 2> saved_mode{};                // calculation mode the set was used in; −1 none
  OneBased<std::int16_t, 2> saved_end{};                 // end element of the set; 0 none
  OneBased<std::int16_t, 2> saved_dimension{};           // dimension of the set; 0 none
  OneBased<bool, 2> saved_single_particle{};             // single-particle switch of the set
  FitSetState() { saved_mode.fill(-1); }
};

// One save level of the active fit definition (FIT_SAVE_AREA), for a temporary fit.
struct FitSaveArea {
  std::int32_t end_element = 0;               // end element at the save
  OneBased<FitRow, FIT_ROWS> rows;             // the six rows, variables and codes of both sets
  OneBased<double, FIT_ROWS> weight, target, recorded;  // WEIGHT(1..6), TARGET(1..6), recorded values of the active set
  std::vector<std::int32_t> codes;            // fit-variable codes (word 3) of elements 1..codes.size()
};

// The standard-variable search of VSTD (VSTD_SEARCH) and its candidate list (CANDIDATE_LIST).
struct VstdSearch {
  std::int32_t current = 0;        // next element to examine; 0 = no search under way
  std::int32_t list_position = 0;  // position of the current candidate in the list (list mode)
  std::int32_t family_code = 0;    // code of the family opened last
  std::int32_t first_sign = 1;     // sign of the strength of the current family's first member
  std::vector<std::int32_t> candidates;  // distinct elements in the order the beam passes them (position k at k − 1)
};

// The evaluation sweep of AUSG (FIT_QUANTITY_STATE).
struct FitQuantityState {
  std::int32_t evaluation_mode = 0;  // 0: fit evaluation with the inverse-beta substitution; else plain values
  std::int32_t call_count = 0;       // calls with i ≠ 0 since the sweep began
  double cell_constant = 0.0;        // C = 0.1·(cell length in mm)² of the substitution
  bool periodic_done = false, phases_done = false, fixed_points_done = false;
  std::array<bool, 2> floor_done{};  // floor position of point 1 (centre) and 2 (exit) taken
  std::int32_t periodic_offset = 12; // offset of the periodic solution's block in RESULT_BUFFER
  std::array<double, 2> phase_advance{};       // rad, horizontal and vertical, over the cell
  std::array<std::array<double, 6>, 2> floor{};  // LOCUS values of the two points
  std::array<double, 4> fixed_points{};        // ISOFIX_AUSG values
  // A quantity of this sweep could not be computed (a run refused, a closed orbit not found, a
  // service not available); the fit stops instead of using the value. Cleared by the sweep start.
  bool failed = false;
  bool failure_reported = false;     // the failure's error line was printed in this sweep
};

struct FitState {
  FitIterationState iteration;
  FitSetState sets;
  OneBased<OneBased<double, FIT_ROWS>, 2> recorded_values;  // FIT_RECORDED_VALUES(set, row)
  FitSaveArea save;
  VstdSearch vstd;
  FitQuantityState quantities;
  std::int32_t qfit_found = 0;    // element reported by the quick fit's last variable search
  std::int32_t qfit_found2 = 0;   // result of its releasing searches
};

// The four work matrices of the fit in TRANSFER_MATRICES.FIT_VALUES, element (i, j) at
// (i − 1) + 6·(j − 1) of its block.
enum class FitMatrix : int {
  Derivatives = 0,  // FIT_DERIVATIVES: (j, k) d(quantity k)/d(variable j); identity beyond the rows; then its inverse
  Steps = 1,        // FIT_STEPS: (1, r) the step (Newton or damped) of variable r (the base values while FUMA runs)
  Inverse = 2,      // FIT_INVERSE: copy of the inverted derivative matrix
  Residuals = 3,    // FIT_RESIDUALS: (1, r) TARGET(r) − value(r) of the latest evaluation
};

// Words of FIT_SEARCH_STATE in BEAM_STATE.fit_values (index 0..5).
enum FitSearchWord : int {
  SEARCH_FACTOR = 0,      // step factor f of the current trial
  SEARCH_GROWTH = 1,      // growth factor of the damping after a step that fails
  SEARCH_BEST_FACTOR = 2, // factor of the best trial
  SEARCH_CHI0 = 3,        // chi at the start of the pass
  SEARCH_CHI = 4,         // chi of the latest evaluation
  SEARCH_BEST_CHI = 5,    // best chi: the printed result of a fit
};

}  // namespace tarvo
