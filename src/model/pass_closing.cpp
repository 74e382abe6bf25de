// The closing steps of the preparation pass's walk (momentum record, first fit-changeable element,
// dipole signs, pole-face links and edge multipoles, fit-variable decoding), the decoding of
// coupling and fit-variable codes, and the line summary after the walk.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "model/element_queries.h"
#include "model/function_generators.h"
#include "model/model_messages.h"
#include "model/preparation_pass.h"
#include "model/preparation_pass_steps.h"
#include "model/floor_plan.h"
#include "program/program.h"

namespace tarvo {

namespace {

// One fit variable of a fit digit: the parameter slot and the offset of its element.
struct FitVariable {
  int slot;
  int offset;
};
struct FitDigit {
  int count;
  FitVariable variable[3];
};
// Fit digits 1..9: which parameter slots a fit varies (slot 1 parameter 5, slot 2 parameter 4,
// slots 3 and 4 parameters 6 and 7); digit 8 varies the strength of the element before.
constexpr FitDigit fit_digits[10] = {
    {0, {}},
    {1, {{1, 0}}},
    {1, {{2, 0}}},
    {1, {{3, 0}}},
    {1, {{4, 0}}},
    {2, {{1, 0}, {2, 0}}},
    {2, {{3, 0}, {4, 0}}},
    {3, {{1, 0}, {2, 0}, {3, 0}}},
    {1, {{1, -1}}},
    {2, {{1, 0}, {3, 0}}},
};

bool is_sextupole_of(const ElementTable& t, int j, int multipole_type) {
  return t.type_or_none(j) == multipole_type && t.subtype(j) % 10 == 3;
}

// An edge multipole holding a factor g of at least 1 gets the strength 1 / (2 g R cos³ψ).
void edge_multipole(Program& p, int j, double radius, double face_angle_deg) {
  ElementTable& t = p.ELEMENT_TABLE;
  const double g = t.param(j, 5);
  if (std::fabs(g) < 1.0) return;
  const double c = std::cos(face_angle_deg * p.BEAM_STATE.degree_factor);
  const double strength = 1.0 / (2.0 * g * radius * c * c * c);
  if (!std::isfinite(strength)) {
    show_model_message(p, ModelText::NotFinite);
    return;
  }
  t.param(j, 5) = strength;
}

void pole_face(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int i = s.I;
  const int dipole = s.T - 2;
  const int multipole = s.T + 14;
  const bool after_dipole = t.type_or_none(i - 1) == dipole;
  const bool before_dipole = t.type_or_none(i + 1) == dipole;
  if (!after_dipole && !before_dipole) {
    t.subtype(i) = -1;  // a lone pole face
    return;
  }
  if (after_dipole) {
    if (s.open_entrance_face > 0) {
      t.subtype(i) = s.open_entrance_face;
      s.open_entrance_face = 0;
    } else {
      t.subtype(i) = i - 1;
    }
    if (is_sextupole_of(t, i + 1, multipole)) edge_multipole(p, i + 1, t.param(i - 1, 5), t.param(i, 4));
  }
  if (before_dipole) {
    t.subtype(i) = i;
    s.open_entrance_face = i;
    if (t.param(i, 5) == 0.0) t.param(i, 5) = t.param(i + 1, 5);
    if (is_sextupole_of(t, i - 1, multipole)) edge_multipole(p, i - 1, t.param(i + 1, 5), t.param(i, 4));
  }
}

// A line whose bends close a whole number of turns is a ring: the pole face at one end of it that
// has no dipole of its plane next to it in the line belongs to the dipole at the other end, across
// the seam (a ring turned by ZYKL to begin behind a dipole, or typed so), as in the line's middle.
// An exit face at the first element names the last dipole's entrance face, or the dipole where it
// has none; an entrance face at the last element is marked as its own, takes the first dipole's
// radius when it has none, and the first dipole's exit face names it.
void link_faces_across_seam(Program& p, double bend) {
  ElementTable& t = p.ELEMENT_TABLE;
  const double turns = bend * std::max<int>(p.CALC_CONTROL.SUPERPERIODS, 1) / 360.0;
  const double whole = std::round(turns);
  if (whole == 0.0 || std::fabs(turns - whole) >= 1e-6) return;
  const int first = ring_first_element(t), last = t.count;
  if (last - first < 2) return;
  const auto lone_face = [&](int i) { return (t.type(i) == 7 || t.type(i) == 8) && t.subtype(i) == -1; };
  if (lone_face(first) && t.type(last) == t.type(first) - 2) {
    const bool entrance = t.type(last - 1) == t.type(first) && t.subtype(last - 1) == last - 1;
    t.subtype(first) = entrance ? last - 1 : last;
  }
  if (lone_face(last) && t.type(first) == t.type(last) - 2) {
    t.subtype(last) = last;
    if (t.param(last, 5) == 0.0) t.param(last, 5) = t.param(first, 5);
    if (t.type(first + 1) == t.type(last) && t.subtype(first + 1) == first) t.subtype(first + 1) = last;
  }
}

void resolve_reference_chains(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (int k = 1; k <= t.count; ++k) {
    if (t.type(k) != 14) continue;
    bool done = false;
    for (int repetition = 0; repetition < 16 && !done; ++repetition) {
      const int m = t.link(k);
      if (m < 1 || m > t.count) {
        done = true;
      } else if (t.type(m) == 14) {
        t.link(k) = t.link(m);
      } else {
        if (t.type(m) == 13 && t.link(m) == 0) t.link(k) = 0;
        done = true;
      }
    }
    if (!done) t.link(k) = 0;  // sixteen references in a row, or a cycle of references
  }
}

std::int16_t to_period_count(double value) {
  if (!std::isfinite(value) || value < 1.0 || value > std::numeric_limits<std::int16_t>::max()) return 1;
  return static_cast<std::int16_t>(value);
}

void centre_marks(Program& p) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int i = 2; i <= t.count; ++i) {
    const int sub = t.subtype(i);
    const int code = t.coupling(i);
    if ((sub == -4 || sub == -5 || sub == -14 || sub == -15) && (code == -1 || code == -2)) MAMITT(p, i);
  }
}

}  // namespace

