// FIT_STATE: what the fit engine keeps from call to call: the iteration's threshold and chi
// history, the two fit sets' saved settings, the recorded variable values, the save area of a
// temporary fit, the standard-variable search, the evaluation sweep of the fit quantities and the
// quick fit's search results. The fit's 6x6 work matrices live in TRANSFER_MATRICES.FIT_VALUES
// (fit_matrix() below) and its line-search words in BEAM_STATE.fit_values (FIT_SEARCH_STATE).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/one_based.h"
#include "optics/fit_constraints.h"
#include "optics/fit_state_records.h"

namespace tarvo {

class Program;

double& fit_matrix(Program& p, FitMatrix m, int i, int j);
double* fit_matrix_data(Program& p, FitMatrix m);

}  // namespace tarvo
