// The preparation pass and the element walk on a line of 20000 elements: cells of drift,
// quadrupole, drift, pole face, dipole, pole face, multipole and monitor, with fit codes, coupled
// pairs, attribute sets by device name and a block called by references.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "model/attribute_sets.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo {
namespace {

struct FullLine {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);

  FullLine() {
    Program& p = *program;
    ElementTable& t = p.ELEMENT_TABLE;
    ATTR_INIT(p);
    p.BEAM_STATE.charge_state = 6;
    p.BEAM_STATE.mass_number = 12;
    p.BEAM_STATE.velocity = 10;
    int n = 1;
    auto add = [&](int type, double p4, double p5, int subtype = 0) {
      ++n;
      t.clear_element(n);
      t.type(n) = type;
      t.subtype(n) = subtype;
      t.param(n, 4) = p4;
      t.param(n, 5) = p5;
      return n;
    };
    t.count = 1;
    t.type(1) = 16;
    // A block kept in a tool box, called by a reference in every hundredth cell.
    add(31, 0, 0, 1);
    add(13, 0, 0, 2);
    t.label(n) = "CELLBLK";
    add(2, 100, 0);
    add(3, 200, 0.01);
    add(13, 0, 0, 0);
    add(31, 0, 0, 0);
    add(38, 0, 0, 1);
    t.label(n) = "QSET";
    t.param(n, 7) = 200;
    for (int cell = 0; n + 8 <= MAX_ELEMENTS; ++cell) {
      add(2, 500, 0);
      const int q = add(3, 200, cell % 2 == 0 ? 0.01 : -0.01);
      t.ELEMENT_NOMEN[q] = "QSET";
      if (cell % 50 == 0) t.coupling(q) = 11 + cell / 50 % 5;
      add(2, 300, 0);
      add(7, 5, 0);
      add(5, 10, 2000);
      add(7, 5, 0);
      add(21, 0, 0.001, cell % 3 == 0 ? 3 : 2);
      if (cell % 100 == 0) {
        add(14, 0, 0);
        t.second_text(n) = "CELLBLK";
      } else {
        add(29, 0, 0);
      }
    }
    t.count = n;
    p.CALC_CONTROL.END_ELEMENT = n;
  }
};

void BM_PreparationPass(benchmark::State& state) {
  FullLine line;
  Program& p = *line.program;
  for (auto _ : state) VARUS(p);
  state.counters["elements"] = p.ELEMENT_TABLE.count;
}
BENCHMARK(BM_PreparationPass)->Unit(benchmark::kMicrosecond);

void BM_ElementWalk(benchmark::State& state) {
  FullLine line;
  Program& p = *line.program;
  VARUS(p);
  std::int64_t delivered = 0;
  for (auto _ : state) {
    NEXTEL_START(p, 1, 0, 1, 1);
    while (NEXTEL(p) != 0) ++delivered;
  }
  benchmark::DoNotOptimize(delivered);
}
BENCHMARK(BM_ElementWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvo
