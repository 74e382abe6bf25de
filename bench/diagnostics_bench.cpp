// The acceptance through a line of 2000 elements with apertures (slits between thick FODO cells),
// and the response measurement of 18 correctors on a 1000-element ring (closed orbit per column).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_line.h"
#include "diagnostics/acceptance.h"
#include "diagnostics/orbit_correction.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "program/program.h"

namespace tarvo {
namespace {

// The carbon 6+ beam at 30 % of c, with no emittances or widths and no EKEL call, unlike
// bench::carbon_beam.
struct BenchProgram : bench::TerminalProgram {
  BenchProgram() {
    INITB(p);
    p.BEAM_STATE.charge_state = 6;
    p.BEAM_STATE.mass_number = 12;
    p.BEAM_STATE.velocity = 30;
    bench::start_line(p.ELEMENT_TABLE);
  }
  // Call this only after the last element is appended: it sets the end element to the table count,
  // the calculation dimension to 4, and prepares the table with VARUS.
  void close() {
    p.CALC_CONTROL.END_ELEMENT = p.ELEMENT_TABLE.count;
    p.CALC_CONTROL.CALC_DIMENSION = 4;
    VARUS(p);
  }
};

void BM_AcceptanceThroughTwoThousandElements(benchmark::State& state) {
  BenchProgram b;
  ElementTable& t = b.p.ELEMENT_TABLE;
  // Five elements per cell from a count of 1: 400 cells bring the count to exactly 2001, so 2000
  // elements follow the start element.
  while (t.count + 5 <= 2001) {
    bench::append_element(t, 3, 200, -0.0022);
    bench::append_element(t, 2, 800, 0);
    const int s = bench::append_element(t, 17, 0, 0);
    t.param(s, 6) = t.param(s, 7) = 40.0;
    bench::append_element(t, 3, 200, 0.0022);
    bench::append_element(t, 2, 800, 0);
  }
  b.close();
  int status = 0;
  for (auto _ : state) AUGIAS(b.p, status);
  // Counts 2000 elements; the start element is left out.
  state.counters["per_element"] = benchmark::Counter(static_cast<double>(t.count - 1) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AcceptanceThroughTwoThousandElements)->Unit(benchmark::kMillisecond);

void BM_ResponseOfEighteenCorrectorsOnAThousandElementRing(benchmark::State& state) {
  BenchProgram b;
  ElementTable& t = b.p.ELEMENT_TABLE;
  std::vector<int> correctors;
  int cell = 0;
  // Six elements per cell from a count of 1: 166 cells bring the count to 997, since one more cell
  // would need 1003.
  while (t.count + 6 <= 1001) {
    bench::append_element(t, 3, 200, -0.0022);
    bench::append_element(t, 2, 800, 0);
    const int k = bench::append_element(t, 21, 0, 0);
    // Cells 0, 9, 18 and so on supply a type-21 element; there would be 19 such cells up to cell
    // 162, and the size check stops the list at 18.
    if (cell++ % 9 == 0 && correctors.size() < 18) correctors.push_back(k);
    bench::append_element(t, 3, 200, 0.0022);
    bench::append_element(t, 2, 800, 0);
    t.subtype(bench::append_element(t, 29, 0, 0)) = 0;
  }
  b.close();
  for (auto _ : state) {
    // COMOD is set to 0 again before each pass over the 18 columns.
    b.p.CORRECTION_DATA.COMOD = 0;
    for (int k : correctors) COMES(b.p, k, 2, 1e-5);
  }
  state.counters["per_column"] = benchmark::Counter(static_cast<double>(correctors.size()) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResponseOfEighteenCorrectorsOnAThousandElementRing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
