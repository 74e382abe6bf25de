// IELE and KORELE.
#include "model/parameter_increment.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "interp/output_path.h"
#include "model/command_support.h"
#include "model/element_commands.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "model/model_messages.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Slot of ELEMENT_PARAMS that parameter m (4..8) changes.
int slot_of(int m) {
  constexpr int slots[9] = {0, 0, 0, 0, 2, 1, 3, 4, 1};
  return slots[m];
}

// An entrance pole face as the pass marks it: type 7 or 8 whose subtype is its own index.
bool marked_entrance_face(const ElementTable& t, int i) {
  return (t.type(i) == 7 || t.type(i) == 8) && t.subtype(i) == i && t.type_or_none(i + 1) == t.type(i) - 2;
}

// The increment d of the chain's total bend (rad), shared among its dipoles by their angles: each
// pole face of the chain gets the radius that gives its dipole its share.
bool pole_face_chain(Program& p, int i, double d) {
  ElementTable& t = p.ELEMENT_TABLE;
  std::vector<int> faces{i};
  for (int twin = LAB_TWIN(p, i + 1); twin != 0 && twin - 1 > faces.back(); twin = LAB_TWIN(p, twin))
    faces.push_back(twin - 1);
  double S = 0.0;
  for (int f : faces) S += t.param(f + 1, 4);
  const double c = p.BEAM_STATE.degree_factor;
  std::vector<double> radii;
  for (int f : faces) {
    const double rho = t.param(f + 1, 5);
    const double alpha = t.param(f + 1, 4);
    const double bend = rho * alpha * c;
    const double radius = bend / (bend / t.param(f, 5) + d * alpha / S);
    if (!std::isfinite(radius)) {
      show_model_message(p, ModelText::NotFinite);
      return false;
    }
    radii.push_back(radius);
  }
  for (std::size_t n = 0; n < faces.size(); ++n) {
    UNDO_MERK(p, UNDO_PARAMETER, 1, faces[n]);
    t.param(faces[n], 5) = radii[n];
  }
  return true;
}

// Parameter 14 of a quadrupole or solenoid: the neighbouring active drifts take half the change each.
void keep_length(Program& p, int i, double d) {
  ElementTable& t = p.ELEMENT_TABLE;
  int L1 = i - 1;
  while (L1 >= 2 && t.type(L1) != 2) --L1;
  int L2 = i + 1;
  while (L2 <= t.count && t.type(L2) != 2) ++L2;
  if (L1 < 2 || L2 > t.count) return;
  const double length = t.param(i, 4) + d;
  const double factor = std::sqrt((length - d) / length);
  if (!std::isfinite(factor)) {
    show_model_message(p, ModelText::NotFinite);
    return;
  }
  UNDO_MERK(p, UNDO_PARAMETER, 2, L1);
  UNDO_MERK(p, UNDO_PARAMETER, 2, L2);
  UNDO_MERK(p, UNDO_PARAMETER, 1, i);
  t.param(L1, 4) -= d / 2.0;
  t.param(L2, 4) -= d / 2.0;
  t.param(i, 4) = length;
  t.param(i, 5) *= factor;
}

// The plain change: slot s plus d, or the field plus d for parameter 8.
void add_increment(Program& p, int j, int m, double d) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (m == 8) {
    const double M = p.ELEMENT_RECORD2[j].momentum;
    ELTESS(p, j, M, ELTES(p, j, M) + d);
    return;
  }
  const int s = slot_of(m);
  const double value = t.slot(j, s) + d;
  if (!std::isfinite(value)) {
    show_model_message(p, ModelText::NotFinite);
    return;
  }
  UNDO_MERK(p, UNDO_PARAMETER, s, j);
  t.slot(j, s) = value;
}

}  // namespace

void IELE(Program& p, int i, int k, double d) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (i < 2 || i > t.count) {
    show_message(p, 125, {i - 1}, 0);
    return;
  }
  if (k > 19) {
    show_model_message(p, ModelText::ParameterRange, {k, 0, 19});
    return;
  }
  const bool keep = k >= 10;
  const int m = k % 10;
  if (m < 4 || m > 8) {
    show_message(p, 126, {m}, 0);
    return;
  }
  if (t.type(i) == 13 || t.type(i) == 14) {
    show_message(p, 127, {t.type(i)}, 0);
    return;
  }
  if (!usable_value(p, d)) return;
  if (p.RUN_FLAGS.protocol_on())
    p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], "(A,16X,I6,I6,F16.6)", {std::string_view("+"), i, m, d});
  if (d == 0.0) return;

  if (marked_entrance_face(t, i) && (m == 8 || (m == 5 && std::fabs(d) <= 1.0))) {
    pole_face_chain(p, i, d);
  } else if (!keep) {
    add_increment(p, i, m, d);
  } else {
    UNDO_MERK(p, UNDO_PARAMETER, slot_of(m), i);
    if ((t.type(i) == 3 || t.type(i) == 23) && slot_of(m) == 2) keep_length(p, i, d);
  }

  const int code = t.coupling(i);
  if (code >= 50) {
    const int q = code - 500;
    const int j = std::abs(q);
    const double signed_d = q < 0 ? -d : d;
    if (j >= 1 && j <= t.count && std::llabs(static_cast<long long>(q) + t.coupling(j) - 500) == i + j)
      add_increment(p, j, m, signed_d);
  }
  p.CALC_CONTROL.FIT_RESULT = false;
  UNDO_CLOSE(p);
  mark_for_recalculation(p.CALC_CONTROL);
}

namespace {
constexpr int MAX_OPPOSITE_PARTNER = 296;
}  // namespace

int KORELE(Program& p, int i, int j) {
  ElementTable& t = p.ELEMENT_TABLE;
  int a = i;
  int b = j;
  if (b <= 0) b -= 2;
  if (std::abs(b) > 396 || a <= 1 || b == 1 || a > 396) return 129;
  // An opposite-sense code 500 − m is read as a coupling only above 203: both partners of such a
  // coupling must lie at table positions up to 296, or the pass would take a code as a fit variable.
  if (b < 0 && (-b > MAX_OPPOSITE_PARTNER || a > MAX_OPPOSITE_PARTNER)) return 129;
  if (b < 0) a = -a;
  if (b == a) return 129;
  t.coupling(std::abs(a)) = b + 500;
  t.coupling(std::abs(b)) = a + 500;
  return 0;
}

int iele_command(Program& p, double element, double parameter, double increment) {
  const auto i = table_index(p, element);
  if (!i) return -1;
  const auto k = whole_number(p, parameter);
  if (!k) return -1;
  IELE(p, *i, *k, increment);
  common_tail(p);
  return 0;
}

int kore_command(Program& p, double element, double partner, bool given) {
  if (!given) {
    common_tail(p);
    return 0;
  }
  const auto i = table_index(p, element);
  if (!i) return -1;
  const auto j = table_index(p, partner);
  if (!j) return -1;
  const int result = KORELE(p, *i, *j);
  if (result > 0) ERRMESS(p, result);
  return result;
}

}  // namespace tarvo
