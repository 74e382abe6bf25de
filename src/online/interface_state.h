// INTERFACE_STATE: the binding of the control-system interface library (loaded library, interface
// instance, status words), the two switches of the device menu, the values of the two gantry
// quadrupoles, the selected virtual accelerator, the sync event and delay, and the beam parameters
// DVM_PARAMS that the second edition reads from the control system. One record for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/shared_library.h"

namespace tarvo {

// Entries of DVM_PARAMS, in the order of the record.
enum DvmParam : int {
  A_MASS, A0_PRESTRIP, A0_POSTSTRIP, Q_SOURCE, Q_PRESTRIP, Q_POSTSTRIP,
  E_SOURCE, E_RFQEXIT, E_DTLQT2, E_DTLQT3, E_DTLQT4, E_DTLEXIT, E_MEBT, E_INJ, E_EXTR, E_HEBT,
  BRho_SOURCE, BRho_RFQEXIT, BRho_DTLQT2, BRho_DTLQT3, BRho_DTLQT4, BRho_DTLEXIT, BRho_MEBT, BRho_INJ,
  BRho_EXTR, BRho_HEBT,
  DVM_PARAM_COUNT
};

// One gantry quadrupole (G3QD41, G3QD42): its four control-system parameters and the strength the
// program works with.
struct GantryQuadrupole {
  double kL = 0.0;         // base strength (kL_G3QD4n)
  double dkL = 0.0;        // strength offset (dkL_G3QD4n)
  double scale = 0.0;      // scale of the offset (Scale_dkL_G3QD4n)
  double effective = 0.0;  // kL + dkL × Scale in modes 1 to 3; the value last set
  double kL_EFG = 0.0;     // strength of mode 4 (kL_EFG_G3QD4n)
  std::int32_t mode = 4;   // G3QD4n_MODE: which parameter takes a new strength, 1 to 4
};

// The wrappers of the library, each with its own status word and value word kept for the run.
enum Wrapper : int {
  W_GET, W_XGET, W_GET_SD, W_GET_LAST_SD, W_GET_LAST_SD_ZAP, W_NEU_GET_LAST_SD, W_SET, W_START_RAMP, W_RAMP,
  W_MEFI, W_SELECT_VACC, W_SELECT_MEFI, W_GET_SELECTED_VACC, W_EXECUTE, W_SET_IPC, W_LIMITS, W_INSTANCE,
  WRAPPER_COUNT
};

struct WrapperWords {
  std::int32_t status = 0;  // the library's status of this wrapper's last call
  double value = 0.0;       // the value word the library writes
};

struct InterfaceState {
  bool SET_IMMEDIATELY = false;  // "Gleich setzen?" of the device menu (true at start in edition 2)
  // "Lese abgelegte SD-Werte?": profile grids read the values stored for the virtual accelerator
  // (GetLastFloatValueSD) instead of the current set values. The online tools' ONLINE_FLAGS switch.
  bool READ_STORED_SD = false;
  std::array<GantryQuadrupole, 2> gantry;  // G3QD41, G3QD42

  std::unique_ptr<sys::SharedLibrary> library;  // the loaded library; null when not loaded
  std::string library_path;                     // the path it was (or would have been) loaded from
  std::string load_failure;                     // why it is not loaded; empty when it is or was not tried
  bool load_tried = false;                      // editions 2 and 3 try at start
  std::int32_t piInstanceId = 0;                // interface instance; first argument of every call
  std::int32_t iDone_Get = 0;                   // read status of the last read or ramp call (0 success)
  std::int32_t iDone_Set = 0;                   // write status of the last set (0 success)
  std::int32_t ramp_instance_id = 0;            // written by StartRampDataGeneration
  std::array<double, DVM_PARAM_COUNT> DVM_PARAMS{};  // beam parameters of the control system
  double gantry_angle = 0.0;                    // fourth machine-setting value in degrees
  std::int32_t selected_vacc = 0;               // virtual accelerator in use
  std::int32_t sync_event = 0;                  // event and delay of the last ramp-value request
  std::int32_t sync_delay = 0;
  bool WITH_STRIPPER = false;                   // set by every GET_DVM_PARAMS
  std::array<WrapperWords, WRAPPER_COUNT> words{};

  bool loaded() const { return library != nullptr; }
};

}  // namespace tarvo
