// The per-type rules of the preparation pass: structure elements (blocks, references, tool boxes),
// plane and external matrices, bunchers, misalignments, multipoles, monitors, strippers, straggling,
// degraders, miscellaneous elements with the multiplet rule and the stripper energy loss.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "interp/small_utilities.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "model/model_messages.h"
#include "model/preparation_pass.h"
#include "model/preparation_pass_steps.h"
#include "model/particle_kinematics.h"
#include "program/program.h"

namespace tarvo {

namespace {

// FIRST_VARIABLE is reset to 1 before the walk, and 1 counts as "none yet". The first paired
// element replaces it, and later ones keep the minimum. Example: 1 with element 40 gives 40, then
// element 12 gives 12.
void lower_first_variable(Program& p, int element) {
  int& fv = p.CALC_CONTROL.FIRST_VARIABLE;
  fv = (fv == 1) ? element : std::min(fv, element);
}

// Draws r uniform from the running random sequence (no reseeding).
double draw(Program& p) { return static_cast<double>(RANDOM_(p, 0)); }

void plane_matrix(Program& p, PassState& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // The determinant of the 2×2 block in parameters 4 to 7 scales record 0, which start_values
  // fills with the emittances. Type 9 scales the horizontal value (scale) and type 10 the vertical
  // one (third). Example: 2·1 − 0.5·1 = 1.5.
  const double det = t.param(s.I, 4) * t.param(s.I, 7) - t.param(s.I, 5) * t.param(s.I, 6);
  if (s.T == 9)
    p.ELEMENT_RECORD2[0].scale *= det;
  else
    p.ELEMENT_RECORD2[0].third *= det;
}

void external_matrix(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  p.ELEMENT_AUX.DECODE_LINK[0] = -1;
  t.link(s.I) = t.coupling(s.I);
  const int m = t.subtype(s.I);
  // The subtype is checked before any x.at call, so only matrices 1..EXTERNAL_MATRIX_COUNT are
  // read.
  if (m < 1 || m > EXTERNAL_MATRIX_COUNT) {
    // The subtype names no stored matrix: the element's rule is skipped.
    show_model_message(p, ModelText::MatrixNumber, {m, s.I - 1});
    return;
  }
  const ExternalMatrices& x = p.EXTERNAL_MATRICES;
  // dh comes from the horizontal block (rows and columns 1–2) and dv from the vertical block
  // (3–4); they scale the two emittances like a plane matrix does.
  const double dh = x.at(m, 1, 1) * x.at(m, 2, 2) - x.at(m, 1, 2) * x.at(m, 2, 1);
  const double dv = x.at(m, 3, 3) * x.at(m, 4, 4) - x.at(m, 3, 4) * x.at(m, 4, 3);
  p.ELEMENT_RECORD2[0].scale *= dh;
  p.ELEMENT_RECORD2[0].third *= dv;
  // With a working code other than 0, the momentum is divided by the mean determinant. Example: dh
  // = 1 and dv = 0.8 give momentum / 0.9. The particle is then reconverted from that momentum.
  if (s.K == 0) return;
  const double momentum = s.momentum / ((dv + dh) * 0.5);
  // A zero mean gives a non-finite result; the message is shown and the momentum is left
  // unchanged.
  if (!std::isfinite(momentum)) {
    show_model_message(p, ModelText::NotFinite);
    return;
  }
  s.momentum = momentum;
  convert_running_particle(p, s, GIVEN_MOMENTUM);
}

// A second text with a NUL byte is blanked; a non-blank one names a driving function generator.
void second_text_check(Program& p, PassState& s) {
  FixedText<16>& text = p.ELEMENT_TABLE.second_text(s.I);
  if (text.view().find('\0') != std::string_view::npos) text.clear();
  if (!text.is_blank()) s.gen_text_seen = true;
}

void misalignment(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  // 1 − 2r maps the draw onto −1..1 around 0. Code 101 sets the horizontal offset within
  // ±parameter 6, code 102 the vertical offset within ±parameter 7, and code 103 sets both.
  // Example: r = 0.25 and parameter 6 = 2 give 1.0.
  if (s.K == 101 || s.K == 103) t.param(s.I, 4) = (1.0 - 2.0 * draw(p)) * t.param(s.I, 6);
  if (s.K == 102 || s.K == 103) t.param(s.I, 5) = (1.0 - 2.0 * draw(p)) * t.param(s.I, 7);
  // Overlapping reaches merge into one range. Example: I = 10 with subtype 5 gives range 10..15. I
  // = 12 with subtype 8 stretches it to 20. I = 25 starts a new range. Because misalign_last
  // starts at 0, the first misalignment always opens a range.
  const int reach = s.I + t.subtype(s.I);
  if (s.I > s.misalign_last) {
    s.misalign_first = s.I;
    s.misalign_last = reach;
  } else {
    s.misalign_last = std::max(s.misalign_last, reach);
  }
}

void multipole(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (t.subtype(s.I) > 1) p.CALC_CONTROL.HIGH_MULTIPOLE = true;
  const bool trace = p.RUN_FLAGS.trace_level >= 2;
  auto trace_line = [&](std::string_view where) {
    trace_list(p, {s.I - 1, t.label(s.I).view(), t.type(s.I), t.subtype(s.I), t.coupling(s.I), t.link(s.I), where,
                   s.K});
  };
  if (trace) trace_line(" vor eltess");
  if (s.K == 101) {
    // Code 101 passes ELTESS a value drawn within ±parameter 6 around parameter 7.
    const double v = (1.0 - 2.0 * draw(p)) * t.param(s.I, 6) + t.param(s.I, 7);
    ELTESS(p, s.I, 0.0, v);
  }
  if (trace) trace_line(" nach eltess");
  // Type 22 always gets the second-text check; type 21 gets it only when its subtype is not 9.
  if (s.T == 22 || t.subtype(s.I) != 9) second_text_check(p, s);
}

void monitor(Program& p, PassState& s) {
  double& polarity = p.ELEMENT_TABLE.param(s.I, 8);
  // Type 29 reads the horizontal setting and type 30 the vertical one. Parameter 8 keeps its sign
  // only when it already equals ±setting. Example: a setting of 1 keeps −1 but turns 0.5 into 1.
  const double edition = s.T == 29 ? p.SETTINGS_VARIABLES.monitor_polarity_h : p.SETTINGS_VARIABLES.monitor_polarity_v;
  if (polarity != edition && polarity != -edition) polarity = edition;
}

// Writes the ratio of the momenta before and after a particle change into parameter 8.
void momentum_ratio(Program& p, PassState& s, double before) {
  // An after-momentum of 0 makes the ratio non-finite; parameter 8 then keeps its old value.
  const double ratio = before / s.momentum;
  if (!std::isfinite(ratio)) {
    show_model_message(p, ModelText::NotFinite);
    return;
  }
  p.ELEMENT_TABLE.param(s.I, 8) = ratio;
}

void stripper(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  // FIRST_STRIPPER is reset to 0 each pass, so it holds the first stripper with a positive
  // parameter 4.
  if (t.param(s.I, 4) > 0.0 && p.RUN_FLAGS.FIRST_STRIPPER == 0) p.RUN_FLAGS.FIRST_STRIPPER = s.I;
  const int subtype = t.subtype(s.I);
  if (subtype == 2) {
    p.RUN_FLAGS.STRIPPER2_SEEN = true;
    return;
  }
  // Only subtype 1 with a defined particle changes the particle. Non-zero parameters 6 and 7
  // replace the mass and the charge.
  if (subtype != 1 || s.charge == 0.0) return;
  const double before = s.momentum;
  if (t.param(s.I, 6) != 0.0) s.mass = t.param(s.I, 6);
  if (t.param(s.I, 7) != 0.0) s.charge = t.param(s.I, 7);
  // A positive parameter 5 is the new energy. Otherwise the energy is first rebuilt from the
  // velocity and parameter 5 is added to it. stripper_energy_loss writes its loss here as a
  // negative value.
  if (t.param(s.I, 5) > 0.0) {
    s.energy = t.param(s.I, 5);
  } else {
    convert_running_particle(p, s, GIVEN_VELOCITY);
    s.energy += t.param(s.I, 5);
  }
  // The energy is converted into the new momentum, which is stored in this element's record and in
  // the ratio.
  convert_running_particle(p, s, GIVEN_ENERGY);
  p.ELEMENT_RECORD2[s.I].momentum = s.momentum;
  momentum_ratio(p, s, before);
}

void degrader(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  // The energy rule matches the stripper's but uses parameter 4, and it runs before the subtype is
  // tested.
  if (t.param(s.I, 4) > 0.0) {
    s.energy = t.param(s.I, 4);
  } else {
    convert_running_particle(p, s, GIVEN_VELOCITY);
    s.energy += t.param(s.I, 4);
  }
  const int subtype = t.subtype(s.I);
  if (subtype == 1 && s.charge != 0.0) {
    const double before = s.momentum;
    convert_running_particle(p, s, GIVEN_ENERGY);
    p.ELEMENT_RECORD2[s.I].momentum = s.momentum;
    momentum_ratio(p, s, before);
  } else if (subtype == 2) {
    p.RUN_FLAGS.STRIPPER2_SEEN = true;
    t.param(s.I, 8) = 1.0;
  }
}

// The mark copy of position and centre marks: coupling code −1 or −2 goes to the fourth code word.
void NL34(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  // Other link values are left as they are; only a stale −1 or −2 mark is cleared.
  const int code = t.coupling(i);
  if (code == -1 || code == -2)
    t.link(i) = code;
  else if (t.link(i) == -1 || t.link(i) == -2)
    t.link(i) = 0;
}

// Energy loss in the stripper foil that follows: the stripper then lowers the energy by it.
void stripper_energy_loss(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  // The loss is worked out only when the next element is a stripper (type 33), using this
  // element's foil parameters 5 to 7.
  if (t.type_or_none(s.I + 1) != 33) return;
  const double v = s.velocity;
  const double Q = s.charge;
  const double M = s.mass;
  const double thickness = t.param(s.I, 5);
  const double foil_mass = t.param(s.I, 6);
  const double Z = t.param(s.I, 7);
  // v is in percent of c, so v·v/10000 is β². E is (γ − 1) times the atomic mass unit, the kinetic
  // energy per nucleon. Example: v = 10 gives about 0.00504 of the unit.
  const double E = (1.0 / std::sqrt(1.0 - v * v / 10000.0) - 1.0) * ATOMIC_MASS_UNIT_MEV;
  const double exponent = static_cast<double>(0.67f);
  const double q = Q * (1.0 - std::exp(-1.3 * std::fabs(v) / std::pow(Q, exponent)));
  const double W = Z <= 13.25 ? Z * 11.7 + 11.2 : Z * 8.8 + 52.8;
  const double L = std::log(std::fabs(v) * (102200000.0 / W) / (10000.0 - v * v)) - v * v / 10000.0;
  const double dE = (q * q * 3.0708 * Z / (v * v * foil_mass)) * L * thickness / (M - Q * ELECTRON_MASS_U);
  // Zero velocity or zero foil_mass, for example, gives a non-finite loss, and the stripper is
  // then left unchanged.
  if (!std::isfinite(dE)) return;  // no foil data that give a loss
  // A loss at least as large as E is not written, and the stripper's parameter 5 keeps its value.
  if (dE < E) t.param(s.I + 1, 5) = -dE;
}

void miscellaneous(Program& p, PassState& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int code = t.coupling(s.I);
  const bool marked = code == -1 || code == -2;
  switch (t.subtype(s.I)) {
    // For these subtypes the subtype is the multiplet size n given to MULANG (2 or 3).
    case 2: case 3:
      MULANG(p, t.subtype(s.I), s.I);
      break;
    case 4: case 5:
      if (marked) s.position_mark_seen = true;
      NL34(p, s.I);
      break;
    case -15: case -14: case -5: case -4:
      if (marked) s.centre_mark_seen = true;
      NL34(p, s.I);
      break;
    case 6:
      stripper_energy_loss(p, s);
      break;
    case 9:
      // The marker element is where apply_sinusoidal_pattern reads its amplitude, phase, offset
      // and periods.
      p.CALC_CONTROL.MARKER_ELEMENT = s.I;
      break;
    case 753:
      p.RUN_FLAGS.MARK753_SEEN = true;
      break;
    default:
      break;
  }
}

}  // namespace

// A non-zero subtype opens a block. The depth is always counted, but the opener is stacked and its
// subtype raised to at least −1 only within WALK_LEVELS. A zero subtype closes the innermost block
// and pairs both ends. Example: an opener at 5 closed at 9 gives link(9) = 5 and link(5) = 9.
void block_definition_rule(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  ElementWalk& w = p.ELEMENT_WALK;
  const int subtype = t.subtype(s.I);
  if (subtype != 0) {
    w.WALK_DEPTH += 1;
    t.link(s.I) = 0;
    if (w.WALK_DEPTH <= WALK_LEVELS) {
      w.WALK_PASSES[w.WALK_DEPTH] = s.I;
      t.subtype(s.I) = std::max(subtype, -1);
    }
    return;
  }
  // A closer with no recorded opener becomes type −13, which the walk's T ≤ 0 test skips on later
  // passes.
  if (w.WALK_DEPTH == 0 || w.WALK_DEPTH > WALK_LEVELS) {
    t.type(s.I) = -13;
    t.link(s.I) = 0;
  } else {
    const int open = w.WALK_PASSES[w.WALK_DEPTH];
    t.link(s.I) = open;
    t.link(open) = s.I;
    lower_first_variable(p, open);
    // WALK_FIRST_BLOCK starts at count + 1, so it takes the first outermost block that gets
    // paired.
    if (w.WALK_DEPTH == 1 && w.WALK_FIRST_BLOCK > t.count) w.WALK_FIRST_BLOCK = open;
  }
  w.WALK_DEPTH = std::max(w.WALK_DEPTH - 1, 0);
}

void reference_rule(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  s.reference_seen = true;
  const int subtype = t.subtype(s.I);
  long long target = 0;
  // The target is subtype + 1, or 1 + LABCON of the second text. Example: subtype 4 gives target
  // 5. long long keeps subtype + 1 from overflowing.
  if (subtype != 0)
    target = static_cast<long long>(subtype) + 1;
  else
    target = 1 + LABCON(p, t.second_text(s.I).view(), 2);
  if (target < 1 || target > t.count) {
    target = 0;
  } else {
    const int P = static_cast<int>(target);
    if (t.type(P) == 31) {
      target = 0;
    } else if (t.type(P) == 13) {
      const bool start = t.subtype(P) != 0;
      // A block target must be an opener. An opener before this element that has no partner yet is
      // refused.
      if (!start || (P < s.I && t.link(P) == 0)) target = 0;
    }
  }
  t.link(s.I) = static_cast<int>(target);
  if (p.CALC_CONTROL.FIRST_VARIABLE == 1 && target != 0) p.CALC_CONTROL.FIRST_VARIABLE = s.I;
}

void tool_box_rule(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int subtype = t.subtype(s.I);
  // Only one tool box can be open at a time. A second opener, or a closer with none open, links to
  // itself.
  if (s.open_toolbox == 0 && subtype != 0) {
    s.open_toolbox = s.I;
  } else if (s.open_toolbox > 0 && subtype == 0) {
    t.link(s.open_toolbox) = s.I;
    t.link(s.I) = s.open_toolbox;
    lower_first_variable(p, s.open_toolbox);
    s.open_toolbox = 0;
  } else {
    t.link(s.I) = s.I;
  }
  if (p.ELEMENT_WALK.WALK_FIRST_BLOCK > t.count) p.ELEMENT_WALK.WALK_FIRST_BLOCK = s.I;
  t.label(s.I).clear();
}

bool value_rule(Program& p, PassState& s) {
  // A true return sends the element through closing_steps. Types 9, 10 and 16 beyond END_ELEMENT
  // skip both the rule and closing_steps. Type 12 never reaches closing_steps.
  const bool within_end = s.I <= p.CALC_CONTROL.END_ELEMENT;
  switch (s.T) {
    case 9: case 10:
      if (!within_end) return false;
      plane_matrix(p, s);
      return true;
    case 12:
      if (within_end) external_matrix(p, s);
      return false;
    case 13:
      block_definition_rule(p, s);
      return false;
    case 14:
      reference_rule(p, s);
      return false;
    case 15:
      if (p.CALC_CONTROL.DATA_VERSION <= 503) p.ELEMENT_TABLE.param(s.I, 6) = 0.0;
      second_text_check(p, s);
      return true;
    case 16:
      if (!within_end) return false;
      miscellaneous(p, s);
      return true;
    case 19: case 20:
      misalignment(p, s);
      return true;
    case 21: case 22:
      multipole(p, s);
      return true;
    case 29: case 30:
      monitor(p, s);
      return true;
    case 31:
      tool_box_rule(p, s);
      return false;
    case 33:
      stripper(p, s);
      return true;
    case 34:
      if (p.ELEMENT_TABLE.param(s.I, 6) != 0.0 || p.ELEMENT_TABLE.param(s.I, 7) != 0.0)
        p.RUN_FLAGS.STRAGGLING_SEEN = true;
      return true;
    case 35: case 36:
      degrader(p, s);
      return true;
    case 38:
      s.attribute_seen = true;
      return false;
    case 39:
      s.fgen_seen = true;
      return false;
    default:
      return true;  // no rule of its own (a type code above 40 counts as type 40)
  }
}

void MULANG(Program& p, int n, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (int k = 1; k <= n; ++k) {
    // The layout must be quadrupole (type 3) and drift (type 2) in turn: i+1, i+2 and i+3 for a
    // doublet, up to i+5 for a triplet. Any other layout leaves the element unchanged.
    if (t.type_or_none(i + 2 * k - 1) != 3) return;
    if (k < n && t.type_or_none(i + 2 * k) != 2) return;
  }
  auto ratio = [&](int first, int second) {
    const double g1 = t.param(first, 5);
    const double g2 = t.param(second, 5);
    // −g2/g1 is clamped to 0.1..10, and g1 = 0 counts as 10. Example: g1 = 2 and g2 = −1 give 0.5.
    const double r = g1 == 0.0 ? 10.0 : -g2 / g1;
    return std::fmin(std::fmax(r, 0.1), 10.0);
  };
  const double total = t.param(i, 4);
  const double c = t.param(i, 5);
  const double base6 = t.param(i, 6);
  const double base7 = t.param(i, 7);
  const double r1 = ratio(i + 1, i + 3);
  // Example for n = 2 with total 10, c = 1, base6 = 2 and r1 = 0.5: i+1 gets 2.5 and i+3 gets 1.
  // The drift i+2 takes the remainder, 6.5, so the lengths sum to total.
  t.param(i + 1, 4) = (1.0 - r1) * c + base6;
  t.param(i + 3, 4) = (1.0 - 1.0 / r1) * c + (n == 2 ? base6 : base7);
  t.param(i + 2, 4) = total - t.param(i + 1, 4) - t.param(i + 3, 4);
  if (n == 2) return;
  // For a triplet, the drift at i+4 takes whatever is left, so the five lengths from i+1 to i+5
  // again sum to total.
  t.param(i + 2, 4) += (base7 - total) * 0.5;
  const double r2 = ratio(i + 3, i + 5);
  t.param(i + 3, 4) += (1.0 - r2) * c;
  t.param(i + 5, 4) = (1.0 - 1.0 / r2) * c + base6;
  t.param(i + 4, 4) = total - (t.param(i + 1, 4) + t.param(i + 2, 4) + t.param(i + 3, 4) + t.param(i + 5, 4));
}

}  // namespace tarvo