void closing_steps(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  const int i = s.I;
  p.ELEMENT_RECORD2[i].momentum = s.momentum;
  if (s.K != 0 && std::abs(s.K) < 100 && c.FIRST_VARIABLE == 1) {
    c.FIRST_VARIABLE = i;
    if (i <= s.misalign_last) c.FIRST_VARIABLE = std::min(s.misalign_first, i);
  }
  if (s.T == 5 || s.T == 6 || s.T == 25 || s.T == 26) {
    // The angle's sign gives the side of the bend; the radius takes it, so that the arc is positive.
    double& radius = t.param(i, 5);
    if (radius * t.param(i, 4) < 0.0) radius = -radius;
    if (s.T == 5) p.BEAM_STATE.DIPOLE_RADIUS = std::fabs(radius) / 1000.0;
  }
  if (s.T == 7 || s.T == 8) pole_face(p, s);
  if (s.K < 100 && s.K != 0 && i <= c.END_ELEMENT &&
      p.ELEMENT_AUX.DECODE_LINK[static_cast<std::size_t>(i)] == NOT_DECODED)
    VAR_DECO(p, s.K, i);
}

void VAR_DECO(Program& p, int C, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  auto& decode = p.ELEMENT_AUX.DECODE_LINK;
  if (i < 1 || i > MAX_ELEMENTS) return;
  const int magnitude = C < 0 ? -C : C;
  const int d = magnitude % 10;
  if (d == 0) return;
  const int g = magnitude / 10;
  const FitDigit& digit = fit_digits[d];
  const int o1 = digit.variable[0].offset;
  if (i + o1 < 0 || decode[static_cast<std::size_t>(i + o1)] != NOT_DECODED) return;

  // Split magnets sharing one label become one coupled device.
  if (!t.label(i).is_blank() && g != 0) {
    int twins = 0;
    for (int j = LAB_TWIN(p, i); j != 0 && t.type(j) == t.type(i); j = LAB_TWIN(p, j)) {
      t.coupling(j) = C;
      ++twins;
    }
    if (twins > 0 && i > 1) {
      const double v = t.param(i - 1, 5);
      for (int j = i; j != 0; j = LAB_TWIN(p, j)) {
        if ((t.type(j) == 5 || t.type(j) == 6) && j > 1) {
          const double scale = t.param(j - 1, 5) / v;
          if (std::isfinite(scale)) p.ELEMENT_RECORD2[j - 1].scale = scale;
        }
      }
    }
  }

  for (int k = 0; k < digit.count; ++k) {
    if (c.FIT_ROW_COUNT >= FIT_ROWS) return;
    c.FIT_ROW_COUNT += 1;
    FitRow& row = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(c.FIT_ROW_COUNT)];
    int m = i + digit.variable[k].offset;
    row.variable_slot = digit.variable[k].slot;
    row.variable_element = m;
    if (k != 0) continue;
    if (g != 0) {
      const int last = std::min(c.END_ELEMENT, MAX_ELEMENTS);
      for (int j = i; j <= last; ++j) {
        const int type = std::abs(t.type(j));
        if (type == 13 || type == 14) continue;
        if (std::abs(t.coupling(j) / 10) != g) continue;
        decode[static_cast<std::size_t>(m)] = j + o1;
        m = j + o1;
      }
    }
    decode[static_cast<std::size_t>(m)] = 0;
  }
}

