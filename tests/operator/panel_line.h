// A beam line for the orbit-correction panel: steerers of both planes, a grid pair 1.5 m and
// another 3 m behind them, and the device-table lines that name them.
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "operator/orbit_panel.h"
#include "optics/optics_line.h"

namespace tarvo::testing {

// Steerers of both planes, a grid pair 1.5 m and another 3 m behind the first ones; device mode 3 (internal
// values), the horizontal steerer polarity of the facility editions.
struct PanelLine : OpticsLine {
  int hst1 = 0, vst1 = 0, hst2 = 0, vst2 = 0, g1 = 0, g1v = 0, g2 = 0, g2v = 0;

  PanelLine() {
    p.SETTINGS_VARIABLES.xversion = 2;
    p.SETTINGS_VARIABLES.devicemode = 3;
    p.SETTINGS_VARIABLES.steerer_polarity_h = -1.0;
    hst1 = add(21, 0.0, 0.0, 1, "HST1");
    vst1 = add(22, 0.0, 0.0, 1, "VST1");
    drift(500.0);
    hst2 = add(21, 0.0, 0.0, 1, "HST2");
    vst2 = add(22, 0.0, 0.0, 1, "VST2");
    drift(1000.0);
    g1 = add(29, 0.0, 0.0, 0, "G1");
    g1v = add(30);
    drift(1500.0);
    g2 = add(29, 0.0, 0.0, 0, "G2");
    g2v = add(30);
    drift(100.0);
    for (int m : {g1, g1v, g2, g2v}) table.param(m, 8) = 1.0;
    start_beam(1.0, 1.0, 2.0, 2.0);
    run();
  }

  // Line k of the device table: steerers h1 v1 h2 v2, grids 1 and 2 (horizontal names), targets.
  void row(int k, std::array<const char*, 4> steerers, const char* grid1, const char* grid2,
           std::array<double, 4> targets = {}, int kind = 1) {
    CenteringData& c = p.CENTERING_DATA;
    c.MBA_COUNT = std::max(c.MBA_COUNT, k);
    const auto r = static_cast<std::size_t>(k);
    c.MBA_LINE[r] = k;
    c.MBA_KIND[r] = kind;
    for (int i = 0; i < 4; ++i) c.MBA_DEVICE[r][static_cast<std::size_t>(i + 1)] = steerers[static_cast<std::size_t>(i)];
    c.MBA_DEVICE[r][MBA_H_GRID_1] = grid1;
    c.MBA_DEVICE[r][MBA_H_GRID_2] = grid2;
    for (int j = 0; j < 4; ++j) c.MBA_TARGET[r][static_cast<std::size_t>(j + 1)] = targets[static_cast<std::size_t>(j)];
  }
  void full_row(int k, std::array<double, 4> targets = {}) { row(k, {"HST1", "VST1", "HST2", "VST2"}, "G1", "G2", targets); }

  // One exchange as a dialog makes it: label of 9, value of 8 characters, 9 and 6 exchanged.
  struct Exchange {
    int state;
    std::string label, value;
  };
  Exchange field(int jd, std::string value = "        ", std::string label = "         ") {
    value.resize(8, ' ');
    const int state = MR_X_FELD(p, jd, label, value, 9, 6);
    return {state, label, value};
  }
  // A value typed into field jd after the dialog has shown the panel's text.
  Exchange type(int jd, const std::string& text) {
    field(jd);
    return field(jd, text);
  }
  int status(int k) const { return p.OPERATOR_STATE.orbit.ORBIT_PANEL.FELD_STATUS[static_cast<std::size_t>(k)]; }
  double value(int k) const { return p.OPERATOR_STATE.orbit.ORBIT_PANEL.FELD_WERT[static_cast<std::size_t>(k)]; }
};

}  // namespace tarvo::testing
