// Runs of the matrix engine for the diagnostics: MATRVB with the matrices and rays kept.
#include "diagnostics/engine_runs.h"

#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Reads the engine's cumulative matrix and running trajectory after MATRVB and sets c = ray_out −
// R·ray_in, so that ray_out = R·ray_in + c; with R the identity, ray_in component 1 at 1 and
// ray_out at 3, c is 2 there.
void take_offset(Transfer& t, const Program& p) {
  t.R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  t.ray_out = p.BEAM_STATE.running_trajectory;
  for (int i = 1; i <= 6; ++i) {
    double s = t.ray_out[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= 6; ++j) s -= t.R(i, j) * t.ray_in[static_cast<std::size_t>(j - 1)];
    t.c[static_cast<std::size_t>(i - 1)] = s;
  }
}

}  // namespace

Transfer run_from_start(Program& p, int to, int calc_mode, int dimension, int kind) {
  Transfer t;
  t.ray_in = p.BEAM_STATE.start_trajectory;
  MATRVB(p, 1, to, calc_mode, dimension, kind);
  take_offset(t, p);
  return t;
}

Transfer run_between(Program& p, int from, int to, int calc_mode, int dimension, int kind) {
  if (from <= 2) return run_from_start(p, to, calc_mode, dimension, kind);
  Transfer t;
  // This first run only supplies the entering ray; the second MATRVB then leaves R covering
  // from..to alone.
  t.ray_in = run_from_start(p, from - 1, calc_mode, dimension, kind).ray_out;
  MATRVB(p, from, to, calc_mode, dimension, kind);
  take_offset(t, p);
  return t;
}

}  // namespace tarvo
