// Reading the exchange file of a line of 20000 elements (drift, quadrupole, drift, dipole, and a
// labelled attribute set with its continuation element every 100 elements) written by the export
// into a scratch folder; the counter gives the time per element.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench_line.h"
#include "exchange/exchange_import.h"
#include "exchange/export_dispatcher.h"
#include "interp/language.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo {
namespace {

struct ImportLine {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  std::filesystem::path folder;

  ImportLine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    Program& p = *program;
    select_language(p, 'E');
    ElementTable& t = p.ELEMENT_TABLE;
    bench::start_line(t);
    int sets = 0;
    while (t.count < MAX_ELEMENTS - 6) {
      bench::append_element(t, 2, 500, 0);
      const int q = bench::append_element(t, 3, 300, t.count % 2 ? 0.0012 : -0.0011);
      t.label(q) = "Q";
      bench::append_element(t, 2, 250, 0);
      bench::append_element(t, 5, 15, 2500);
      if (t.count % 100 < 4) {
        const int a = bench::append_element(t, 38, 1, 2);
        t.label(a) = "AT" + std::to_string(++sets);
        bench::append_element(t, 38, 3, 4);
      }
    }
    EXPORT(p, (folder / "line.jix").string(), "M", 1, 0, 0);
  }
  ~ImportLine() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void import_line(benchmark::State& state) {
  ImportLine line;
  Program& p = *line.program;
  const std::string file = (line.folder / "line.jix").string();
  int elements = 0;
  for (auto _ : state) {
    IMPORT(p, file, "M", 1, 1);
    elements += p.ELEMENT_TABLE.count;
  }
  state.counters["per_element"] = benchmark::Counter(elements, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(import_line)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo
