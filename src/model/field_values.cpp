// ELTES and ELTESS: per element type, the field that the stored parameters give and its inverse.
#include "model/field_values.h"

#include <cmath>
#include <cstdlib>

#include "model/model_messages.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Entry k holds k!, so multipole_factor(n) reads entry n − 1. For example, order 3 gives
// factorial[2] = 2 times 10^6, which is 2·10^6, and order 2 gives 1000.
constexpr double factorial[10] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};  // (n−1)! for n = 1..10
constexpr double buncher_pi = 3.1415926536;
constexpr double buncher_two_pi_ten = 62.831853072;
constexpr double deflector_constant = 93149404.3;

// A zero product, for example pq = 0, becomes 1, so every rule below can divide by B and pq = 0
// gives values per unit rigidity.
double rigidity(double pq) {
  const double b = RIGIDITY_FACTOR * pq;
  return b == 0.0 ? 1.0 : b;
}

// 10^(3n − 3)·(n − 1)!: the factor of a multipole of order n (1..9).
double multipole_factor(int n) { return factorial[n - 1] * std::pow(10.0, 3 * n - 3); }

// Order of a multipole: |subtype| modulo 10.
int multipole_order(const ElementTable& t, int i) { return std::abs(t.subtype(i)) % 10; }

// Buncher frequency: parameter 7 when above 0, else −parameter 7 times the revolution frequency.
double buncher_frequency(const Program& p, int i) {
  // A positive parameter 7 is the frequency itself. Zero or a negative value is a harmonic number
  // −p7 times a revolution frequency built from |velocity| and LINE_LENGTH_SP. With p7 = 0 the
  // frequency is 0, the type 15 field divides by it, and ELTES turns the non-finite result into 0.
  const double p7 = p.ELEMENT_TABLE.param(i, 7);
  if (p7 > 0.0) return p7;
  const double a = std::fabs(p.BEAM_STATE.velocity);
  return -a * p7 * 1e-5 * SPEED_OF_LIGHT / static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP);
}

// Worked value: velocity 60 gives sqrt(10000 − 3600) = 80. When |velocity| is above 100 the root
// is NaN, and the type 15 and 24 results are not finite.
double gamma_root(const Program& p) {
  const double beta = p.BEAM_STATE.velocity;
  return std::sqrt(10000.0 - beta * beta);
}

// s·|s| keeps the sign of s through the square. For B = 2 and s = 0.003: 1e6·2·0.003·0.003 = 18.
// quadrupole_inverse undoes it: sqrt(18/2)·0.001 = 0.003.
double quadrupole_field(double B, double s) { return 1e6 * B * s * std::fabs(s); }

double dipole_field(const ElementTable& t, int i, double B) {
  // The radius comes from element i − 1 when its type is two above i's type, which is where
  // dipole_inverse writes. Otherwise it is i's own parameter 5. For B = 1 and R = 2000 the field
  // is 0.5. R = 0 gives infinity, which the entries turn into 0.
  const double R = t.type_or_none(i - 1) == t.type(i) + 2 ? t.param(i - 1, 5) : t.param(i, 5);
  return 1000.0 * B / R;
}

// The earlier build's multipole order: the subtype modulo 10 with its sign; outside 1..9 none (0).
int signed_order(const ElementTable& t, int i) {
  // C++ % keeps the dividend's sign, so subtype −23 gives −3 and therefore 0 here, while
  // multipole_order gives 3.
  const int n = t.subtype(i) % 10;
  return n >= 1 && n <= 9 ? n : 0;
}

