// The envelope plot of the bench line (19997 elements: drifts, quadrupoles and dipoles) with its
// aperture diagram, as PENV draws it into the display list (the page file included), the replay
// of that list as a redraw (carried out record by record, and repeated), and its PostScript
// hardcopy. The pages go to the page file in the
// working folder, the hardcopy to a scratch folder.
// Report: time per picture, per replay and per hardcopy, each also per element; the pages the
// list took and the bytes of the hardcopy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench_line.h"
#include "interp/path_names.h"
#include "platform/frame/terminal_frame.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "plots/hardcopy.h"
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

void count_elements(benchmark::State& state, const Program& p) {
  const double elements = p.ELEMENT_TABLE.count;
  state.counters["elements"] = elements;
  state.counters["per_element"] = benchmark::Counter(elements * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EnvelopePicture(benchmark::State& state) {
  PlotLine line;
  for (auto _ : state) line.picture();
  state.counters["pages"] = line.program->DISPLAY_LIST.page_count;
  count_elements(state, *line.program);
}
BENCHMARK(BM_EnvelopePicture)->Unit(benchmark::kMillisecond);

// The redraw of an unchanged list repeats the last one (the frame draws the kept calls again);
// with a frame that keeps no drawing, every redraw carries out each record.
void BM_EnvelopeReplay(benchmark::State& state) {
  PlotLine line;
  line.frame.set_keeping_drawings(state.range(0) == 1);
  line.picture();
  Program& p = *line.program;
  for (auto _ : state) SPLOT_REPLAY(p, 0, "HKR ", 1, 0);
  state.counters["pages"] = p.DISPLAY_LIST.page_count;
  state.counters["repeated"] = line.frame.drawings_repeated();
  count_elements(state, p);
}
BENCHMARK(BM_EnvelopeReplay)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// HCOP of the picture: kind 6 (half an A4 sheet), no text block.
void BM_EnvelopeHardcopy(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvo_bench_hardcopy";
  std::filesystem::create_directories(folder);
  PlotLine line;
  line.picture();
  Program& p = *line.program;
  p.PATH_NAMES.slot[PATH_POSTSCRIPT_FOLDER] = folder.string() + "/";
  for (auto _ : state) HCOP(p, "penv", 6, 0);
  const std::filesystem::path file = folder / "penv.PS";
  state.counters["bytes"] = std::filesystem::exists(file) ? static_cast<double>(std::filesystem::file_size(file)) : 0.0;
  count_elements(state, p);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EnvelopeHardcopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
