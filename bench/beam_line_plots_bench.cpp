// The envelope plot of a line of 20000 elements (drifts, quadrupoles and dipoles) with its
// aperture diagram, as PENV draws it into the display list (the page file included), and the
// replay of that list as a redraw. The pages go to the page file in the working folder.
// Report: time per picture and per replay, and the pages the list took.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench_line.h"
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

  PlotLine() { bench::plot_line(*program); }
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