// `earlier`: the earlier build's combined form: a strength that changes sign while a block is walked
// backwards (quadrupoles and multipoles but order 7), the signed multipole order, no type 24.
double field(const Program& p, int i, double pq, bool earlier = false) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double B = rigidity(pq);
  // Only the earlier form, and only while WALK_STEP is −1, flips q. s stays as it is, so dipoles,
  // the buncher and types 23 to 26 keep their sign.
  const double reversed = earlier && p.ELEMENT_WALK.WALK_STEP == -1 ? -1.0 : 1.0;
  const double s = t.param(i, 5);
  const double q = reversed * s;  // the strength of quadrupoles and multipoles
  const double E0 = p.ELEMENT_AUX.rest_energy_per_charge;
  switch (std::abs(t.type(i))) {
    case 3: case 4:
      // A non-zero parameter 4 selects the square law. Otherwise the field is linear with
      // multipole_factor(2) = 1000.
      return t.param(i, 4) != 0.0 ? quadrupole_field(B, q) : multipole_factor(2) * q * B;
    case 5: case 6:
      return dipole_field(t, i, B);
    case 15: {
      const double a = std::fabs(p.BEAM_STATE.velocity);
      return 0.05 * SPEED_OF_LIGHT * E0 * a * a * a * s / (buncher_pi * buncher_frequency(p, i) * gamma_root(p));
    }
    case 21: case 22: {
      // Order 7 is handled like a dipole and order 9 like a square-law quadrupole. Order 0 comes
      // from a subtype that is a multiple of 10, or from any negative or out-of-range subtype in
      // the earlier form.
      const int n = earlier ? signed_order(t, i) : multipole_order(t, i);
      if (n == 7) return dipole_field(t, i, B);
      if (n == 9) return quadrupole_field(B, q);
      if (n == 0) return 0.0;
      return multipole_factor(n) * q * B;
    }
    case 23:
      return 2000.0 * s * B;
    case 24:
      return earlier ? 0.0 : 10.0 * s * B * gamma_root(p);
    case 25: case 26: {
      // E0 = 0 makes x infinite, and the entries turn the result into 0.
      const double x = pq / E0;
      return deflector_constant * x * x / (std::sqrt(x * x + 1.0) * s);
    }
    default:
      return 0.0;
  }
}

}  // namespace

double ELTES_(const Program& p, int i, double pq) {
  // The index is checked against MAX_ELEMENTS, not against the element count.
  if (i < 1 || i > MAX_ELEMENTS) return 0.0;
  const double f = field(p, i, pq, true);
  return std::isfinite(f) ? f : 0.0;
}

double ELTES_(Program& p, int i, double pq, double v) {
  if (i < 1 || i > MAX_ELEMENTS) return 0.0;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = std::abs(t.type(i));
  // Multipoles of an order outside 1..9 set nothing and give v; types without a rule give 0.
  if ((type == 21 || type == 22) && signed_order(t, i) == 0) {
    UNDO_MERK(p, UNDO_PARAMETER, 1, i);
    return v;
  }
  switch (type) {
    // Types 7, 8 and 24 are not in this list, so this entry records undo and gives 0 for them,
    // although ELTESS has rules for them.
    case 3: case 4: case 5: case 6: case 15: case 21: case 22: case 23: case 25: case 26:
      return ELTESS(p, i, pq, v);
    default:
      UNDO_MERK(p, UNDO_PARAMETER, 1, i);
      return 0.0;
  }
}

double ELTES(const Program& p, int i, double pq) {
  if (i < 1 || i > MAX_ELEMENTS) return 0.0;
  const double f = field(p, i, pq);
  return std::isfinite(f) ? f : 0.0;
}

