// Phase-space dynamics of a ring compressed for three turns (a linear turn near the third-integer
// resonance and one thin sextupole): the dynamic aperture of 100 points over 100 turns, and one
// orbit tracked over 10^4 turns into a particle set.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "bench_line.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "model/phase_display.h"
#include "program/program.h"
#include "ring/dynamic_aperture.h"
#include "ring/fixed_points.h"
#include "ring/particle_sets.h"

namespace tarvo {
namespace {

// Each turn is a linear uncoupled matrix entered through EXTERNAL_MATRICES plus one thin element
// of type 21, with the calculation compressed so that one pass covers three periods.
struct ThreeTurnRing : bench::TerminalProgram {
  ThreeTurnRing() {
    INITB(p);
    // The horizontal phase advance per turn is 2π·(1 + 1/3 + 0.002), so three turns add up to
    // 4.006 turns: 0.006 of a turn away from the third-integer resonance.
    const double beta = 10000.0, mu = 2.0 * std::numbers::pi * (1.0 + 1.0 / 3.0 + 0.002);
    // The vertical tune is 0.21, and three turns give 0.63, well clear of the resonance.
    const double muy = 2.0 * std::numbers::pi * 0.21;
    ExternalMatrices& m = p.EXTERNAL_MATRICES;
    // Each plane is a rotation in Twiss form with α = 0 (cos, β·sin, −sin/β), so its determinant
    // is cos² + sin² = 1.
    m.at(1, 1, 1) = m.at(1, 2, 2) = std::cos(mu);
    m.at(1, 1, 2) = beta * std::sin(mu);
    m.at(1, 2, 1) = -std::sin(mu) / beta;
    m.at(1, 3, 3) = m.at(1, 4, 4) = std::cos(muy);
    m.at(1, 3, 4) = beta * std::sin(muy);
    m.at(1, 4, 3) = -std::sin(muy) / beta;
    ElementTable& t = p.ELEMENT_TABLE;
    bench::start_line(t);
    t.type(1) = 1;
    bench::append_element(t, 12, 0.0, 0.0);
    bench::append_element(t, 21, 0.0, 1.0e-7);
    t.subtype(3) = 3;
    CalcControl& c = p.CALC_CONTROL;
    c.END_ELEMENT = t.count;
    c.CALC_DIMENSION = 6;
    for (int i = 1; i <= 4; ++i) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(i)] = i % 2 == 1 ? 100.0f : 0.01f;
    // The beam is matched to the turn's β: σ11·σ22 = (β/1000)·(1/(1000β)) = (1/1000)², an
    // emittance of 0.001.
    p.BEAM_STATE.S(1, 1) = beta / 1000.0;
    p.BEAM_STATE.S(2, 2) = 1.0 / (1000.0 * beta);
    RPMOD_PLANES(p, 1, 1, 0);
    VARUS(p);
    c.COMPRESSION_STATE = 1;
    c.PERIOD_COUNT = 3;
  }
};

void BM_DynamicApertureOfAHundredPointsOverAHundredTurns(benchmark::State& state) {
  ThreeTurnRing r;
  for (auto _ : state) {
    state.PauseTiming();
    // The start points are regenerated outside the timing, so every timed DYNAPERT begins from the
    // same 100 points.
    PUNGEN(r.p, 0, 1, 2, 7, 100, 1, 0.0f, 0.0f, 5.0f, 0.0f);
    state.ResumeTiming();
    DYNAPERT(r.p, 100);
  }
  // An inverted rate gives seconds per point: total time divided by 100 × iterations.
  state.counters["per_point"] =
      benchmark::Counter(100.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DynamicApertureOfAHundredPointsOverAHundredTurns)->Unit(benchmark::kMillisecond);

void BM_OrbitOverTenThousandTurns(benchmark::State& state) {
  ThreeTurnRing r;
  for (auto _ : state) {
    // The start ray is set again before each run, so every iteration tracks the same orbit.
    r.p.BEAM_STATE.start_trajectory = {20.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    VAZIZA(r.p, 0, 10000, 1);
  }
  state.counters["per_turn"] =
      benchmark::Counter(1e4 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OrbitOverTenThousandTurns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
