// 10^6 clipped PLOTX strokes per iteration: a zig-zag that leaves and re-enters the clip window over
// every edge. First with the page open and no device on (transform and clipper alone; the counter
// "allocations" must stay 0), then into the screen driver of a recording terminal frame, whose
// recorded paths are dropped between iterations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

#include "platform/frame/terminal_frame.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int STROKES = 1000000;

void unit_transform(tarvo::Program& p) {
  tarvo::PlotDeviceState& d = p.PLOT_DEVICE;
  d.PAGE_OPEN = true;
  d.SCALE_X = d.SCALE_Y = 1.0f;
  d.ORIGIN_X = d.ORIGIN_Y = d.OFFSET_X = d.OFFSET_Y = 0.0f;
  d.CLIP_XMIN = d.CLIP_YMIN = 0.0f;
  d.CLIP_XMAX = d.CLIP_YMAX = 100.0f;
}

void strokes(tarvo::Program& p) {
  for (int i = 0; i < STROKES; ++i) {
    const float x = static_cast<float>((i * 37) % 160) - 30.0f;
    const float y = static_cast<float>((i * 53) % 170) - 35.0f;
    tarvo::PLOTX(p, x, y, i % 50 == 0 ? 3 : 2);
  }
}

void BM_ClippedStrokes(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out;
  tarvo::TerminalFrame frame(in, out);
  auto program = tarvo::Program::create(frame);
  tarvo::Program& p = *program;
  unit_transform(p);
  const long before = allocations.load();
  for (auto _ : state) {
    strokes(p);
    benchmark::ClobberMemory();
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.SetItemsProcessed(state.iterations() * STROKES);
}
BENCHMARK(BM_ClippedStrokes)->Unit(benchmark::kMillisecond);

void BM_ClippedStrokesOnScreen(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out;
  tarvo::TerminalFrame frame(in, out);
  auto program = tarvo::Program::create(frame);
  tarvo::Program& p = *program;
  tarvo::WindowConfig config;
  config.numxpixels = 800;
  config.numypixels = 600;
  config.numcolors = 256;
  tarvo::PLOTS_SET_CONFIG(p, config);
  tarvo::GRAPH_OPEN(p, "HKR ");
  unit_transform(p);
  for (auto _ : state) {
    strokes(p);
    state.PauseTiming();
    frame.clear(tarvo::GRAPHICS_WINDOW_UNIT);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * STROKES);
}
BENCHMARK(BM_ClippedStrokesOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace
