// The wrappers for ramp data, the selection of virtual accelerator and machine setting, and the
// commit of values set before. None of them looks at the device mode.
#include <algorithm>
#include <cstdint>

#include "interp/small_utilities.h"
#include "online/control_interface.h"
#include "online/device_library.h"
#include "program/program.h"

namespace tarvo {

namespace {

template <class F>
F resolve(Program& p, const char* name) {
  // Null when no library is loaded; every caller treats a null function as missing.
  const InterfaceState& s = p.INTERFACE_STATE;
  return s.library ? s.library->function<F>(name) : nullptr;
}

// Traces the text followed by a 0.
void report_missing(Program& p, const char* text) { trace_list(p, {std::string_view(text), std::int64_t{0}}); }

// A ramp text as the library takes it: 14 characters, cut or filled with blanks.
std::array<char, CONTROL_RAMP_TEXT_LENGTH> ramp_text(std::string_view text) {
  std::array<char, CONTROL_RAMP_TEXT_LENGTH> buffer;
  buffer.fill(' ');
  // Example: "ab" becomes "ab" and blanks up to the buffer length; longer texts are cut.
  std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
  return buffer;
}

}  // namespace

// The id the library writes into ramp_instance_id is what FGETRAMPDATAVALUE later passes with each
// request.
int FSTARTRAMPDATAGENERATION(Program& p, int vacc, int e, int f, int i) {
  InterfaceState& s = p.INTERFACE_STATE;
  auto start = resolve<control::StartRampDataGenerationFn>(p, "StartRampDataGeneration");
  // Without the function, iDone_Get gets NO_LIBRARY_STATUS and the previous ramp instance id is
  // returned unchanged.
  if (start == nullptr) {
    report_missing(p, "Der Wert von pStartRampDataGeneration =");
    s.iDone_Get = NO_LIBRARY_STATUS;
    return s.ramp_instance_id;
  }
  // The library takes every argument by pointer, so the values are copied into ControlInt locals
  // first.
  ControlInt v = vacc, ve = e, vf = f, vi = i;
  ControlInt& status = s.words[W_START_RAMP].status;
  start(&s.piInstanceId, &v, &ve, &vf, &vi, &s.ramp_instance_id, &status);
  s.iDone_Get = status;
  if (status != 0) trace_list(p, {std::string_view("Fehler (iDone_Get) bei: StartRampDataGeneration")});
  return s.ramp_instance_id;
}

double FGETRAMPDATAVALUE(Program& p, int event, int delay, std::string_view ramp_type, std::string_view device) {
  InterfaceState& s = p.INTERFACE_STATE;
  WrapperWords& word = s.words[W_RAMP];
  auto get = resolve<control::GetRampDataValueFn>(p, "GetRampDataValue");
  if (get == nullptr) {
    report_missing(p, "Der Wert von pGetRampDataValue =");
    s.iDone_Get = NO_LIBRARY_STATUS;
    // 10.999 marks a value not read; it is also preset in word.value, so the trace before the call
    // shows it and it remains if the call writes no value.
    return 10.999;
  }
  word.value = 10.999;
  auto type = ramp_text(ramp_type);
  auto name = ramp_text(device);
  const std::string_view type_view(type.data(), type.size()), name_view(name.data(), name.size());
  ControlInt ve = event, vd = delay;
  auto trace = [&](const char* first) {
    trace_list(p, {std::string_view(first)});
    trace_list(p, {s.piInstanceId, s.ramp_instance_id, ve, vd});
    trace_list(p, {type_view, name_view, word.value, word.status});
  };
  // Three trace lines before and after the call: the text, the instance ids with event and delay,
  // then both ramp texts with value and status.
  trace("Testausgabe VOR GetRampDataValue...");
  get(&s.piInstanceId, &s.ramp_instance_id, &ve, &vd, type.data(), name.data(), &word.value, &word.status);
  trace("Testausgabe NACH GetRampDataValue...");
  // Unlike FGETMEFIVALUE, the status also goes to iDone_Get for the caller.
  s.iDone_Get = word.status;
  if (word.status != 0)
    trace_list(p, {std::string_view("Fehler GetRampDataValue (iDone_Get) bei: "), type_view, name_view});
  return word.value;
}

double FGETMEFIVALUE(Program& p, double& energy, double& focus, double& intensity, double& gantry, int& e, int& f,
                     int& i, int& fourth) {
  InterfaceState& s = p.INTERFACE_STATE;
  WrapperWords& word = s.words[W_MEFI];
  trace_list(p, {std::string_view("Der globale Wert von pInterfaceInst"), std::int32_t{s.loaded() ? 1 : 0}});
  // Edition 2 passes the four indices in and out; other editions use the _ZAP function without
  // indices, leaving e, f, i and fourth as given.
  if (p.SETTINGS_VARIABLES.xversion == 2) {
    auto get = resolve<control::GetMEFIValueFn>(p, "GetMEFIValue");
    trace_list(p, {std::string_view("Der Wert von pGetMEFIValue ="), std::int64_t{get != nullptr ? 1 : 0}});
    if (get == nullptr) {
      // Without the function in device mode 3, the indices get the fixed values 1, 1, 10, 10.
      if (p.SETTINGS_VARIABLES.devicemode == 3) {
        e = 1;
        f = 1;
        i = 10;
        fourth = 10;
      }
      word.status = NO_LIBRARY_STATUS;
      // When nothing is called, focus is returned as passed in; the status sits in the wrapper
      // word, not in iDone_Get.
      return focus;
    }
    ControlInt ve = e, vf = f, vi = i, v4 = fourth;
    get(&s.piInstanceId, &energy, &focus, &intensity, &gantry, &ve, &vf, &vi, &v4, &word.status);
    e = ve;
    f = vf;
    i = vi;
    fourth = v4;
  } else {
    auto get = resolve<control::GetMEFIValue_ZAPFn>(p, "GetMEFIValue_ZAP");
    trace_list(p, {std::string_view("Der Wert von pGetMEFIValue_ZAP ="), std::int64_t{get != nullptr ? 1 : 0}});
    if (get == nullptr) {
      word.status = NO_LIBRARY_STATUS;
      return focus;
    }
    get(&s.piInstanceId, &energy, &focus, &intensity, &gantry, &word.status);
  }
  if (word.status != 0) trace_list(p, {std::string_view("Fehler (iDone_GetMEFIValue)")});
  return focus;
}

int FSELECTVACC(Program& p, int vacc) {
  InterfaceState& s = p.INTERFACE_STATE;
  auto select = resolve<control::SelectVAccFn>(p, "SelectVAcc");
  if (select == nullptr) {
    report_missing(p, "Der Wert von p_SelectVAcc =");
    return 0;
  }
  ControlInt v = vacc;
  ControlInt& status = s.words[W_SELECT_VACC].status;
  // Status is preset to 3 before the call; only 0 counts as success, which returns the accelerator
  // number, anything else returns 0.
  status = 3;
  select(&s.piInstanceId, &v, &status);
  if (status == 0) return vacc;
  trace_list(p, {std::string_view("Fehler (iDone_SelectVACC) bei VACC= "), vacc});
  return 0;
}

int FSELECTMEFI(Program& p, int vacc, int e, int f, int i, int fourth, double& energy, double& focus,
                double& intensity, double& gantry) {
  InterfaceState& s = p.INTERFACE_STATE;
  const bool second = p.SETTINGS_VARIABLES.xversion == 2;
  auto select = resolve<control::SelectMEFIFn>(p, second ? "SelectMEFI" : "SelectMEFI_ZAP");
  if (select == nullptr) {
    report_missing(p, "Der Wert von p_SelectMEFI =");
    return 0;
  }
  // The _ZAP function gets 0 as its fourth index; both names are called through the same
  // SelectMEFIFn signature.
  ControlInt v = vacc, ve = e, vf = f, vi = i, v4 = second ? fourth : 0;
  ControlInt& status = s.words[W_SELECT_MEFI].status;
  status = 3;
  select(&s.piInstanceId, &v, &ve, &vf, &vi, &v4, &status, &energy, &focus, &intensity, &gantry);
  // Success returns the index e.
  if (status == 0) return e;
  trace_list(p, {std::string_view("Fehler (iDone_SelectMEFI) bei E= "), e});
  return 0;
}

int FGETSELECTEDVACC(Program& p) {
  InterfaceState& s = p.INTERFACE_STATE;
  auto get = resolve<control::GetSelectedVAccFn>(p, "GetSelectedVAcc");
  if (get == nullptr) {
    report_missing(p, "Der Wert von p_GetSelectedVAcc =");
    return 0;
  }
  ControlInt v = 0;
  ControlInt& status = s.words[W_GET_SELECTED_VACC].status;
  status = 3;
  get(&s.piInstanceId, &v, &status);
  if (status == 0) {
    // Stored only on success; grid_value reads stored set values for this accelerator.
    s.selected_vacc = v;
    return v;
  }
  trace_list(p, {std::string_view("Fehler (iDone_GetSelectedVAcc) = "), status});
  return 0;
}

int FEXECUTECHANGES(Program& p, int option) {
  InterfaceState& s = p.INTERFACE_STATE;
  auto execute = resolve<control::ExecuteChangesFn>(p, "ExecuteChanges");
  // A missing function returns 0 with no trace, the same result as a failed commit.
  if (execute == nullptr) return 0;
  ControlInt v = option;
  ControlInt& status = s.words[W_EXECUTE].status;
  execute(&s.piInstanceId, &v, &status);
  if (status == 0) return option;
  trace_list(p, {std::string_view("+++ Fehler (iDone_ExecuteChanges) = "), status});
  return 0;
}

int FSETIPC_DVM_ID(Program& p, int pc, int dvm) {
  InterfaceState& s = p.INTERFACE_STATE;
  auto set = resolve<control::SetIPC_DVM_IDFn>(p, "SetIPC_DVM_ID");
  if (set == nullptr) {
    report_missing(p, "Der Wert von p_SetIPC_DVM_ID =");
    // Reverse convention here: 0 is success, 1 a missing function or a failed call.
    return 1;
  }
  ControlInt vp = pc, vd = dvm;
  ControlInt& status = s.words[W_SET_IPC].status;
  status = 3;
  set(&s.piInstanceId, &vp, &vd, &status);
  trace_list(p, {std::string_view("piDone nach SetIPC_DVM_ID: "), status});
  if (status == 0) return 0;
  trace_list(p, {std::string_view("Fehler (iDone_SetIPC_DVM_ID) = "), status});
  return 1;
}

}  // namespace tarvo
