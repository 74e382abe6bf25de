// The set wrapper: one value of a named device parameter to the control system. A new strength
// of a gantry quadrupole goes into the one parameter that its mode chooses; a refused set puts the
// quadrupole's fields back as they were.
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "online/control_interface.h"
#include "online/device_library.h"
#include "online/gantry_quadrupoles.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The mode that is applied: a mode whose division would be by zero works as another one.
int working_mode(const GantryQuadrupole& g) {
  if (g.mode == 4) return 4;
  if (g.dkL == 0.0 && g.scale == 0.0) return 1;
  if (g.mode == 3 && g.dkL == 0.0) return 2;
  if (g.mode == 2 && g.scale == 0.0) return 3;
  return g.mode;
}

// Applies the new strength v by the working mode; returns the parameter (1..4) that took it.
int apply_gantry_strength(GantryQuadrupole& g, double v) {
  g.effective = v;
  const int mode = working_mode(g);
  switch (mode) {
    case 1: g.kL = v - g.dkL * g.scale; break;
    case 2: g.dkL = (v - g.kL) / g.scale; break;
    case 3: g.scale = (v - g.kL) / g.dkL; break;
    default: g.kL_EFG = v; break;
  }
  return mode;
}

double& gantry_field(GantryQuadrupole& g, int which) {
  switch (which) {
    case 1: return g.kL;
    case 2: return g.dkL;
    case 3: return g.scale;
    default: return g.kL_EFG;
  }
}

// The line of a value sent. The prompt waiting for input comes back once, when the action that
// sends (a command, a panel's button) is over, not after every value.
void show_set(Program& p, std::string_view name, double value) {
  show_formatted(p, "(3A,F10.5)", {std::string_view(" FSetFloatValue - "), name, std::string_view(":="), value}, 2);
}

}  // namespace

double FSETFLOATVALUE(Program& p, std::string_view name, double value, int option) {
  InterfaceState& s = p.INTERFACE_STATE;
  const double v = value;
  const int q = gantry_quadrupole_of(name);
  const int mode = p.SETTINGS_VARIABLES.devicemode;
  if (mode == 2 || mode == 3) {
    if (q >= 0) {
      GantryQuadrupole& g = s.gantry[static_cast<std::size_t>(q)];
      const int which = apply_gantry_strength(g, v);
      show_set(p, gantry_parameter_name(q, which), gantry_field(g, which));
    } else {
      show_set(p, trimmed_name(name), v);
    }
    return v;
  }
  auto set = s.library ? s.library->function<control::SetFloatValueFn>("SetFloatValue") : nullptr;
  if (set == nullptr) {
    s.iDone_Set = NO_LIBRARY_STATUS;
    return v;
  }
  WrapperWords& word = s.words[W_SET];
  ControlInt opt = option;
  if (q >= 0) {
    GantryQuadrupole& g = s.gantry[static_cast<std::size_t>(q)];
    const GantryQuadrupole before = g;
    const int which = apply_gantry_strength(g, v);
    const std::string parameter = gantry_parameter_name(q, which);
    auto buffer = name_buffer(parameter);
    double sent = gantry_field(g, which);
    set(&s.piInstanceId, buffer.data(), &sent, &opt, &word.status);
    s.iDone_Set = word.status;
    if (word.status != 0) {
      p.units.write(COMMAND_WINDOW_UNIT, "(A,I6,2A)",
                    {std::string_view(" +++ Fehler piDone="), word.status, std::string_view(" bei "),
                     std::string_view("set " + parameter)});
      g = before;  // the machine did not take it: the fields stay what the machine has
    }
    show_set(p, parameter, sent);
    return v;
  }
  auto buffer = name_buffer(name);
  word.value = v;
  set(&s.piInstanceId, buffer.data(), &word.value, &opt, &word.status);
  if (p.SETTINGS_VARIABLES.xversion == 2 || p.SETTINGS_VARIABLES.xversion == 3) show_set(p, trimmed_name(name), v);
  s.iDone_Set = word.status;
  if (word.status != 0) {
    trace_list(p, {std::string_view("+++ Fehler (iDone_Set) bei: "), name});
  }
  return word.value;
}

}  // namespace tarvo
