// A program with the plot library ready: a screen of 800 × 600 pixels, or a PostScript page on a
// scratch file whose drawing lines (those after the prolog) a test can read back.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "interp/language.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_file.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "support/test_program.h"

namespace tarvo::testing {

struct PlotProgram {
  TestProgram t;
  Program& p = t.p();

  PlotProgram() { select_language(p, 'D'); }

  // The screen device with a window of width × height pixels; `colours` is numcolors.
  void open_screen(int width = 800, int height = 600, int colours = 256) {
    WindowConfig config;
    config.numxpixels = static_cast<std::int16_t>(width);
    config.numypixels = static_cast<std::int16_t>(height);
    config.numcolors = static_cast<std::int16_t>(colours);
    PLOTS_SET_CONFIG(p, config);
    GRAPH_OPEN(p, "HKR ");
  }

  // A PostScript page on the scratch file `name` with the device word `word`.
  void open_postscript(const std::string& name = "picture.eps", const std::string& word = "PS4P") {
    EPS_SET_FILE_NAME(p, t.dir.file(name));
    GRAPH_OPEN(p, word);
    PLOTSX(p, 0.0f, 0.0f);
  }

  // Makes device coordinates equal world coordinates and clips at 0..100 on both axes.
  void unit_transform() {
    PlotDeviceState& d = p.PLOT_DEVICE;
    d.SCALE_X = d.SCALE_Y = 1.0f;
    d.ORIGIN_X = d.ORIGIN_Y = d.OFFSET_X = d.OFFSET_Y = 0.0f;
    d.CLIP_XMIN = d.CLIP_YMIN = 0.0f;
    d.CLIP_XMAX = d.CLIP_YMAX = 100.0f;
  }

  // Ends the PostScript picture and returns the whole file.
  std::string close_postscript(const std::string& name = "picture.eps") {
    GRAPH_CLOSE(p, "    ");
    return t.dir.read(name);
  }

  // The drawing lines of a closed file: after the prolog's last line "c1 np", before the trailer.
  static std::vector<std::string> drawing_lines(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(file);
    bool on = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("showpage grestore") != std::string::npos) break;
      if (on) lines.push_back(line);
      if (line == "c1 np") on = true;
    }
    return lines;
  }

  const std::vector<DrawOp>& screen_ops() { return t.frame.drawing(GRAPHICS_WINDOW_UNIT); }
};

}  // namespace tarvo::testing
