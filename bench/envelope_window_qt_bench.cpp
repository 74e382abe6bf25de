// The interactive envelope window of envelope_window_bench.cpp on the desktop frame (offscreen):
// the program runs on a thread of its own, as in the desktop program, and this thread is the
// window thread that paints. A step or a rebuild counts until a call that waits for the window
// thread has come back, so every stroke it queued has been painted.
// Report: time per step and per rebuild, painted.
#include <benchmark/benchmark.h>

#include "model/element_queries.h"
#include "optics/matrix_engine.h"
#include "plots/envelope_window.h"
#include "qt_program_thread.h"

namespace tarvo {
namespace {

// The envelope window over the bench line, opened as the command does.
void open_envelope_window(Program& p, QtFrame& frame) {
  bench::open_graphics_window(p, frame);
  MATRIX(p);
  p.SETTINGS_VARIABLES.penloepen = 1;
  p.PLOT_SETTINGS.autofit = 0;
  CURS(p, 0, 1, p.ELEMENT_TABLE.count, 1);
}

// The first quadrupole of the bench line and the s of its middle.
float quad_middle(Program& p) {
  double len = 0.0, bend = 0.0;
  ELLANG(p, 1, 3, len, bend);
  return static_cast<float>(len - 100.0);
}

void click(Program& p, float x, float y) {
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.button_code = 1;
  p.CLICK_STATE.x = x;
  p.CLICK_STATE.y = y;
  CURS(p, 1, 0, 0, 1);
}

void BM_EnvelopeWindowStrengthStepQt(benchmark::State& state) {
  bench::offscreen_application("tarvo_qt_bench");
  QtFrame frame;
  {
    bench::QtProgramThread program(frame, open_envelope_window);
    float x = 0.0f;
    program.time([&x](Program& p) { x = quad_middle(p); });
    float y = 5.0f;
    for (auto _ : state) {
      state.SetIterationTime(program.time([x, y](Program& p) { click(p, x, y); }));
      y = -y;  // up and down again, so that the strength stays where it was
    }
  }
  frame.window().close();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_EnvelopeWindowStrengthStepQt)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EnvelopeWindowRebuildQt(benchmark::State& state) {
  bench::offscreen_application("tarvo_qt_bench");
  QtFrame frame;
  {
    bench::QtProgramThread program(frame, open_envelope_window);
    for (auto _ : state) state.SetIterationTime(program.time([](Program& p) { CURS(p, 2, 73, 0, 1); }));
  }
  frame.window().close();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_EnvelopeWindowRebuildQt)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace tarvo
