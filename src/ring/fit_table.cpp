// FSTD, FSTD_ROTATE, VSTD and ELE_LISTE: the constraint part and the variable codes of the fit
// definition. The constraint part of a row (codes, target, weight of the active set) moves under
// FSTD; the variable part and the other set's fields stay where they are.
#include "ring/fit_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/numbers.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "ring/fit_quantities.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct StandardPair {
  std::int16_t weight1, weight2, i1, j1, i2, j2;
};

// STANDARD_CONSTRAINT_TABLE: weights and pairs of the two rows of standard codes 1..10.
constexpr StandardPair STANDARD[11] = {
    {0, 0, 0, 0, 0, 0},          {100, 100, 1, 2, 3, 4},       {1, 1, 1, 1, 3, 3},
    {10, 1000, 1, 1, 2, 1},      {10, 1000, 3, 1, 4, 1},       {10, 1000, -1, 6, -2, 6},
    {10, 1000, -3, 6, -4, 6},    {100, 100, -12, 12, -34, 34}, {10, 10, 1, 7, 3, 7},
    {10, 10, 1, -7, 3, -7},      {100, 100, -12, 12, -34, 34},
};

// The constraint part of row r.
struct Constraint {
  std::int32_t i = 0, j = 0;
  double target = 0.0, weight = 0.0;
};

Constraint get(const FitConstraints& f, int r) {
  const std::size_t k = static_cast<std::size_t>(r);
  return {f.row[k].CODE_I, f.row[k].CODE_J, f.TARGET[k], f.WEIGHT[k]};
}

void put(FitConstraints& f, int r, const Constraint& c) {
  const std::size_t k = static_cast<std::size_t>(r);
  f.row[k].CODE_I = c.i;
  f.row[k].CODE_J = c.j;
  f.TARGET[k] = c.target;
  f.WEIGHT[k] = c.weight;
}

void move_down(FitConstraints& f, int n) {
  for (int r = FIT_ROWS - n; r >= 1; --r) put(f, r + n, get(f, r));
}

// DEFAULT_VARIATION_CODES: the code that makes an element of a type an independent variable.
int default_code(int type) {
  switch (type) {
    case 2: return 2;
    case 5:
    case 6: return 8;
    case 12:
    case 13: return 0;
    default: return 1;
  }
}

int strength_sign(const Program& p, int e) {
  return static_cast<float>(p.ELEMENT_TABLE.param(e, 5)) < 0.0f ? -1 : 1;
}

bool matches(const Program& p, int e, int type, int sub) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (t.type(e) != type) return false;
  if (type == 5 || type == 6) return sub == 0 || t.param(e, 4) != 0.0;
  if (type == 3) return (sub == 0 || t.subtype(e) == sub) && t.param(e, 5) != 0.0;
  return sub == 0 || t.subtype(e) == sub;
}

// Codes that no search changes: couplings (100 and above), the marker −1, and the links of
// external matrices, block definitions, references and tool boxes.
bool protected_code(const Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = std::abs(t.type(e));
  const int code = t.coupling(e);
  return type == 12 || type == 13 || type == 14 || type == 31 || code >= 100 || code == -1;
}

}  // namespace

int FSTD(Program& p, int code, double a, double b) {
  FitConstraints& f = p.FIT_CONSTRAINTS;
  if (code >= 1 && code <= 10) {
    const StandardPair& s = STANDARD[code];
    double t1 = a, t2 = b;
    if (code == 10) {
      const CalcControl& c = p.CALC_CONTROL;
      const double turns = std::max<int>(c.PERIOD_COUNT, 1);
      const double superperiods = std::max<int>(c.SUPERPERIODS, 1);
      const double two_pi = 360.0 * p.BEAM_STATE.degree_factor;
      t1 = 2.0 * std::cos(two_pi * a * turns / superperiods);
      t2 = 2.0 * std::cos(two_pi * b * turns / superperiods);
    }
    // The table's weights belong to values in the engine's units (slopes in rad); the fit compares
    // values in the system's units (mrad), so each weight is divided by its quantity's unit factor
    // and chi stays what the table's weights make of it.
    move_down(f, 2);
    put(f, 1, {s.i1, s.j1, t1, s.weight1 / quantity_unit(s.i1, s.j1)});
    put(f, 2, {s.i2, s.j2, t2, s.weight2 / quantity_unit(s.i2, s.j2)});
    return 0;
  }
  const int last_result = p.earlier_build() ? 107 : 110;  // the earlier build has no codes 108..110
  if (code >= 100 && code <= last_result) {
    const auto rounded = round_to_int(a);
    if (!rounded) return 1;
    int j = *rounded;
    if (code == 101) {
      if (j < 10)
        j = std::clamp(j, 1, 6);
      else if (j < 20)
        j = std::clamp(j, 11, 16);
    } else if (code >= 102 && code <= 105) {
      j = std::clamp(j, 1, 6);
    }
    // 1 for an odd index, 1000 for an even one (0.001 for a negative even one): the weights of
    // positions and slopes in the engine's units, turned into those of the system's units.
    double weight = 1.0;
    if (code == 101 || code == 106 || code == 107) weight = std::pow(1000.0, (j + 1) % 2) / quantity_unit(code, j);
    move_down(f, 1);
    put(f, 1, {code, j, b, weight});
    return 0;
  }
  const int I = code / 10;
  const int J = code - 10 * I;
  // A tens digit 0 (codes 0 and −1..−9) or a last digit 0 names no matrix element.
  if (std::abs(I) > 6 || std::abs(J) > 7 || I == 0 || J == 0) return 1;
  move_down(f, 1);
  if (std::abs(J) == 7)
    put(f, 1, {std::abs(I), J, a, b});
  else
    put(f, 1, {I, std::abs(J), a, b});
  return 0;
}

