// AUGIAS (see acceptance.h): the engine runs in its stepping request mode; after every step the
// polygons are cut by the step element's apertures and carried through the step's 2×2 blocks.
#include "diagnostics/acceptance.h"

#include <array>
#include <cmath>

#include "diagnostics/polygon_store.h"
#include "interp/output_path.h"
#include "model/apertures.h"
#include "model/constants.h"
#include "optics/matrix_algebra.h"
#include "optics/engine_state.h"
#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int STEPPING = 5;
constexpr int TEXT_ACCEPTANCE_RAY_LOST = 1809;
constexpr int STEP_FACTOR = 6;

bool thick(int type) { return (type >= 3 && type <= 6) || (type >= 23 && type <= 26); }

// Elements whose matrices are carried on into the next step instead of moving the polygon.
bool carried_on(int type) {
  switch (type) {
    case 13: case 14: case 16: case 19: case 20: case 29: case 30: case 31: case 37: case 38: case 39: return true;
    default: return false;
  }
}

void scale_steps(Program& p, bool up) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int end = std::min(p.CALC_CONTROL.END_ELEMENT, t.count);
  for (int e = 2; e <= end; ++e) {
    if (!thick(t.type(e))) continue;
    if (up)
      t.subtype(e) *= STEP_FACTOR;
    else
      t.subtype(e) /= STEP_FACTOR;
  }
}

bool identity_block(const Matrix6& C, int i) {
  return C(i, i) == 1.0 && C(i + 1, i + 1) == 1.0 && C(i, i + 1) == 0.0 && C(i + 1, i) == 0.0;
}

struct Limits {
  // Per plane: upper and lower at the entrance, upper and lower at the exit (lower as a distance).
  std::array<std::array<double, 4>, 2> fetched{};
  std::array<std::array<double, 2>, 2> entrance{};
};

}  // namespace

void AUGIAS(Program& p, int& status) {
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  reset_polygons(a, 2, false);
  const int kept_request = c.REQUEST_MODE;
  scale_steps(p, true);
  int last = 0;
  c.REQUEST_MODE = STEPPING;
  b.running_trajectory = b.start_trajectory;
  Limits lim;
  status = 0;
  const int end = std::max(c.END_ELEMENT, 1);
  for (;;) {
    c.RUN_LIMIT = 0;
    const std::array<double, 2> offset = {b.running_trajectory[0], b.running_trajectory[2]};
    const int engine = MATRIX_TRACK(p, 0, status);
    // A run the engine refused, stopped or in which it lost the central ray has traced the line
    // only partly, or not at all: there is no acceptance (and a refused run would be refused at
    // every further step). The engine names a refusal and a stop itself, a lost ray is named here.
    if (engine != ENGINE_DONE) {
      if (engine == ENGINE_PARTICLE_LOST) {
        const int lost = p.ENGINE_RUN_STATE.current_element;
        show_message(p, TEXT_ACCEPTANCE_RAY_LOST, {t.label(lost).trimmed(), lost - 1}, 0);
      }
      status = ACCEPTANCE_ENGINE_FAILED;
      break;
    }
    if (static_cast<long long>(c.RUN_LIMIT) > static_cast<long long>(std::max<int>(c.PERIOD_COUNT, 1)) * end) {
      status = 0;
      break;
    }
    const int element = (c.RUN_LIMIT - 1) % end + 1;
    if (element != last) {
      for (int plane = 0; plane < 2; ++plane) {
        auto& f = lim.fetched[static_cast<std::size_t>(plane)];
        ELAPER(p, element, -2 - plane, f[0], f[1], f[2], f[3]);
        lim.entrance[static_cast<std::size_t>(plane)] = {f[0], f[1]};
      }
      last = element;
    }
    Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    const std::array<bool, 2> identity = {identity_block(C, 1), identity_block(C, 3)};
    if (identity[0] || identity[1])
      for (int plane = 0; plane < 2; ++plane) {
        const auto& f = lim.fetched[static_cast<std::size_t>(plane)];
        lim.entrance[static_cast<std::size_t>(plane)] = {f[2], f[3]};
      }
    for (int plane = 1; plane <= 2 && status == 0; ++plane) {
      const auto& w = lim.entrance[static_cast<std::size_t>(plane - 1)];
      if (w[0] == NO_VALUE && w[1] == NO_VALUE) continue;
      const double u = w[0] - offset[static_cast<std::size_t>(plane - 1)];
      const double l = -w[1] - offset[static_cast<std::size_t>(plane - 1)];
      if (u == 0.0 && l == 0.0 && identity[static_cast<std::size_t>(plane - 1)]) continue;
      if (u <= l) {
        status = 1;
        break;
      }
      if (clip_polygon(a, plane, l, u, element) != ClipResult::Done) status = 2;
    }
    if (status != 0) break;
    if (!carried_on(t.type(element))) {
      for (int plane = 1; plane <= 2; ++plane) {
        if (identity[static_cast<std::size_t>(plane - 1)]) continue;
        const int i = 2 * plane - 1;
        for_chain(a, plane, [&](int n) {
          std::array<double, 4>& x = node_coords(a, n);
          const double pos = x[2], ang = x[3];
          x[2] = C(i, i) * pos + C(i, i + 1) * ang;
          x[3] = C(i + 1, i) * pos + C(i + 1, i + 1) * ang;
        });
      }
      MATIDN(C, 6);
    }
  }
  if (status == ACCEPTANCE_ENGINE_FAILED) {
    c.RUN_LIMIT = RUN_LIMIT_NONE;  // the engine's run is over already
  } else if (status > 0) {
    c.RUN_LIMIT = RUN_LIMIT_NONE;
    int finishing = 0;
    MATRIX_TRACK(p, 0, finishing);
  } else {
    MATRIX(p);
  }
  c.REQUEST_MODE = kept_request;
  scale_steps(p, false);
  if (status == ACCEPTANCE_ENGINE_FAILED) {
    // Nothing of the partly cut polygons is an acceptance: whoever reads them finds none.
    for (int plane = 1; plane <= 2; ++plane) a.VERTEX_COUNT[static_cast<std::size_t>(plane)] = 0;
  }
  if (status != 0) return;
  const Matrix6& M = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  for (int plane = 1; plane <= 2; ++plane) {
    const int i = 2 * plane - 1;
    map_back(a, plane, M(i, i), M(i, i + 1), M(i + 1, i), M(i + 1, i + 1));
  }
}

}  // namespace tarvo
