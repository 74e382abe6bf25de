// The reading wrappers: actual values, set values and stored set values of one named device
// parameter, and the composed strength of the two gantry quadrupoles.
#include <cmath>

#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "interp/file_slots.h"
#include "online/control_interface.h"
#include "online/device_library.h"
#include "online/gantry_quadrupoles.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Returned as is when GetFloatValue cannot be resolved, and put into the value word before each
// call, so a call that leaves the word unwritten also yields 10.2.
constexpr double GET_PRESET = 10.2;
// The same role for the SD and stored-set-value reads: the value returned without a library, and
// the word's preset before each call.
constexpr double SD_PRESET = 0.77;

// In device modes 2 and 3 the values come from DVM_INPUT, the value source, and the library is not
// called. The read status iDone_Get is then left as it was.
bool device_mode_replaces_library(const Program& p) {
  const int mode = p.SETTINGS_VARIABLES.devicemode;
  return mode == 2 || mode == 3;
}

// Looks a function up by name in the loaded library. It gives nullptr both when no library is
// loaded and when the name is missing, and every caller treats the two alike as NO_LIBRARY_STATUS.
template <class F>
F resolve(Program& p, const char* name) {
  const InterfaceState& s = p.INTERFACE_STATE;
  return s.library ? s.library->function<F>(name) : nullptr;
}

// Used by FGETFLOATVALUE and stored_read; XFGETFLOATVALUE writes its own error line instead.
void report_get_failure(Program& p, std::string_view name) {
  trace_list(p, {std::string_view("Fehler (iDone_Get) bei: "), name});
}

// One GetFloatValue call into `value`; returns the status.
int call_get(Program& p, control::GetFloatValueFn get, std::string_view name, double& value, int option) {
  // All calls through here share the W_GET status word. The option is copied into a ControlInt
  // because the library takes every argument by pointer.
  InterfaceState& s = p.INTERFACE_STATE;
  auto buffer = name_buffer(name);
  ControlInt opt = option;
  ControlInt& status = s.words[W_GET].status;
  get(&s.piInstanceId, buffer.data(), &value, &opt, &status);
  return status;
}

// Device modes 2 and 3: the gantry quadrupole's strength from the value source.
double gantry_from_source(Program& p, int q, std::string_view name) {
  // q is 0 or 1 from gantry_quadrupole_of. Each field is passed as its own current value. In modes
  // 1 to 3 the strength is composed, for example kL 1.2, dkL 0.1 and scale 2 give 1.4.
  GantryQuadrupole& g = p.INTERFACE_STATE.gantry[static_cast<std::size_t>(q)];
  if (g.mode >= 1 && g.mode <= 3) {
    DVM_INPUT(p, gantry_parameter_name(q, 1), g.kL, g.kL);
    DVM_INPUT(p, gantry_parameter_name(q, 2), g.dkL, g.dkL);
    DVM_INPUT(p, gantry_parameter_name(q, 3), g.scale, g.scale);
    g.effective = g.kL + g.dkL * g.scale;
    return g.effective;
  }
  // Mode 4 reads only kL_EFG and returns it, leaving effective as it was.
  if (g.mode == 4) {
    DVM_INPUT(p, gantry_parameter_name(q, 4), g.kL_EFG, g.kL_EFG);
    return g.kL_EFG;
  }
  (void)name;
  return g.effective;
}

// Second edition, device mode 1: the gantry quadrupole's parameters read one by one. The read
// status is the worst of the calls, so that a caller does not take a failed read for a good one.
double gantry_from_library(Program& p, int q, control::GetFloatValueFn get, int option) {
  InterfaceState& s = p.INTERFACE_STATE;
  GantryQuadrupole& g = s.gantry[static_cast<std::size_t>(q)];
  // The first failing status, not the largest. For statuses 0, 5 and 7 in turn, iDone_Get becomes
  // 5; later failures are only reported.
  int worst = 0;
  auto read = [&](int which, double& field) {
    const std::string name = gantry_parameter_name(q, which);
    double value = field;
    const int status = call_get(p, get, name, value, option);
    if (status != 0) {
      p.units.write(COMMAND_WINDOW_UNIT, "(A,I6,2A)",
                    {std::string_view(" +++ Fehler piDone="), status, std::string_view(" bei "),
                     std::string_view("get " + name)});
      if (worst == 0) worst = status;
      return;
    }
    // A field is overwritten only after a good read, so after a failed read the sum is composed
    // from the previous value.
    field = value;
  };
  if (g.mode >= 1 && g.mode <= 3) {
    read(1, g.kL);
    read(2, g.dkL);
    read(3, g.scale);
    g.effective = g.kL + g.dkL * g.scale;
    s.iDone_Get = worst;
    return g.effective;
  }
  if (g.mode == 4) {
    read(4, g.kL_EFG);
    s.iDone_Get = worst;
    return g.kL_EFG;
  }
  // A mode outside 1 to 4 makes no call but still reports a failed read, so the returned strength
  // is not taken for a fresh one.
  s.iDone_Get = NO_LIBRARY_STATUS;
  return g.effective;
}