void FSTD_ROTATE(Program& p) {
  FitConstraints& f = p.FIT_CONSTRAINTS;
  const Constraint last = get(f, FIT_ROWS);
  move_down(f, 1);
  put(f, 1, last);
}

void ELE_LISTE(Program& p) {
  std::vector<std::int32_t>& list = p.FIT_STATE.vstd.candidates;
  list.clear();
  const int end = p.CALC_CONTROL.END_ELEMENT;
  if (end < 2) return;
  std::vector<bool> listed(static_cast<std::size_t>(MAX_ELEMENTS) + 1, false);
  NEXTEL_START(p, 2, end, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    if (i < 1 || i > MAX_ELEMENTS || listed[static_cast<std::size_t>(i)]) continue;
    listed[static_cast<std::size_t>(i)] = true;
    list.push_back(i);
  }
}

int VSTD(Program& p, int n, int limit, int type, int sub, int mode, int& found) {
  VstdSearch& s = p.FIT_STATE.vstd;
  ElementTable& t = p.ELEMENT_TABLE;
  found = 0;
  const auto finish = [&s]() {
    s.current = 0;
    return 1;
  };
  const auto entry = [&s](int position) { return s.candidates[static_cast<std::size_t>(position - 1)]; };
  if (s.current <= 0) {
    if (mode == 0) {
      s.current = std::min(p.CALC_CONTROL.END_ELEMENT, t.count);
      if (s.current < 2) return finish();
    } else {
      ELE_LISTE(p);
      VARUS_DECO(p, 0);
      s.list_position = static_cast<int>(s.candidates.size());
      if (s.list_position < 1) return finish();
      s.current = entry(s.list_position);
    }
    s.family_code = default_code(std::clamp(type, 1, 39));
  }
  if (n <= 0) return 0;
  const int m = std::min({6, n, limit});
  const int base = default_code(std::clamp(type, 1, 39));
  int k = 1;
  while (k <= n) {
    if (mode == 0) {
      if (s.current <= 1) return finish();
    } else {
      if (s.list_position < 1 || s.list_position > static_cast<int>(s.candidates.size())) return finish();
      s.current = entry(s.list_position);
    }
    const int e = s.current;
    const bool match = matches(p, e, type, sub) && !protected_code(p, e);
    if (!match) {
      if (!protected_code(p, e)) t.coupling(e) = 0;
      if (mode == 0)
        s.current -= 1;
      else
        s.list_position -= 1;
      continue;
    }
    int code = 0;
    if (m > 0) {
      found = e;
      const int sign = strength_sign(p, e);
      if (m >= 3 || m >= n) {
        code = base;
      } else if (k == 1) {
        s.family_code += 10;
        code = s.family_code;
        s.first_sign = sign;
      } else if (m == 1) {
        code = s.family_code * s.first_sign * sign;
      } else if (n == 3) {
        code = k == 2 ? base : s.family_code;
      } else {
        code = sign == s.first_sign ? s.family_code : s.family_code + 10;
      }
    }
    t.coupling(e) = code;
    if (mode == 0) {
      s.current -= 1;
    } else {
      VARUS_DECO(p, e);
      s.list_position -= 1;
      // The first list entry was handled: the search stays under way, and the next call
      // reports its end.
      if (s.list_position == 0) return 0;
      s.current = entry(s.list_position);
    }
    ++k;
  }
  if (m == 2 && n >= 4) s.family_code += 10;
  return 0;
}

}  // namespace tarvo
