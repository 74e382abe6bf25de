// One particle tracked 1000 turns through a ring of 2000 elements (FODO cells of drifts,
// quadrupoles and dipoles with a sextupole kick per cell), once as it stands and once compressed
// by KOMP into matrix elements between the kicks. Report: time per run and the ratio of the two.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench_line.h"
#include "ring/compression.h"
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo {
namespace {

constexpr int TURNS = 1000;

struct Ring {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);

  Ring() {
    Program& p = *program;
    bench::carbon_beam(p);
    ElementTable& t = p.ELEMENT_TABLE;
    const float scales[] = {100, 0.01f, 100, 0.01f, 100, 0.01f, 100, 100};
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = scales[k - 1];
    bench::start_line(t);
    const int cells = 200;  // ten elements each: 2000 elements, 360° in all
    for (int cell = 0; cell < cells; ++cell) {
      bench::append_element(t, 3, 200, 0.0012);
      bench::append_element(t, 2, 200, 0);
      const int s = bench::append_element(t, 21, 0, 1e-8);
      t.subtype(s) = 3;
      bench::append_element(t, 2, 200, 0);
      bench::append_element(t, 5, 360.0 / (2 * cells), 3000);
      bench::append_element(t, 2, 500, 0);
      bench::append_element(t, 3, 200, -0.0012);
      bench::append_element(t, 2, 500, 0);
      bench::append_element(t, 5, 360.0 / (2 * cells), 3000);
      bench::append_element(t, 2, 300, 0);
    }
    p.CALC_CONTROL.END_ELEMENT = t.count;
    p.BEAM_STATE.start_trajectory = {0.1, 0.0, 0.1, 0.0, 0.0, 0.0};
    VARUS(p);
  }

  void track() {
    Program& p = *program;
    p.CALC_CONTROL.PERIOD_COUNT = TURNS;
    p.ENGINE_RUN_STATE.RESUME_STATE = RESUME_NEW_RUN;
    p.CALC_CONTROL.RUN_LIMIT = RUN_LIMIT_NONE;
    int lost = 0;
    MATRIX_TRACK(p, 0, lost);
  }
};

void BM_TrackRingAsItStands(benchmark::State& state) {
  Ring ring;
  for (auto _ : state) ring.track();
  state.counters["elements"] = ring.program->CALC_CONTROL.END_ELEMENT;
}
BENCHMARK(BM_TrackRingAsItStands)->Unit(benchmark::kMillisecond);

void BM_TrackRingCompressed(benchmark::State& state) {
  Ring ring;
  int status = 0;
  KOMP(*ring.program, TURNS, status);
  for (auto _ : state) ring.track();
  state.counters["elements"] = ring.program->CALC_CONTROL.END_ELEMENT;
}
BENCHMARK(BM_TrackRingCompressed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
