// KOMP: one turn of the line folded into matrix elements. The matrix engine steps through the turn
// element by element; every stretch of linear elements becomes one external matrix (type 12) whose
// record maps a ray x to Rs·x + d, exact on the reference trajectory, and every kick is copied
// between them. The user's elements stay parked behind the compressed list, switched off; the
// expansion gives them back and hands the strengths of the kick copies to them. EXPA undoes
// whichever compression is in force.
#include "ring/compression.h"

#include <algorithm>
#include <cstdlib>

#include "model/active_passive.h"
#include "model/element_queries.h"
#include "model/element_stretches.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"
#include "model/undo_journal.h"
#include "interp/status_step.h"
#include "program/program.h"
#include "ring/ring_parameters.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int FIRST_KOMP_MATRIX = 11;
constexpr int LAST_KOMP_MATRIX = EXTERNAL_MATRIX_COUNT;

enum class ElementClass { Linear, Kick, Generator, PassedOver };

ElementClass element_class(int type, int subtype) {
  if ((type >= 1 && type <= 12) || type == 19 || type == 20 || (type >= 23 && type <= 28) || type == 32 ||
      type == 33 || type == 34 || type == 36)
    return ElementClass::Linear;
  if (type == 15 || type == 17 || type == 18 || type == 21 || type == 22 || type == 35 || (type == 16 && subtype == 9))
    return ElementClass::Kick;
  if (type == 39) return ElementClass::Generator;
  return ElementClass::PassedOver;
}

// A multipole of order digit 0..2 without coupling and without a function generator is linear: its
// matrix stays in the stretch.
bool folded_multipole(const Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = std::abs(t.type(e));
  if (type != 21 && type != 22) return false;
  return t.subtype(e) % 10 <= 2 && t.coupling(e) == 0 && p.ELEMENT_AUX.GENERATOR_INDEX[e] == 0;
}

// The running compression: the stretch under way and the list being built behind the line.
struct Compressor {
  Program& p;
  CompressionStore& store;
  std::array<double, 6> u{};  // reference ray at the start of the stretch
  std::array<double, 6> w{};  // reference ray after its last linear element
  Matrix6 Rs = Matrix6::identity();
  double L = 0.0;
  bool open = false;
  int rows = 0;  // new elements written behind the line (rows N+1 .. N+rows)
  int status = KOMP_DONE;

  Compressor(Program& prog) : p(prog), store(prog.COMPRESSION_STORE) {}

  int N() const { return store.count_before; }

  bool room() {
    if (N() + rows + 1 <= MAX_ELEMENTS) return true;
    status = KOMP_TABLE_FULL;
    return false;
  }

  bool flush() {
    if (store.last_matrix >= LAST_KOMP_MATRIX) {
      status = KOMP_NO_MATRIX_ROOM;
      return false;
    }
    if (!room()) return false;
    const int m = ++store.last_matrix;
    ExternalMatrices& X = p.EXTERNAL_MATRICES;
    X.in_use[static_cast<std::size_t>(m - 1)] = -1;
    for (int i = 1; i <= 6; ++i) {
      double d = w[static_cast<std::size_t>(i - 1)];
      for (int j = 1; j <= 6; ++j) {
        X.at(m, i, j) = Rs(i, j);
        d -= Rs(i, j) * u[static_cast<std::size_t>(j - 1)];
      }
      X.at(m, i, 7) = d;
    }
    ElementTable& t = p.ELEMENT_TABLE;
    const int row = N() + ++rows;
    t.clear_element(row);
    t.type(row) = 12;
    t.subtype(row) = m;
    t.param(row, 4) = L;
    t.param(row, 6) = 1.0;
    t.param(row, 7) = 1.0;
    L = 0.0;
    open = false;
    return true;
  }

  // An exact copy of element e (second text, device name and parameter 8 included).
  bool copy(int e, bool kick) {
    if (!room()) return false;
    const int row = N() + ++rows;
    p.ELEMENT_TABLE.copy_element(e, row);
    if (kick) store.kicks.push_back(KickCopy{rows, e});
    return true;
  }

  void restart_stretch() {
    BeamState& b = p.BEAM_STATE;
    p.TRANSFER_MATRICES.CUMULATIVE_MATRIX = Matrix6::identity();
    Rs = Matrix6::identity();
    u = w = b.running_trajectory;
  }

