// The interactive envelope window over a line of 20000 elements (drifts, quadrupoles, dipoles) on
// the terminal frame with the graphics window open: the window's set-up, one strength step by a
// click above a quadrupole with its redraw ("penloepen" 1, no autofit), and the full rebuild of
// a rescale (icon 73).
// Report: time per set-up, per step and per rebuild.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench_line.h"
#include "model/element_queries.h"
#include "optics/matrix_engine.h"
#include "platform/frame/terminal_frame.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/envelope_window.h"
#include "program/program.h"

namespace tarvo {
namespace {

struct WindowLine {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  int quad = 0;
  float quad_s = 0.0f;

  WindowLine() {
    Program& p = *program;
    bench::plot_line(p);
    WindowConfig config;
    config.numxpixels = 800;
    config.numypixels = 600;
    config.numcolors = 256;
    PLOTS_SET_CONFIG(p, config);
    GRAPH_OPEN(p, "HKR ");
    MATRIX(p);
    p.SETTINGS_VARIABLES.penloepen = 1;
    p.PLOT_SETTINGS.autofit = 0;
    quad = 3;
    double len = 0.0, bend = 0.0;
    ELLANG(p, 1, quad, len, bend);
    quad_s = static_cast<float>(len - 100.0);
  }
  int open() { return CURS(*program, 0, 1, program->ELEMENT_TABLE.count, 1); }
  void click(float y) {
    Program& p = *program;
    p.CLICK_STATE.diagram_number = 3;
    p.CLICK_STATE.button_code = 1;
    p.CLICK_STATE.x = quad_s;
    p.CLICK_STATE.y = y;
    CURS(p, 1, 0, 0, 1);
  }
};

void BM_EnvelopeWindowOpen(benchmark::State& state) {
  WindowLine line;
  for (auto _ : state) line.open();
}
BENCHMARK(BM_EnvelopeWindowOpen)->Unit(benchmark::kMillisecond);

void BM_EnvelopeWindowStrengthStep(benchmark::State& state) {
  WindowLine line;
  line.open();
  float y = 5.0f;
  for (auto _ : state) {
    line.click(y);
    y = -y;  // up and down again, so that the strength stays where it was
  }
}
BENCHMARK(BM_EnvelopeWindowStrengthStep)->Unit(benchmark::kMillisecond);

void BM_EnvelopeWindowRebuild(benchmark::State& state) {
  WindowLine line;
  line.open();
  for (auto _ : state) CURS(*line.program, 2, 73, 0, 1);
}
BENCHMARK(BM_EnvelopeWindowRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
