// The console options that change or fit the optics model: the reference particle from
// control-system values ("-emc"), the tune response of a ring quadrupole ("-qmat"), the focus fit
// of two quadrupoles at a profile grid ("-fokus") and a closed-orbit bump ("-bump"). Every option
// checks its words before it reads or sends anything.
#include <array>
#include <cmath>
#include <string>

#include "diagnostics/orbit_bumps.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "interp/symbols.h"
#include "model/element_queries.h"
#include "model/parameter_command.h"
#include "model/preparation_pass.h"
#include "online/device_library.h"
#include "operator/expert_console.h"
#include "operator/operator_texts.h"
#include "optics/beam_definition.h"
#include "ring/fit_iteration.h"
#include "ring/fit_table.h"
#include "program/program.h"
#include "ring/tune_fit.h"

namespace tarvo {

namespace {

constexpr int STRIPPER_TYPE = 33;

ConsoleState& console(Program& p) { return p.OPERATOR_STATE.console; }

// The element labelled `label` (first from element 1), or 0 when no element carries it.
int labelled_element(const Program& p, std::string_view label) {
  // A result of 1 or less is not taken as a hit, so element 1 is compared by its own label
  // instead.
  const int n = LABCON(p, label, 1) + 1;
  if (n > 1) return n;
  const ElementTable& t = p.ELEMENT_TABLE;
  return t.count >= 1 && t.ELEMENT_TEXT[1].label == label ? 1 : 0;
}

int run_command(Program& p, std::string_view text) { return run_command_text(p, text); }

}  // namespace

void console_emc(Program& p) {
  ConsoleState& c = console(p);
  // Only device modes 1 and 2 take this option. The optional fifth word must name an element
  // before any value is read.
  if (p.SETTINGS_VARIABLES.devicemode != 1 && p.SETTINGS_VARIABLES.devicemode != 2) return;
  if (!console_has_words(p, 4)) return;
  int stripper = 0;
  if (c.word_count >= 5) {
    stripper = labelled_element(p, console_word(p, 5));
    if (stripper == 0) {
      show_message(p, TEXT_CONSOLE_NO_ELEMENT, {console_word(p, 5)}, 1);
      return;
    }
  }
  // Each value is read with the previous one as its default.
  c.emc_energy = FGETFLOATVALUE(p, console_word(p, 2), 0, c.emc_energy);
  c.emc_mass = FGETFLOATVALUE(p, console_word(p, 3), 0, c.emc_mass);
  c.emc_charge = FGETFLOATVALUE(p, console_word(p, 4), 0, c.emc_charge);
  if (stripper == 0) {
    // Without a stripper the values set the reference particle. The energy goes to KBET negated.
    // Mass and charge go to KART only when both are positive. A mass in [1, 2) or [12, 13) also
    // defines Ion as "p" or "C".
    if (c.emc_energy > 0.0) KBET(p, -c.emc_energy);
    if (c.emc_mass > 0.0 && c.emc_charge > 0.0) KART(p, c.emc_mass, c.emc_charge);
    if (c.emc_mass >= 1.0 && c.emc_mass < 2.0) DEFIX(p, "Ion", 3, "p", 1);
    if (c.emc_mass >= 12.0 && c.emc_mass < 13.0) DEFIX(p, "Ion", 3, "C", 1);
  } else if (p.ELEMENT_TABLE.type(stripper) == STRIPPER_TYPE) {
    ElementTable& t = p.ELEMENT_TABLE;
    if (c.emc_energy > 0.0) t.param(stripper, 5) = c.emc_energy;
    if (c.emc_mass > 0.0) t.param(stripper, 6) = c.emc_mass;
    if (c.emc_charge > 0.0) t.param(stripper, 7) = c.emc_charge;
  }
  VARUS(p);
}

void console_qmat(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, "-qmat <Qh> <Qv> <Quad>    <Qh0> <Qv0> <kl0> <dk/Qh> <dk/Qv>");
  if (!console_has_words(p, 9)) return;
  const int quadrupole = labelled_element(p, console_word(p, 4));
  if (quadrupole == 0) {
    show_message(p, TEXT_CONSOLE_NO_ELEMENT, {console_word(p, 4)}, 1);
    return;
  }
  c.qmat_element = quadrupole;
  // The two tune names and the five result names are cut to 14 characters.
  const FixedText<14> qh_name(console_word(p, 2).substr(0, 14)), qv_name(console_word(p, 3).substr(0, 14));
  for (int k = 0; k < 5; ++k) c.qmat_names[static_cast<std::size_t>(k)] = console_word(p, k + 5).substr(0, 14);
  c.qh = FGETFLOATVALUE(p, qh_name.trimmed(), 0, c.qh);
  c.qv = FGETFLOATVALUE(p, qv_name.trimmed(), 0, c.qv);
  const int status = QMAT(p, c.qh, c.qv, c.qmat_element, c.kl, c.dkl_dqh, c.dkl_dqv);
  // Each failure returns before any variable is written: missing fit variables (shown with the fit
  // row count), a failed fit, or an unusable result.
  if (status == QMAT_NO_VARIABLES) {
    show_message(p, TEXT_QMAT_NO_VARIABLES, {p.CALC_CONTROL.FIT_ROW_COUNT}, 0);
    return;
  }
  if (status != 0) {
    show_message(p, TEXT_QMAT_FAILED, {}, 0);
    return;
  }
  // The machine gets no derivative that the fit could not resolve.
  const auto sound = [](double d) { return std::isfinite(d) && d != 0.0; };
  if (!std::isfinite(c.kl) || !sound(c.dkl_dqh) || !sound(c.dkl_dqv)) {
    show_message(p, 1510, {}, 0);
    return;
  }
  const std::array<double, 5> values{c.qh, c.qv, c.kl, c.dkl_dqh, c.dkl_dqv};
  const std::string qh_text = qh_name.trimmed(), qv_text = qv_name.trimmed();
  std::array<std::string, 5> names;
  for (std::size_t k = 0; k < 5; ++k) names[k] = c.qmat_names[k].trimmed();
  const std::string_view eq("=");
  show_formatted(p, "(1X,A,A,F10.6)",
                 {std::string_view(qh_text), eq, c.qh, std::string_view(qv_text), eq, c.qv,
                  std::string_view(names[0]), eq, values[0], std::string_view(names[1]), eq, values[1],
                  std::string_view(names[2]), eq, values[2], std::string_view(names[3]), eq, values[3],
                  std::string_view(names[4]), eq, values[4]},
                 2);
  // The five result names receive Qh, Qv, kl and the two derivatives, in that order.
  for (std::size_t k = 0; k < 5; ++k) FSETFLOATVALUE(p, c.qmat_names[k].view(), values[k], 0);
}