  // Treats element e, just computed by the engine in super period P.
  bool treat(int e, int P) {
    const ElementTable& t = p.ELEMENT_TABLE;
    BeamState& b = p.BEAM_STATE;
    const int type = t.type(e);
    ElementClass k = element_class(type, t.subtype(e));
    if (k == ElementClass::Kick && folded_multipole(p, e)) k = ElementClass::Linear;
    switch (k) {
      case ElementClass::Linear:
        w = b.running_trajectory;
        Rs = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
        L += ELNG(p, e);
        open = true;
        return true;
      case ElementClass::Generator:
        // The generator is defined once; later super periods meet the same definition again.
        return P != 1 || copy(e, false);
      case ElementClass::Kick: {
        const int period = t.subtype(e) / 10;
        if (period != 0 && period != P) {
          b.running_trajectory = w;
          p.TRANSFER_MATRICES.CUMULATIVE_MATRIX = Rs;
          return true;
        }
        if (open && !flush()) return false;
        if (!copy(e, true)) return false;
        restart_stretch();
        return true;
      }
      case ElementClass::PassedOver: return true;
    }
    return true;
  }
};

// Rotates the table stretch first..last so that `middle` comes to stand at `first`, moving every
// per-element record and needing no room beyond the stretch.
void rotate_elements(Program& p, int first, int middle, int last) {
  ElementTable& t = p.ELEMENT_TABLE;
  auto reverse = [&t](int a, int b) {
    for (; a < b; ++a, --b) t.swap_elements(a, b);
  };
  if (first >= middle || middle > last) return;
  reverse(first, middle - 1);
  reverse(middle, last);
  reverse(first, last);
}

// The common tail: start values from the store, start element 1, the preparation pass.
void common_tail(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  const CompressionStore& s = p.COMPRESSION_STORE;
  mark_for_recalculation(c);
  if (s.valid) {
    p.BEAM_STATE.start_trajectory = s.saved_start;
    p.TRANSFER_MATRICES.START_BEAM = s.saved_beam;
    p.BEAM_STATE.BEAM_MATRIX = s.saved_beam_matrix;
  }
  c.START_ELEMENT = 1;
  VARUS(p);
}

// Settings the compression run changes and puts back.
struct KeptRun {
  std::int16_t dimension;
  std::int32_t request_mode;
  std::int32_t end_element;
  bool frozen_start;
};

// Steps the engine through one turn and builds the compressed list behind the line.
int run_turn(Program& p, Compressor& k) {
  CalcControl& c = p.CALC_CONTROL;
  EngineRunState& e = p.ENGINE_RUN_STATE;
  e.RESUME_STATE = RESUME_NEW_RUN;
  c.PERIOD_COUNT = std::max<std::int16_t>(c.SUPERPERIODS, 1);
  const int end = c.END_ELEMENT;
  for (;;) {
    c.RUN_LIMIT = 0;
    int lost = 0;
    if (MATRIX_TRACK(p, 1, lost) != ENGINE_DONE) {
      e.RESUME_STATE = RESUME_NEW_RUN;
      return KOMP_ENGINE_FAILED;
    }
    if (c.RUN_LIMIT == RUN_LIMIT_NONE) {
      if (k.open && !k.flush()) return k.status;
      return KOMP_DONE;
    }
    const int element = e.current_element;
    const int P = e.turn_offset / std::max(end, 1) + 1;
    if (element < 1 || element > p.ELEMENT_TABLE.count) continue;
    if (!k.treat(element, P)) {
      e.RESUME_STATE = RESUME_NEW_RUN;
      c.RUN_LIMIT = RUN_LIMIT_NONE;
      return k.status;
    }
  }
}

