// A program of a facility edition connected to the device simulator (the shared library the build
// makes), with a machine file written by the test and a beam line of the optics tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <sstream>
#include <string>
#include <string_view>

#include "online/device_library.h"
#include "optics/optics_line.h"

namespace tarvo::testing {

inline std::string simulator_path() {
  const char* path = std::getenv("TARVO_TEST_SIMULATOR");
  return path != nullptr ? path : "";
}

struct MachineFixture : OpticsLine {
  MachineFixture() {
    p.SETTINGS_VARIABLES.xversion = 2;
    p.SETTINGS_VARIABLES.devicemode = 1;
  }
  ~MachineFixture() override { STOPVARDOKORVALDLL(p); }

  // Connects to the simulator with the machine file `text`.
  void connect(const std::string& text) {
    t.dir.write("machine.txt", text);
    setenv("TARVO_CONTROL_LIBRARY", simulator_path().c_str(), 1);
    setenv("TARVO_SIMULATOR_FILE", t.dir.file("machine.txt").c_str(), 1);
    STARTVARDOKORVALDLL(p);
    ASSERT_TRUE(p.INTERFACE_STATE.loaded()) << p.INTERFACE_STATE.load_failure;
  }

  // The machine file's BEAM line of the program's start beam (its angles in mrad) with the centroid
  // at x, y mm.
  std::string beam_line(double x = 0.0, double y = 0.0) {
    const Matrix6& S = p.TRANSFER_MATRICES.START_BEAM;
    std::ostringstream line;
    line.precision(17);
    line << "BEAM " << S(1, 1) << " " << S(2, 2) * 1e6 << " " << S(3, 3) << " " << S(4, 4) * 1e6 << " " << x << " 0 " << y
         << " 0\n";
    return line.str();
  }

  // √σ11 and √σ33 in mm of the program's optics at element n.
  std::pair<double, double> widths_at(int n) {
    VARUS(p);
    const int kept = p.CALC_CONTROL.END_ELEMENT;
    p.CALC_CONTROL.END_ELEMENT = n;
    MATRIX(p);
    const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
    std::pair<double, double> w{std::sqrt(S(1, 1)), std::sqrt(S(3, 3))};
    p.CALC_CONTROL.END_ELEMENT = kept;
    return w;
  }

  // A value of the simulated machine as the library gives it (set value, or a measurement).
  double machine_value(const std::string& name) {
    const int mode = p.SETTINGS_VARIABLES.devicemode;
    p.SETTINGS_VARIABLES.devicemode = 1;
    const double v = FGETFLOATVALUESD(p, name, 0, 0.0);
    p.SETTINGS_VARIABLES.devicemode = mode;
    return v;
  }
};

}  // namespace tarvo::testing
