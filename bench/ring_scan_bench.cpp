// The momentum scan of a ring: QDIA over 41 steps of dp/p on a thick-lens FODO ring of 1000
// elements (250 cells), each step a closed orbit and a periodic solution.
#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <sstream>
#include <vector>

#include "bench_line.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"
#include "ring/momentum_scan.h"

namespace tarvo {
namespace {

void BM_MomentumScanOf41StepsOnAThousandElementRing(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  Program& p = *program;
  INITB(p);
  BeamState& b = p.BEAM_STATE;
  b.charge_state = 6;
  b.mass_number = 12;
  b.velocity = 30;
  ElementTable& t = p.ELEMENT_TABLE;
  bench::start_line(t);
  while (t.count + 4 <= 1001) {
    bench::append_element(t, 3, 200, -0.0022);
    bench::append_element(t, 2, 800, 0);
    bench::append_element(t, 3, 200, 0.0022);
    bench::append_element(t, 2, 800, 0);
  }
  p.CALC_CONTROL.END_ELEMENT = t.count;
  p.CALC_CONTROL.CALC_DIMENSION = 6;
  VARUS(p);
  std::vector<double> W(27 + 11 * 41);
  for (auto _ : state) QDIA(p, -0.01, 0.0005, 41, W);
  state.counters["per_step"] =
      benchmark::Counter(41.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MomentumScanOf41StepsOnAThousandElementRing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
