// The IGES record layer of the CAD export for a line of 20000 elements: every element a labelled
// point with its line and note, then the group and the merge of the parameter records. The floor
// walk that gives the positions is not part of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "platform/frame/terminal_frame.h"
#include "program/program.h"
#include "reports/iges_writer.h"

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

}  // namespace
}  // namespace tarvo
