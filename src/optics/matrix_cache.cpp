// MATROSE and MATROSE_TRANS. The run that fills the cache stops after every element (run limit)
// and continues where it stopped, so the whole line costs one pass of the engine.
#include "optics/matrix_cache.h"

#include <algorithm>
#include <new>

#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The run dimension: 4 when CALC_DIMENSION is 4, and 6 for any other value.
int dimension(const Program& p) { return p.CALC_CONTROL.CALC_DIMENSION == 4 ? 4 : 6; }

// Stores all 36 entries of the cumulative matrix, then the offset D(i) = X(i) − Σ R(i, j)·S(j) at
// index 35 + i. For i above n the offset is 0, so with n = 4 the entries at 40 and 41 are 0.
void copy_state(const Program& p, std::array<double, 42>& r) {
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const BeamState& b = p.BEAM_STATE;
  std::copy(R.a.begin(), R.a.end(), r.begin());
  const int n = dimension(p);
  for (int i = 1; i <= 6; ++i) {
    double d = 0.0;
    if (i <= n) {
      d = b.running_trajectory[static_cast<std::size_t>(i - 1)];
      for (int j = 1; j <= n; ++j) d -= R(i, j) * b.start_trajectory[static_cast<std::size_t>(j - 1)];
    }
    r[static_cast<std::size_t>(35 + i)] = d;
  }
}

}  // namespace

int MATROSE(Program& p) {
  MatrixCache& m = p.MATRIX_CACHE;
  CalcControl& c = p.CALC_CONTROL;
  const int end = c.END_ELEMENT;
  // A change of end element discards the old records. If allocation fails, cached_end stays 0, so
  // MATROSE_TRANS refuses every element.
  if (end != m.cached_end) {
    m.records.clear();
    m.records.shrink_to_fit();
    m.cached_end = 0;
    if (end >= 1) {
      try {
        m.records.resize(static_cast<std::size_t>(end));
      } catch (const std::bad_alloc&) {
        m.records.clear();
        return 1;
      }
    }
    m.cached_end = end;
  }
  bool running = true;
  // RUN_LIMIT = el makes each engine call stop after element el. The next call resumes from there,
  // so record el is taken right after el is done.
  for (int el = 2; el <= end && running; ++el) {
    c.RUN_LIMIT = el;
    // On failure the run limit and the resume state are reset, so the next MATRIX call starts a
    // fresh run.
    if (MATRIX(p) != ENGINE_DONE) {
      m.records.clear();
      m.cached_end = 0;
      c.RUN_LIMIT = RUN_LIMIT_NONE;
      p.ENGINE_RUN_STATE.RESUME_STATE = RESUME_NEW_RUN;
      return 1;
    }
    // A run that reached the end of the line before el leaves its end state for the rest.
    running = p.ENGINE_RUN_STATE.RESUME_STATE != RESUME_NEW_RUN;
    copy_state(p, m.records[static_cast<std::size_t>(el - 1)]);
    if (!running)
      for (int rest = el + 1; rest <= end; ++rest) m.records[static_cast<std::size_t>(rest - 1)] = m.records[static_cast<std::size_t>(el - 1)];
  }
  c.RUN_LIMIT = RUN_LIMIT_NONE;
  // When the loop ended with the run still suspended, one call without a limit finishes it.
  if (running) MATRIX(p);
  return 0;
}

int MATROSE_TRANS(Program& p, int element, const std::array<double, 6>& ray_in, std::array<double, 6>& ray_out) {
  const MatrixCache& m = p.MATRIX_CACHE;
  if (element < 2 || element > m.cached_end || static_cast<std::size_t>(element) > m.records.size()) {
    ray_out = ray_in;
    return 1;
  }
  const std::array<double, 42>& r = m.records[static_cast<std::size_t>(element - 1)];
  const int n = dimension(p);
  for (int i = 1; i <= 6; ++i) {
    if (i > n) {
      ray_out[static_cast<std::size_t>(i - 1)] = ray_in[static_cast<std::size_t>(i - 1)];
      continue;
    }
    // For example, with n = 4, ray_out(1) = D(1) + R(1, 1)·x1 + … + R(1, 4)·x4, and x5 and x6 are
    // copied.
    double s = r[static_cast<std::size_t>(35 + i)];
    for (int j = 1; j <= n; ++j) s += r[static_cast<std::size_t>((i - 1) + 6 * (j - 1))] * ray_in[static_cast<std::size_t>(j - 1)];
    ray_out[static_cast<std::size_t>(i - 1)] = s;
  }
  return 0;
}

}  // namespace tarvo
