// The ring summary (SYNC) and the tune fit (TUNE) on a separated-function ring of 1000 elements:
// 125 cells of QF, drift, dipole, drift, QD, drift, dipole, drift, carbon 12 (6+) at 30 % of c.
#include <benchmark/benchmark.h>

#include <array>

#include "bench_line.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "program/program.h"
#include "ring/ring_parameters.h"
#include "ring/tune_fit.h"

namespace tarvo {
namespace {

constexpr double KF = -0.0014, KD = 0.0014;  // 1/mm: tunes 9.855 / 9.721

struct ThousandElementRing : bench::TerminalProgram {
  ThousandElementRing() {
    bench::carbon_beam(p);
    ElementTable& t = p.ELEMENT_TABLE;
    bench::start_line(t);
    for (int cell = 0; cell < 125; ++cell) {
      bench::append_element(t, 3, 200, KF);
      bench::append_element(t, 2, 300, 0);
      bench::append_element(t, 5, 1.44, 20000);
      bench::append_element(t, 2, 300, 0);
      bench::append_element(t, 3, 200, KD);
      bench::append_element(t, 2, 300, 0);
      bench::append_element(t, 5, 1.44, 20000);
      bench::append_element(t, 2, 300, 0);
    }
    p.CALC_CONTROL.END_ELEMENT = t.count;
    p.CALC_CONTROL.CALC_DIMENSION = 6;
    VARUS(p);
  }
  // Puts every quadrupole back to its starting strength.
  void reset_strengths() {
    ElementTable& t = p.ELEMENT_TABLE;
    for (int i = 2; i <= t.count; ++i)
      if (t.type(i) == 3) t.param(i, 5) = (i - 2) % 8 == 0 ? KF : KD;
    mark_for_recalculation(p.CALC_CONTROL);
  }
};

void BM_RingSummaryOfAThousandElements(benchmark::State& state) {
  ThousandElementRing r;
  for (auto _ : state) SYNPAR(r.p);
}
BENCHMARK(BM_RingSummaryOfAThousandElements)->Unit(benchmark::kMillisecond);

// From the starting strengths to the tunes given in hundredths: 9.90 / 9.80 close by, 10.60 / 9.10
// across an integer and a half-integer.
void BM_TuneFitOfAThousandElements(benchmark::State& state) {
  ThousandElementRing r;
  const double qh = static_cast<double>(state.range(0)) / 100.0, qv = static_cast<double>(state.range(1)) / 100.0;
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r.reset_strengths();
    state.ResumeTiming();
    TUNE(r.p, qh, qv, status);
  }
  state.counters["status"] = status;
}
BENCHMARK(BM_TuneFitOfAThousandElements)->Args({990, 980})->Args({1060, 910})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
