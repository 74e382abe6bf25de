// PENV of the bench line (19997 elements) on the desktop frame (offscreen): the aperture diagram
// and the envelope curves drawn into the display list and onto the window, as the command does,
// timed up to the moment the window thread has painted every stroke.
// Report: time per picture and per element.
#include <benchmark/benchmark.h>

#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "qt_program_thread.h"

namespace tarvo {
namespace {

void BM_EnvelopePictureQt(benchmark::State& state) {
  bench::offscreen_application("tarvo_qt_bench");
  QtFrame frame;
  int elements = 0;
  {
    bench::QtProgramThread program(frame, bench::open_graphics_window);
    for (auto _ : state) {
      state.SetIterationTime(program.time([&elements](Program& p) {
        LOESCH(p, 0);
        PLAPER(p, 1, 0, 3, 2, 2, 0, 1, "bench");
        PLENV(p, 3, 2, 0, -1, 0);
        elements = p.ELEMENT_TABLE.count;
      }));
    }
  }
  frame.window().close();
  QCoreApplication::processEvents();
  state.counters["elements"] = elements;
  state.counters["per_element"] = benchmark::Counter(static_cast<double>(elements) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnvelopePictureQt)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace tarvo