void console_fokus(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, "-fokus <Quad1> <Quad2> <1(T1) / 2(T2)> <x*x> <y*y>");
  if (!console_has_words(p, 6)) return;
  std::int32_t first = 0, second = 0, grid = 0;
  double xx = 0.0, yy = 0.0;
  // All five words are parsed before any state changes, so a bad word leaves the console state as
  // it was.
  if (!console_integer(p, 2, first) || !console_integer(p, 3, second) || !console_integer(p, 4, grid) ||
      !console_double(p, 5, xx) || !console_double(p, 6, yy))
    return;
  c.fokus_first = first;
  c.fokus_second = second;
  c.fokus_grid = grid;
  c.fokus_xx = xx;
  c.fokus_yy = yy;
  trace_list(p, {std::string_view("Eingelesen: "), first, second, grid, xx, yy});
  int found = 0;
  VSTD(p, 10000, 0, 3, 0, 0, found);
  // The console numbers are one below the element numbers KELE takes.
  KELE(p, first + 1, 1, 1.0);
  KELE(p, second + 1, 1, 1.0);
  // Grid 1 and grid 2 select their profile grid by label. Any other grid number gives the numbered
  // form.
  run_command(p, grid == 1 ? "TEIL, 'T1DG3G'  " : grid == 2 ? "TEIL, 'T2DG3G'  " : "TEIL, 10000  ");
  FSTD(p, 2, xx, yy);
  int steps = 0, status = 0;
  // RECH runs the fit that FSTD set up with the target values x*x and y*y.
  RECH(p, steps, status);
}

void console_bump(Program& p) {
  ConsoleState& c = console(p);
  console_line(p, " -bump <bei> <Ort(1)/Winkel(2)> <St1> <St2> <St3> <St4> <Ort> <Winkel>");
  if (!console_has_words(p, 9)) return;
  double at = 0.0, kind = 0.0, position = 0.0, angle = 0.0;
  std::array<std::int32_t, 4> steerers{};
  // Every word is parsed before the bump state changes.
  if (!console_double(p, 2, at) || !console_double(p, 3, kind)) return;
  for (int k = 0; k < 4; ++k)
    if (!console_integer(p, k + 4, steerers[static_cast<std::size_t>(k)])) return;
  if (!console_double(p, 8, position) || !console_double(p, 9, angle)) return;
  c.bump_element = at;
  c.bump_kind = kind;
  c.bump_steerers = steerers;
  c.bump_position = position;
  c.bump_angle = angle;
  // The first call opens the bump at `at` with the kind from the console.
  BUMP(p, 0, at, kind);
  // Steerers are registered while the bump asks for them: three for kinds 1 and 2, four for kind 3.
  // A further call would already be the fit.
  int registered = 0;
  for (std::int32_t s : steerers)
    if (registered < 4) registered = BUMP(p, s + 1, at, 1.0);
  // The final call hands over the target position and angle.
  BUMP(p, 2, position, angle);
}

}  // namespace tarvo