int compress(Program& p, int turns) {
  CalcControl& c = p.CALC_CONTROL;
  CompressionStore& s = p.COMPRESSION_STORE;
  ElementTable& t = p.ELEMENT_TABLE;
  VARUS(p);
  const int parked = s.parked_count, highmat = s.highmat_count;
  s = CompressionStore{};
  s.parked_count = parked;
  s.highmat_count = highmat;  // form_end_before is 0: KOMP acts only on a line in no other form
  s.count_before = t.count;
  s.end_before = c.END_ELEMENT;
  if (p.RUN_FLAGS.normal_period) {
    // Along the closed orbit when it can be found; otherwise along the entered start ray.
    const std::int16_t order = c.CALC_ORDER;
    const std::int16_t dimension = c.CALC_DIMENSION;
    c.CALC_ORDER = 2;
    int count = 0, fx = 0, fy = 0;
    SYNPAR_ORBIT(p, s.orbit_result, count, fx, fy);
    c.CALC_ORDER = order;
    c.CALC_DIMENSION = dimension;
  }
  note_uncompressed_tunes(p);
  s.saved_beam = p.TRANSFER_MATRICES.START_BEAM;
  s.saved_start = p.BEAM_STATE.start_trajectory;
  s.saved_beam_matrix = p.BEAM_STATE.BEAM_MATRIX;
  s.valid = true;

  const KeptRun kept{c.CALC_DIMENSION, c.REQUEST_MODE, c.END_ELEMENT, p.ENGINE_RUN_STATE.start_state.valid};
  c.CALC_DIMENSION = 6;  // the records carry the dispersion whatever the dimension in use
  c.REQUEST_MODE = 0;
  p.ENGINE_RUN_STATE.start_state.valid = false;
  Compressor k(p);
  k.u = k.w = p.BEAM_STATE.start_trajectory;
  const int status = run_turn(p, k);
  c.CALC_DIMENSION = kept.dimension;
  c.REQUEST_MODE = kept.request_mode;
  c.END_ELEMENT = kept.end_element;
  p.ENGINE_RUN_STATE.start_state.valid = kept.frozen_start;

  if (status != KOMP_DONE) {
    // The rows written behind the line were never counted: the line is as it was.
    common_tail(p);
    s.valid = false;
    return status;
  }
  const ParticleRecord& before = p.BEAM_STATE.reference_record;
  const ParticleRecord& after = p.BEAM_STATE.changed_reference_record;
  s.charge_before = before[PR_CHARGE];
  s.charge_after = after[PR_CHARGE];
  s.mass_before = before[PR_MASS_NUMBER];
  s.mass_after = after[PR_MASS_NUMBER];
  s.energy_change = after[PR_ENERGY] - before[PR_ENERGY];
  s.particle_changed = s.charge_after != s.charge_before || s.mass_after != s.mass_before || s.energy_change != 0.0;
  const int N = s.count_before;
  UNDO_REDO(p);
  t.count = N + k.rows;
  rotate_elements(p, 2, N + 1, t.count);
  const int end = k.rows + 1;
  BUSLAZ(p, end + 1, t.count, SAVE_AND_SWITCH_OFF, 0, 0, false);
  c.END_ELEMENT = end;
  c.COMPRESSED_END = static_cast<std::int16_t>(end);
  c.SAVED_PERIOD_COUNT = c.SUPERPERIODS;
  c.SUPERPERIODS = 1;
  c.COMPRESSION_STATE = 1;
  if (s.last_matrix < LAST_KOMP_MATRIX) p.EXTERNAL_MATRICES.in_use[static_cast<std::size_t>(s.last_matrix)] = 0;
  c.PERIOD_COUNT = static_cast<std::int16_t>(std::min(turns, 32767));
  common_tail(p);
  return KOMP_DONE;
}

// Without the store of its compression: the walk pairs the kicks that the compression's test keeps.
void pair_by_walk(Program& p, int N, int& j) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  const int end = c.END_ELEMENT;
  c.END_ELEMENT = N;
  VARUS(p);  // the generator links of the restored line
  c.END_ELEMENT = end;
  const int periods = std::max<int>(c.SAVED_PERIOD_COUNT, 1);
  for (int k = 1; k <= periods; ++k) {
    NEXTEL_START(p, 1, N, 1, 1);
    for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
      const int type = t.type(i);
      const int s = t.subtype(i);
      bool paired = false;
      if (type == 15 || type == 21 || type == 22) paired = !folded_multipole(p, i) && (s / 10 == 0 || s / 10 == k);
      if (type == 16) paired = s == 9;
      if (!paired) continue;
      do {
        ++j;
      } while (j <= t.count && !(std::abs(t.type(j)) == 15 || std::abs(t.type(j)) == 16 || std::abs(t.type(j)) == 21 ||
                                 std::abs(t.type(j)) == 22));
      if (j > t.count) return;
      t.param(i, 5) = t.param(j, 5);
      if (std::abs(t.type(j)) == 16) {
        t.param(i, 4) = t.param(j, 4);
        t.param(i, 6) = t.param(j, 6);
      }
    }
  }
}

