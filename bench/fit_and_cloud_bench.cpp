// The fit and the particle-cloud transport on a line of 1000 elements (a FODO channel of drifts
// and quadrupoles with a slit): one fit of the last four quadrupoles to four end conditions
// (σ11, σ33 and the waists σ12, σ34), and the transport of a cloud of 100000 particles through the
// whole line with the slit's loss test. A second cloud, with a momentum deviation of its own for
// every particle as the cloud generator makes it, goes through 1000 elements of cells with sector
// dipoles between pole faces, quadrupoles, a thin sextupole and a slit, once with the dipoles'
// first-order maps and once with their exact trajectories.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <sstream>

#include "bench_line.h"
#include "model/preparation_pass.h"
#include "ring/cloud_transport.h"
#include "optics/fit_and_defaults.h"
#include "ring/fit_iteration.h"
#include "ring/fit_quantities.h"
#include "ring/fit_table.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo {
namespace {

constexpr int LINE_ELEMENTS = 1000;

struct Channel {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  std::array<int, 4> variables{};
  std::array<double, 4> solution{};

  Channel() {
    Program& p = *program;
    INITB(p);
    BeamState& b = p.BEAM_STATE;
    b.charge_state = 6;
    b.mass_number = 12;
    b.velocity = 30;
    b.horizontal_emittance = 10;
    b.vertical_emittance = 10;
    b.S(1, 7) = 4;
    b.S(3, 7) = 4;
    EKEL(p);
    EKEL_START(p);
    for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
    ElementTable& t = p.ELEMENT_TABLE;
    bench::start_line(t);
    auto add = [&](int type, double p4, double p5) { return bench::append_element(t, type, p4, p5); };
    for (int cell = 0; t.count + 4 <= LINE_ELEMENTS; ++cell) {
      add(2, 500, 0);
      const int q1 = add(3, 200, -0.0025);
      add(2, 500, 0);
      const int q2 = add(3, 200, 0.0025);
      if (cell == 100) {
        const int s = add(17, 100, 0);  // a horizontal slit of ±5 mm in the middle
        t.param(s, 6) = 5.0;
        t.param(s, 7) = 5.0;
      }
      variables = {variables[2], variables[3], q1, q2};
    }
    p.CALC_CONTROL.END_ELEMENT = t.count;
    for (int i : variables) t.coupling(i) = 1;
    VARUS(p);
    // Targets: the end beam of the channel as it stands, fitted back from perturbed strengths.
    p.CALC_CONTROL.RESULTS_STALE = true;
    AUSG(p, 0, 1);
    const double s11 = AUSG(p, 1, 1), s33 = AUSG(p, 3, 3);
    FSTD(p, 1, AUSG(p, 1, 2), AUSG(p, 3, 4));
    FSTD(p, 2, s11, s33);
    for (std::size_t k = 0; k < 4; ++k) solution[k] = t.param(variables[k], 5);
  }
  void perturb() {
    for (std::size_t k = 0; k < 4; ++k) program->ELEMENT_TABLE.param(variables[k], 5) = solution[k] * (1.0 + 0.02 * (k % 2 == 0 ? 1 : -1));
    mark_for_recalculation(program->CALC_CONTROL);
  }
};

void BM_FitFourQuadrupolesOnAThousandElements(benchmark::State& state) {
  Channel channel;
  Program& p = *channel.program;
  int steps = 0, status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    channel.perturb();
    state.ResumeTiming();
    RECH(p, steps, status);
  }
  state.counters["status"] = status;
  state.counters["steps"] = steps;
  state.counters["evaluations"] = p.FIT_STATE.iteration.evaluation_count;
}
BENCHMARK(BM_FitFourQuadrupolesOnAThousandElements)->Unit(benchmark::kMillisecond);