// The stored-set-value reads: one operation, a name, a preset 0.77 and the status to iDone_Get.
template <class Call>
double stored_read(Program& p, Wrapper w, std::string_view name, bool resolved, Call call) {
  InterfaceState& s = p.INTERFACE_STATE;
  WrapperWords& word = s.words[w];
  // Without a resolved operation nothing is called: the preset comes back and the read counts as
  // failed.
  if (!resolved) {
    s.iDone_Get = NO_LIBRARY_STATUS;
    return SD_PRESET;
  }
  // The preset goes into the word before the call, so the word holds 0.77 unless the library
  // writes it.
  word.value = SD_PRESET;
  auto buffer = name_buffer(name);
  call(buffer.data(), word);
  s.iDone_Get = word.status;
  if (word.status != 0) report_get_failure(p, name);
  return word.value;
}

}  // namespace

// The gantry test comes first. In modes 2 and 3 the two quadrupoles are composed from their
// parameters. With the library they are split into their parameters only in edition 2; other
// editions send kL_G3QD41 or kL_G3QD42 as a single name.
double FGETFLOATVALUE(Program& p, std::string_view name, int option, double current) {
  InterfaceState& s = p.INTERFACE_STATE;
  const int q = gantry_quadrupole_of(name);
  if (device_mode_replaces_library(p)) {
    if (q >= 0) return gantry_from_source(p, q, name);
    double result = current;
    DVM_INPUT(p, name, result, current);
    return result;
  }
  auto get = resolve<control::GetFloatValueFn>(p, "GetFloatValue");
  if (get == nullptr) {
    s.iDone_Get = NO_LIBRARY_STATUS;
    return GET_PRESET;
  }
  if (q >= 0 && p.SETTINGS_VARIABLES.xversion == 2) return gantry_from_library(p, q, get, option);
  WrapperWords& word = s.words[W_GET];
  word.value = GET_PRESET;
  // The status of this call becomes iDone_Get, and a nonzero status is traced with the name.
  s.iDone_Get = call_get(p, get, name, word.value, option);
  if (s.iDone_Get != 0) report_get_failure(p, name);
  if (p.SETTINGS_VARIABLES.xversion == 3)
    show_formatted(p, "(A,F10.5)", {std::string_view(" FGetFloatValue="), word.value}, 2);
  return word.value;
}

// Always goes to the library, whatever the device mode, and does no gantry composition. It keeps
// its own word W_XGET, so its value and status do not overwrite those of FGETFLOATVALUE.
double XFGETFLOATVALUE(Program& p, std::string_view name, int option) {
  InterfaceState& s = p.INTERFACE_STATE;
  auto get = resolve<control::GetFloatValueFn>(p, "GetFloatValue");
  if (get == nullptr) {
    s.iDone_Get = NO_LIBRARY_STATUS;
    return GET_PRESET;
  }
  WrapperWords& word = s.words[W_XGET];
  word.value = GET_PRESET;
  auto buffer = name_buffer(name);
  ControlInt opt = option;
  get(&s.piInstanceId, buffer.data(), &word.value, &opt, &word.status);
  s.iDone_Get = word.status;
  if (word.status != 0)
    p.units.write(COMMAND_WINDOW_UNIT, "(A,I3,3A)",
                  {std::string_view(" Fehler: iDone_Get="), word.status, std::string_view(" bei: "), name});
  // The value is shown only in edition 3 under device mode 1.
  if (p.SETTINGS_VARIABLES.xversion == 3 && p.SETTINGS_VARIABLES.devicemode == 1)
    show_formatted(p, "(A,F10.5)", {std::string_view(" xFGetFloatValue="), word.value}, 2);
  return word.value;
}

// Modes 2 and 3 behave as in FGETFLOATVALUE, but a gantry name gets no composition here.
double FGETFLOATVALUESD(Program& p, std::string_view name, int option, double current) {
  InterfaceState& s = p.INTERFACE_STATE;
  if (device_mode_replaces_library(p)) {
    double result = current;
    DVM_INPUT(p, name, result, current);
    return result;
  }
  WrapperWords& word = s.words[W_GET_SD];
  // The preset is stored before the lookup, so even without a library the W_GET_SD word holds
  // 0.77.
  word.value = SD_PRESET;
  const std::string_view trimmed = trimmed_name(name);
  auto get = resolve<control::GetFloatValueSDFn>(p, "GetFloatValueSD");
  if (get == nullptr) {
    s.iDone_Get = NO_LIBRARY_STATUS;
    show_formatted(p, "(3A,F10.5,A)",
                   {std::string_view(" +++ GetFloatValueSD - no dll access calling "), trimmed,
                    std::string_view(" (value set to"), SD_PRESET, std::string_view(")")},
                   2);
    return SD_PRESET;
  }
  auto buffer = name_buffer(name);
  ControlInt opt = option;
  get(&s.piInstanceId, buffer.data(), &word.value, &opt, &word.status);
  s.iDone_Get = word.status;
  if (word.status == 0) {
    show_formatted(p, "(3A,F10.5)",
                   {std::string_view(" GetFloatValueSD - "), trimmed, std::string_view(" = "), word.value}, 2);
  } else {
    // On failure the value shown and returned is whatever the word holds after the call: the
    // preset unless the library wrote it.
    show_formatted(p, "(A,I12,3A,F10.5,A)",
                   {std::string_view(" +++ GetFloatValueSD - error "), word.status, std::string_view(" calling "),
                    trimmed, std::string_view(" (value set to"), word.value, std::string_view(")")},
                   2);
  }
  return word.value;
}

double FGETLASTFLOATVALUESD(Program& p, std::string_view name, int a, int b) {
  InterfaceState& s = p.INTERFACE_STATE;
  ControlInt va = a, vb = b;
  // Edition 2 uses GetLastFloatValueSD. Other editions use the _ZAP operation, which takes the
  // name length as an extra argument. Both write the W_GET_LAST_SD word.
  if (p.SETTINGS_VARIABLES.xversion == 2) {
    auto get = resolve<control::GetLastFloatValueSDFn>(p, "GetLastFloatValueSD");
    return stored_read(p, W_GET_LAST_SD, name, get != nullptr, [&](const char* buffer, WrapperWords& w) {
      get(&s.piInstanceId, buffer, &w.value, &va, &vb, &w.status);
    });
  }
  auto get = resolve<control::GetLastFloatValueSD_ZAPFn>(p, "GetLastFloatValueSD_ZAP");
  return stored_read(p, W_GET_LAST_SD, name, get != nullptr, [&](const char* buffer, WrapperWords& w) {
    get(&s.piInstanceId, buffer, &w.value, &va, &vb, &w.status, CONTROL_NAME_LENGTH);
  });
}

// Always the _ZAP operation, with its own word W_GET_LAST_SD_ZAP.
double FGETLASTFLOATVALUESD_ZAP(Program& p, std::string_view name, int a, int b) {
  InterfaceState& s = p.INTERFACE_STATE;
  ControlInt va = a, vb = b;
  auto get = resolve<control::GetLastFloatValueSD_ZAPFn>(p, "GetLastFloatValueSD_ZAP");
  return stored_read(p, W_GET_LAST_SD_ZAP, name, get != nullptr, [&](const char* buffer, WrapperWords& w) {
    get(&s.piInstanceId, buffer, &w.value, &va, &vb, &w.status, CONTROL_NAME_LENGTH);
  });
}

double FNEUGETLASTFLOATVALUESD(Program& p, std::string_view name, const std::array<int, 6>& a) {
  InterfaceState& s = p.INTERFACE_STATE;
  std::array<ControlInt, 6> v{};
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = a[k];
  // The name of the operation depends on the edition; both are called through the same
  // six-argument function type.
  const char* operation = p.SETTINGS_VARIABLES.xversion == 2 ? "GetLastFloatValueSD_MEFI" : "GetLastFloatValueSD_ZAP_MEFI";
  auto get = resolve<control::GetLastFloatValueSD_MEFIFn>(p, operation);
  return stored_read(p, W_NEU_GET_LAST_SD, name, get != nullptr, [&](const char* buffer, WrapperWords& w) {
    get(&s.piInstanceId, buffer, &w.value, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &w.status);
  });
}

// Without a library this returns false and leaves iDone_Get alone. Minimum and maximum are written
// by the library only.
bool control_limits(Program& p, std::string_view name, double& minimum, double& maximum) {
  InterfaceState& s = p.INTERFACE_STATE;
  auto get = resolve<control::GetFloatLimitsFn>(p, "GetFloatLimits");
  if (get == nullptr) return false;
  auto buffer = name_buffer(name);
  ControlInt& status = s.words[W_LIMITS].status;
  // The status is preset to a nonzero value, so a call that does not write it counts as failed.
  status = 3;
  get(&s.piInstanceId, buffer.data(), &minimum, &maximum, &status);
  return status == 0;
}

}  // namespace tarvo
