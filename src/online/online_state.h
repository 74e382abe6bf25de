// The working values of the device access that live for the whole run: the dispatcher's
// ONLINE_STATE, the pass of the per-element access, the second edition's layer, the energy table
// and the punch records' result table.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace tarvo {

// The dispatcher VAZUVA (editions 1 and 3).
struct DispatcherState {
  std::int32_t default_vacc = 0;  // set by action code −1
  std::int32_t call_vacc = 0;     // the virtual accelerator of the current call
  bool set_flag = false;          // actions 2, 4, 12 send
  bool fit_flag = false;          // actions 3, 4: fit variables only
  bool profile_flag = false;      // action 5: beam profiles only
  bool selected_flag = false;     // actions 11, 12: selected elements only
  bool single_flag = false;       // first element = last element
  std::int32_t selector = 0;      // injection/extraction selector, passed on
  std::int32_t element = 0;       // current element
  std::int32_t type = 0;          // its type code with sign
  std::int32_t parts = 1;         // n: parts of the magnet (elements with its label)
  double length_sum = 0.0;        // L: sum of their parameter 4
  std::string device_name;        // 128 characters
  std::array<float, 10> values{};  // value buffer
  std::int32_t property = 1;      // 1 set value, 2 actual value, 3 profile, 4 slit jaw
  std::int32_t status = 0;        // status of the last MAG_WERT
  std::int32_t profile_status = 0;
  std::int32_t partner = 0;       // profiles: monitor of the other plane
  std::int32_t naming = 0;        // profiles: element whose label names the profile
};

// The pass of the per-element access MAG_WERT.
struct DevicePassState {
  bool write_granted = false;
  bool active = false;
  std::int32_t vacc = 0;
  std::int32_t position_buffer = 0;
  std::string value_file;                    // file the value-file stream reads
  std::unique_ptr<std::ifstream> value_stream;
};

// The second edition's access layer VAZUVA_QOX.
struct QoxState {
  std::int32_t counter = 0;        // magnets handled in this call
  std::int32_t read_option = 0;
  std::int32_t handled_partner = 0;  // vertical monitor read with its horizontal partner
  double last_rigidity = 1.0;
  double charge_state = 0.0;
  std::int32_t status = 1;
  double current_value = 0.0;      // magnet value handled last (current value of the wrappers)
  double x_width = 0.0, y_width = 0.0, x_position = 0.0, y_position = 0.0;  // last grid values
};

// The energy table (file in the folder "Energietabelle").
struct EnergyTable {
  std::int32_t state = 0;  // 0 not yet loaded, 1 loaded, −1 not available
  std::array<float, 256> energies{};
  std::array<std::array<float, 7>, 256> focus{};
  float focus_scale = 1.0f;
};

struct OnlineState {
  DispatcherState dispatcher;
  DevicePassState pass;
  QoxState qox;
  EnergyTable energy_table;
  std::int32_t values_sent = 0;            // values the last dispatcher call handed to the control system
  std::array<double, 69> PUNCH_RESULTS{};  // ring parameters for the punch records
  std::int32_t punch_count = 0;
};

}  // namespace tarvo
