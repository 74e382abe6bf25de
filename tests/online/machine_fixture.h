// A program of a facility edition connected to the device simulator (the shared library the build
// makes), with a machine file written by the test and a beam line built element by element.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <string_view>

#include "interp/language.h"
#include "model/attribute_sets.h"
#include "model/preparation_pass.h"
#include "online/device_library.h"
#include "optics/fit_and_defaults.h"
#include "optics/matrix_engine.h"
#include "optics/start_beam.h"
#include "support/test_program.h"

namespace tarvo::testing {

inline std::string simulator_path() {
  const char* path = std::getenv("TARVO_TEST_SIMULATOR");
  return path != nullptr ? path : "";
}

struct MachineFixture : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  ElementTable& table = p.ELEMENT_TABLE;

  MachineFixture() {
    select_language(p, 'D');
    ATTR_INIT(p);
    INITB(p);
    p.BEAM_STATE.charge_state = 6.0;
    p.BEAM_STATE.mass_number = 12.0;
    p.BEAM_STATE.velocity = 30.0;
    table.count = 1;
    table.clear_element(1);
    table.type(1) = 16;
    p.CALC_CONTROL.END_ELEMENT = 1;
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

  int add(int type, double p4 = 0.0, double p5 = 0.0, std::string_view label = "", int subtype = 0) {
    const int i = ++table.count;
    table.clear_element(i);
    table.type(i) = type;
    table.subtype(i) = subtype;
    table.param(i, 4) = p4;
    table.param(i, 5) = p5;
    table.label(i) = label;
    p.CALC_CONTROL.END_ELEMENT = i;
    return i;
  }

  // A start beam of emittances ex, ey (mm·mrad) and half-widths x, y (mm).
  void start_beam(double ex, double ey, double x, double y) {
    p.BEAM_STATE.horizontal_emittance = ex;
    p.BEAM_STATE.vertical_emittance = ey;
    p.BEAM_STATE.S(1, 7) = x;
    p.BEAM_STATE.S(3, 7) = y;
    EKEL(p);
    EKEL_START(p);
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