void VARUS_DECO(Program& p, int n) {
  if (n == 0) {
    p.CALC_CONTROL.FIRST_VARIABLE = 1;
    p.CALC_CONTROL.FIT_ROW_COUNT = 0;
    return;
  }
  if (n < 1 || n > MAX_ELEMENTS) return;
  VAR_DECO(p, p.ELEMENT_TABLE.coupling(n), n);
}

void line_summary(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  if (t.count < MAX_ELEMENTS) t.type(t.count + 1) = 0;

  // A fit of a skew quadrupole or a horizontal dipole also changes the element before it.
  if (c.FIRST_VARIABLE >= 1 && c.FIRST_VARIABLE <= MAX_ELEMENTS && t.type(c.FIRST_VARIABLE) / 2 == 2)
    c.FIRST_VARIABLE = std::max(c.FIRST_VARIABLE - 1, 1);

  if (s.reference_seen) resolve_reference_chains(p);
  if (s.open_toolbox > 0) {
    t.link(s.open_toolbox) = s.open_toolbox;
    s.open_toolbox = 0;
  }

  double length = 0.0;
  double bend = 0.0;
  ELLANG(p, 1, t.count, length, bend);
  b.LINE_LENGTH = length;
  b.LINE_BEND = bend;
  p.TIME_STATE.LINE_LENGTH_SP = static_cast<float>(length);
  p.TIME_STATE.LINE_TURNS = static_cast<float>(bend / 360.0);

  c.SUPERPERIODS = 1;
  if (bend != 0.0 && c.PERIOD_FIRST > 1) c.SUPERPERIODS = to_period_count(std::round(360.0 / std::fabs(bend)));
  link_faces_across_seam(p, bend);
  b.RING_RADIUS = c.SUPERPERIODS * (static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP) / 6.2831853072) * 0.001;

  if (c.COMPRESSION_STATE == 0 || c.COMPRESSION_STATE == 3) {
    double period_length = 0.0;
    double period_bend = 0.0;
    ELLANG(p, c.PERIOD_FIRST, std::min(c.PERIOD_LAST, c.END_ELEMENT), period_length, period_bend);
    const double q = period_length != 0.0 ? static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP) / period_length : 0.0;
    const double n = std::trunc(static_cast<double>(static_cast<float>(q + 0.5)));
    c.RING_PERIODS = to_period_count(c.SUPERPERIODS * n);
  }

  if (s.attribute_seen) apply_attribute_sets(p);
  if (s.fgen_seen) define_function_generators(p, s.gen_text_seen);
  if (c.MARKER_ELEMENT > 0) apply_sinusoidal_pattern(p);
  if (s.centre_mark_seen) centre_marks(p);
  if (s.position_mark_seen) ISTPOS(p);
}

}  // namespace tarvo
