// Writing the exchange file of a line of 20000 elements (cells of drift, quadrupole, drift, dipole)
// in the table-order mode 1 and the compact mode 3, into memory; the counter gives the time per
// element.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench_line.h"
#include "exchange/exchange_file.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo {
namespace {

struct ExportLine {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);

  ExportLine() {
    ElementTable& t = program->ELEMENT_TABLE;
    bench::start_line(t);
    while (t.count < MAX_ELEMENTS - 4) {
      bench::append_element(t, 2, 500, 0);
      const int q = bench::append_element(t, 3, 300, t.count % 2 ? 0.0012 : -0.0011);
      t.label(q) = "Q";
      bench::append_element(t, 2, 250, 0);
      bench::append_element(t, 5, 15, 2500);
    }
  }
};

void export_mode(benchmark::State& state, int mode) {
  ExportLine line;
  Program& p = *line.program;
  std::size_t bytes = 0;
  for (auto _ : state) {
    ExchangeExport x;
    x.mode = mode;
    x.date = "03.03.2015";
    x.time = "14:05:09";
    select_exchange_sections(p, x);
    x.emit = [&bytes](std::string_view l) {
      bytes += l.size() + 2;
      return 0;
    };
    write_exchange_file(p, x);
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["per_element"] = benchmark::Counter(static_cast<double>(state.iterations()) * p.ELEMENT_TABLE.count,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ExportTableOrder(benchmark::State& state) { export_mode(state, 1); }
BENCHMARK(BM_ExportTableOrder)->Unit(benchmark::kMillisecond);

void BM_ExportCompact(benchmark::State& state) { export_mode(state, 3); }
BENCHMARK(BM_ExportCompact)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
