// The envelope plot of a line of 20000 elements (drifts, quadrupoles and dipoles) with its
// aperture diagram, as PENV draws it into the display list (the page file included), and the
// replay of that list as a redraw. The pages go to the page file in the working folder.
// Report: time per picture and per replay, and the pages the list took.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench_line.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "optics/start_beam.h"
#include "platform/frame/terminal_frame.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "program/program.h"

namespace tarvo {
namespace {

struct PlotLine {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);

  PlotLine() {
    Program& p = *program;
    INITB(p);
    BeamState& b = p.BEAM_STATE;
    b.charge_state = 6;
    b.mass_number = 12;
    b.velocity = 30;
    b.horizontal_emittance = b.vertical_emittance = 10;
    b.S(1, 7) = b.S(3, 7) = 4;
    EKEL(p);
    EKEL_START(p);
    ElementTable& t = p.ELEMENT_TABLE;
    bench::start_line(t);
    for (int cell = 0; t.count + 4 <= MAX_ELEMENTS; ++cell) {
      bench::append_element(t, 2, 500, 0);
      const int q = bench::append_element(t, 3, 200, cell % 2 == 0 ? 0.002 : -0.002);
      t.param(q, 6) = t.param(q, 7) = 40;
      bench::append_element(t, 2, 300, 0);
      bench::append_element(t, 5, 1.0, 5000);
    }
    p.CALC_CONTROL.END_ELEMENT = t.count;
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 50.0f};
    VARUS(p);
  }
  void picture() {
    Program& p = *program;
    LOESCH(p, 0);
    PLAPER(p, 1, 0, 3, 2, 2, 0, 1, "bench");
    PLENV(p, 3, 2, 0, -1, 0);
  }
};

void BM_EnvelopePicture(benchmark::State& state) {
  PlotLine line;
  for (auto _ : state) line.picture();
  state.counters["pages"] = line.program->DISPLAY_LIST.page_count;
}
BENCHMARK(BM_EnvelopePicture)->Unit(benchmark::kMillisecond);

void BM_EnvelopeReplay(benchmark::State& state) {
  PlotLine line;
  line.picture();
  Program& p = *line.program;
  for (auto _ : state) SPLOT_REPLAY(p, 0, "HKR ", 1, 0);
  state.counters["pages"] = p.DISPLAY_LIST.page_count;
}
BENCHMARK(BM_EnvelopeReplay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