// Fills cloud 1 with 10⁵ carbon ions from record `first` on (up to ±10 mm and ±1.8 mm, dp/p from
// `dp` of the record number), transports it through the program's line and reports the losses and
// the time per particle and element.
template <class MomentumDeviation>
void transport_cloud(benchmark::State& state, Program& p, int first, MomentumDeviation dp) {
  p.CALC_CONTROL.CALCULATION_MODE = 2;
  CloudStore& s = p.CLOUD_STORE;
  constexpr int particles = 100000;
  s.count = particles;
  for (auto& cloud : s.clouds) cloud.assign(particles + 3, CloudParticle{});
  for (int r = first; r <= particles; ++r) {
    CloudParticle& q = s.at(1, r);
    const double u = (r % 101 - 50) * 0.2, v = (r % 37 - 18) * 0.1;
    q.x = {u, 0.0001 * v, v, -0.0001 * u, 0.0, dp(r)};
    q.charge_state = 6;
    q.mass_number = 12;
  }
  for (auto _ : state) MATRIX_W(p, -1);
  int lost = 0;
  for (int r = 1; r <= particles; ++r) lost += s.at(2, r).status != 0 ? 1 : 0;
  state.counters["lost"] = lost;
  state.counters["per_particle_element"] =
      benchmark::Counter(static_cast<double>(particles) * p.ELEMENT_TABLE.count * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CloudOfAHundredThousandParticles(benchmark::State& state) {
  Channel channel;
  transport_cloud(state, *channel.program, 0, [](int) { return 0.0; });
}
BENCHMARK(BM_CloudOfAHundredThousandParticles)->Unit(benchmark::kMillisecond)->Iterations(1);

// Cells of a drift, a focusing quadrupole, a drift, a dipole of 1° on 5 m between pole faces of
// 0.5°, a drift, a defocusing quadrupole, a thin sextupole and a drift, with a slit of ±5 mm in
// the middle.
void bending_cells(Program& p) {
  bench::carbon_beam(p);
  ElementTable& t = p.ELEMENT_TABLE;
  bench::start_line(t);
  auto add = [&](int type, double p4, double p5) { return bench::append_element(t, type, p4, p5); };
  for (int cell = 0; t.count + 10 <= LINE_ELEMENTS; ++cell) {
    add(2, 400, 0);
    add(3, 200, 0.0025);
    add(2, 300, 0);
    add(7, 0.5, 0);
    add(5, 1.0, 5000);
    add(7, 0.5, 0);
    add(2, 400, 0);
    add(3, 200, -0.0025);
    t.subtype(add(21, 0, 1e-8)) = 3;
    if (cell == 50) {
      const int s = add(17, 100, 0);
      t.param(s, 6) = 5.0;
      t.param(s, 7) = 5.0;
    } else {
      add(2, 300, 0);
    }
  }
  p.CALC_CONTROL.END_ELEMENT = t.count;
  for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
  VARUS(p);
}

// The cloud generator's momentum deviation of record r: dp/p within ±0.5 %.
double spread_deviation(int r) {
  const double spread = r * 0.6180339887498949 - static_cast<int>(r * 0.6180339887498949);
  return 0.005 * (2.0 * spread - 1.0);
}

void BM_GeneratedCloudThroughDipoles(benchmark::State& state) {
  bench::TerminalProgram tp;
  bending_cells(tp.p);
  transport_cloud(state, tp.p, 1, spread_deviation);
}
BENCHMARK(BM_GeneratedCloudThroughDipoles)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same cloud and cells with the dipoles followed on their exact trajectories (between their
// pole faces, particle by particle).
void BM_GeneratedCloudOnExactDipoleTrajectories(benchmark::State& state) {
  bench::TerminalProgram tp;
  bending_cells(tp.p);
  tp.p.RUN_FLAGS.EXACT_DIPOLE = true;
  transport_cloud(state, tp.p, 1, spread_deviation);
}
BENCHMARK(BM_GeneratedCloudOnExactDipoleTrajectories)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarvo
