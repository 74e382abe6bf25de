// The CAD export for a line of 20000 elements: the IGES record layer alone (every element a
// labelled point with its line and note, then the group and the merge of the parameter records),
// and the whole "I" export through the export dispatcher (floor walk, IGES file, positions listing,
// table, CSV table and reference-point list with its PostScript pages).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench_line.h"
#include "exchange/export_dispatcher.h"
#include "model/preparation_pass.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"
#include "reports/iges_export.h"
#include "reports/iges_writer.h"
#include "reports/reference_points.h"

namespace tarvo {
namespace {

void IgesRecordsOf20000Points(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  Program& p = *program;
  const std::string file = (std::filesystem::temp_directory_path() / "tarvo-bench.igs").string();
  for (auto _ : state) {
    fio::OpenOptions o;
    o.file = file;
    o.status = fio::FileStatus::Replace;
    p.units.open(30, o);
    IgesState& s = p.IGES_STATE;
    s.unit = 30;
    s.IGES_TEXT = "Dieses File wurde mit dem vortrefflichen Programm TARVO erzeugt";
    IGS_ZEILE(p, 1);
    s.IGES_TEXT = "1H,,1H;,17HTARVO IGES-Export,9Hbench.igs,";
    IGS_ZEILE(p, 2);
    int flag = -1;
    for (int i = 0; i < 20000; ++i) {
      const std::string label = "Q" + std::to_string(i);
      EINTRAG_PUNKT(p, label, 1000.0 * i, 0.5 * i, 0.0, flag);
    }
    IGS_ZEILE(p, 5);
    p.units.close(30);
  }
  std::filesystem::remove(file);
}
BENCHMARK(IgesRecordsOf20000Points)->Unit(benchmark::kMillisecond);

// A cell of five elements repeated to 20000: labelled quadrupole, drift, dipole of 1°, drift,
// labelled monitor.
void IgesExportOf20000Elements(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  Program& p = *program;
  ElementTable& t = p.ELEMENT_TABLE;
  bench::start_line(t);
  for (int cell = 0; t.count < 20000; ++cell) {
    t.label(bench::append_element(t, 3, 200.0, 0.002)) = "Q" + std::to_string(cell);
    bench::append_element(t, 2, 300.0, 0.0);
    t.label(bench::append_element(t, 5, 1.0, 5000.0)) = "D" + std::to_string(cell);
    bench::append_element(t, 2, 300.0, 0.0);
    if (t.count < 20000) t.label(bench::append_element(t, 29, 0.0, 0.0)) = "M" + std::to_string(cell);
  }
  p.CALC_CONTROL.END_ELEMENT = t.count;
  VARUS(p);
  p.EXPORT_STATE.writers.IGES = [](Program& q, int unit, int ps_unit, int tab_unit, int csv_unit, int mode) {
    IGES(q, unit, ps_unit, tab_unit, csv_unit, mode);
  };
  p.EXPORT_STATE.writers.IGES_REFP = [](Program& q, int unit, int mode, std::string_view csv_name) {
    IGES_REFP(q, unit, mode, csv_name);
  };
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvo-bench-iges";
  std::filesystem::create_directories(folder);
  for (auto _ : state) EXPORT(p, (folder / "line.igs").string(), "I", 5, 0, 0);
  std::filesystem::remove_all(folder);
}
BENCHMARK(IgesExportOf20000Elements)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarvo
