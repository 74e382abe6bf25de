// A first-order envelope run of the matrix engine through a line of 20000 elements (drifts,
// quadrupoles and dipoles): the 6x6 beam matrix carried slice by slice (R·S·Rᵀ) besides the
// cumulative matrix and the trajectory. For scale, one 6x6 matrix product and the bare run that
// only multiplies up the cumulative matrix. Report: time per element = time per run / 20000.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench_line.h"
#include "model/attribute_sets.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo {
namespace {

struct EnvelopeLine {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);

  EnvelopeLine() {
    Program& p = *program;
    INITB(p);
    ElementTable& t = p.ELEMENT_TABLE;
    p.BEAM_STATE.charge_state = 6;
    p.BEAM_STATE.mass_number = 12;
    p.BEAM_STATE.velocity = 30;
    p.BEAM_STATE.horizontal_emittance = 10;
    p.BEAM_STATE.vertical_emittance = 10;
    p.BEAM_STATE.S(1, 7) = 4;
    p.BEAM_STATE.S(3, 7) = 4;
    p.BEAM_STATE.S(5, 7) = 1;
    p.BEAM_STATE.S(6, 7) = 1e-6;
    EKEL(p);
    EKEL_START(p);
    bench::start_line(t);
    for (int cell = 0; t.count + 4 <= MAX_ELEMENTS; ++cell) {
      bench::append_element(t, 2, 500, 0);
      bench::append_element(t, 3, 200, cell % 2 == 0 ? 0.002 : -0.002);
      bench::append_element(t, 2, 300, 0);
      bench::append_element(t, 5, 1.0, 5000);
    }
    p.CALC_CONTROL.END_ELEMENT = t.count;
    p.CALC_CONTROL.CALC_ORDER = 2;  // first order only
    VARUS(p);
  }
};

// The beam matrix carried through every element (request mode 5: transported, nothing recorded).
void BM_EnvelopeRun(benchmark::State& state) {
  EnvelopeLine line;
  Program& p = *line.program;
  for (auto _ : state) {
    p.CALC_CONTROL.REQUEST_MODE = 5;
    benchmark::DoNotOptimize(MATRIX(p));
    p.CALC_CONTROL.REQUEST_MODE = 0;
  }
  state.counters["elements"] = p.ELEMENT_TABLE.count;
  state.counters["per_element"] = benchmark::Counter(static_cast<double>(p.ELEMENT_TABLE.count) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnvelopeRun)->Unit(benchmark::kMillisecond);

// The bare run: only the cumulative matrix, the beam formed once at the end.
void BM_BareRun(benchmark::State& state) {
  EnvelopeLine line;
  Program& p = *line.program;
  for (auto _ : state) benchmark::DoNotOptimize(MATRIX(p));
  state.counters["per_element"] = benchmark::Counter(static_cast<double>(p.ELEMENT_TABLE.count) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareRun)->Unit(benchmark::kMillisecond);

// One 6x6 matrix product, the yardstick for the cost per element.
void BM_MatrixProduct6(benchmark::State& state) {
  Matrix6 A = Matrix6::identity(), B = Matrix6::identity(), C;
  A(1, 2) = 0.5;
  B(2, 1) = -0.1;
  for (auto _ : state) {
    MATMAL(C, A, B, 6, 6, 6);
    benchmark::DoNotOptimize(C);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MatrixProduct6);

}  // namespace
}  // namespace tarvo