double ELTESS(Program& p, int i, double pq, double val) {
  if (i < 1 || i > MAX_ELEMENTS) return 0.0;
  // A non-finite input is refused before any undo record is made.
  if (!std::isfinite(val)) {
    show_model_message(p, ModelText::NotANumber);
    return 0.0;
  }
  ElementTable& t = p.ELEMENT_TABLE;
  const double B = rigidity(pq);
  const int type = std::abs(t.type(i));
  const bool trace = p.RUN_FLAGS.trace_level >= 2;
  if (trace) {
    p.units.write(COMMAND_WINDOW_UNIT, "(A,I5,2G14.6)", {std::string_view(" eltess: nr,ps,val="), i - 1, pq, val});
    p.units.write(COMMAND_WINDOW_UNIT, "(A,I5,A)", {std::string_view(" vor merk_dir(1,1,"), i, std::string_view(")")});
  }
  // The undo record for i comes before every branch, so cases refused further down also leave an
  // entry.
  UNDO_MERK(p, UNDO_PARAMETER, 1, i);
  if (trace)
    p.units.write(COMMAND_WINDOW_UNIT, "(A,I5,A)", {std::string_view(" nach merk_dir(1,1,"), i, std::string_view(")")});

  // The new parameter 5 of `target`, written only when it is a finite number.
  int target = i;
  double s = 0.0;
  double result = val;
  const double E0 = p.ELEMENT_AUX.rest_energy_per_charge;
  auto quadrupole_inverse = [&] {
    const double ratio = val / B;
    // The 1e-38 floor keeps the root defined. A ratio of 0 gives ±1e-22 (sqrt(1e-38)·0.001), with
    // the sign of the current parameter 5.
    const double q = std::sqrt(std::fmax(std::fabs(ratio), 1e-38)) * 0.001;
    if (ratio > 0.0) return q;
    if (ratio < 0.0) return -q;
    return t.param(i, 5) > 0.0 ? q : -q;
  };
  auto dipole_inverse = [&]() -> bool {
    // Unlike dipole_field, there is no fallback to i's own parameter 5: without a matching
    // predecessor, nothing is written and 0 is returned.
    if (t.type_or_none(i - 1) != t.type(i) + 2) return false;
    target = i - 1;
    // Solving val = 1000·B/R for R. val = 0 gives infinity, which is caught by the finiteness
    // check.
    s = 1000.0 * B / val;
    return true;
  };
  switch (type) {
    case 3: case 4:
      s = t.param(i, 4) != 0.0 ? quadrupole_inverse() : val / (multipole_factor(2) * B);
      break;
    case 5: case 6:
      if (!dipole_inverse()) return 0.0;
      break;
    case 7: case 8: {
      // Only runs with pq == 0 and when the next element's type is two below this one. Then s =
      // rho/(val/(degree_factor·alpha) + 1); for example val = 0 gives s = rho.
      if (pq != 0.0 || t.type_or_none(i + 1) != type - 2) return 0.0;
      const double rho = t.param(i + 1, 5);
      const double alpha = t.param(i + 1, 4);
      s = rho / (val / (p.BEAM_STATE.degree_factor * alpha) + 1.0);
      break;
    }
    case 15: {
      const double a = std::fabs(p.BEAM_STATE.velocity);
      // Solves the type 15 formula of field for s.
      s = buncher_frequency(p, i) * buncher_two_pi_ten * val * gamma_root(p) / (a * a * a * E0 * SPEED_OF_LIGHT);
      break;
    }
    case 21: case 22: {
      const int n = multipole_order(t, i);
      if (trace) p.units.write(COMMAND_WINDOW_UNIT, "(A,I5)", {std::string_view(" Multipol, mor="), n});
      // Order 0 writes nothing but returns val; the undo entry is already recorded.
      if (n == 0) return val;
      if (n == 7) {
        if (!dipole_inverse()) return 0.0;
      } else if (n == 9) {
        s = quadrupole_inverse();
      } else {
        s = val / (multipole_factor(n) * B);
      }
      break;
    }
    case 23:
      s = val / (2000.0 * B);
      break;
    case 24:
      // Inverts the current form of type 24, not the earlier form, which always gives 0.
      s = val / (10.0 * B * gamma_root(p));
      break;
    case 25: case 26: {
      const double x = pq / E0;
      // The formula is the same as in field, with s and val swapping places.
      s = deflector_constant * x * x / (std::sqrt(x * x + 1.0) * val);
      break;
    }
    default:
      return 0.0;
  }
  // A non-finite strength is refused after the undo record, and parameter 5 keeps its old value.
  if (!std::isfinite(s)) {
    show_model_message(p, ModelText::NotFinite);
    return 0.0;
  }
  // When a dipole writes its predecessor, that element gets an undo record of its own.
  if (target != i) UNDO_MERK(p, UNDO_PARAMETER, 1, target);
  t.param(target, 5) = s;
  return result;
}

}  // namespace tarvo