// The kick copies hand their values to the elements they copy: strength, for type 16 also
// parameters 4 and 6.
void pair_kicks(Program& p, int N) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (const KickCopy& k : p.COMPRESSION_STORE.kicks) {
    const int copy = N + k.offset;
    const int i = k.source;
    if (copy > t.count || i < 2 || i > N) continue;
    const int type = std::abs(t.type(copy));
    if (type != 15 && type != 16 && type != 21 && type != 22) continue;
    t.param(i, 5) = t.param(copy, 5);
    if (type == 16) {
      t.param(i, 4) = t.param(copy, 4);
      t.param(i, 6) = t.param(copy, 6);
    }
  }
}

int expand(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  ElementTable& t = p.ELEMENT_TABLE;
  CompressionStore& s = p.COMPRESSION_STORE;
  const int j = std::clamp<int>(c.COMPRESSED_END, 1, t.count);
  BUSLAZ(p, j + 1, t.count, RESTORE_SAVED, 0, 0, false);
  UNDO_REDO(p);
  rotate_elements(p, 2, j + 1, t.count);
  const int N = t.count - (j - 1);
  if (s.valid) {
    pair_kicks(p, N);
  } else {
    int search = N;
    pair_by_walk(p, N, search);
  }
  c.COMPRESSION_STATE = 0;
  c.PERIOD_COUNT = 1;
  c.SUPERPERIODS = c.SAVED_PERIOD_COUNT;
  t.count = N;
  c.END_ELEMENT = s.valid ? std::clamp(s.end_before, 1, N) : N;
  common_tail(p);
  s.valid = false;
  s.kicks.clear();
  return KOMP_DONE;
}

}  // namespace

int KOMP(Program& p, int turns, int& status) {
  CalcControl& c = p.CALC_CONTROL;
  status = KOMP_DONE;
  switch (c.COMPRESSION_STATE) {
    case 0:
      if (turns >= 1) status = compress(p, turns);
      break;
    case 1:
      if (turns >= 1) {
        c.PERIOD_COUNT = static_cast<std::int16_t>(std::min(turns, 32767));
        common_tail(p);
      } else {
        status = expand(p);
      }
      break;
    default: break;
  }
  return status;
}

void KOMP_SAVE_START(Program& p, int k) {
  if (k < 1 || k > 5) return;
  CompressionStore& s = p.COMPRESSION_STORE;
  const auto i = static_cast<std::size_t>(k - 1);
  s.saved_start[i] = p.BEAM_STATE.start_trajectory[i];
  s.saved_start[i + 1] = p.BEAM_STATE.start_trajectory[i + 1];
  s.saved_beam = p.TRANSFER_MATRICES.START_BEAM;
}

void KOMP_RESTORE_START(Program& p) { common_tail(p); }

int form_period_end(Program& p) {
  CompressionStore& s = p.COMPRESSION_STORE;
  const int count = p.ELEMENT_TABLE.count;
  const int end = s.form_end_before >= 1 && s.form_end_before <= count ? s.form_end_before : count;
  s.form_end_before = 0;
  return end;
}

void rotate_stretch(Program& p, int first, int middle, int last) { rotate_elements(p, first, middle, last); }

bool line_parked(const Program& p) {
  const int state = p.CALC_CONTROL.COMPRESSION_STATE;
  return state == 3 || state == 4;
}

int EXPA(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  switch (c.COMPRESSION_STATE) {
    case 1: {
      int status = 0;
      KOMP(p, 0, status);
      break;
    }
    case 2: DRAHT(p, 0); break;
    case 3: SPARTA(p, 0, 0); break;
    case 4: HIGHMAT(p, 0, 1); break;
    default: return 0;
  }
  VARUS(p);
  mark_for_recalculation(c);
  STATZ(p, 0);
  return 0;
}

}  // namespace tarvo
