// A reading pass of the second edition over 2000 quadrupoles of the device simulator: every
// device is read, converted and entered, with the preparation pass after each (as the pass does).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "online/device_access.h"
#include "online/device_library.h"
#include "model/attribute_sets.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo {
namespace {

// Sets both the number of quadrupoles in the table and the device count behind the items-processed
// rate.
constexpr int DEVICES = 2000;

void BM_ReadPass2000Devices(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  Program& p = *program;
  ElementTable& t = p.ELEMENT_TABLE;
  ATTR_INIT(p);
  p.BEAM_STATE.charge_state = 6;
  p.BEAM_STATE.mass_number = 12;
  p.BEAM_STATE.velocity = 10;
  p.SETTINGS_VARIABLES.xversion = 2;
  p.SETTINGS_VARIABLES.devicemode = 1;
  // The machine file holds three PARAM lines, then one QUAD and one DRIFT line per device; each
  // quadrupole's table label HQk matches its kL_HQk entry.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tarvo-bench-machine.txt";
  std::ofstream machine(file);
  machine << "PARAM A0_POSTSTRIP 12\nPARAM Q_POSTSTRIP 6\nPARAM BRHO_HEBT 1.2\n";
  t.count = 1;
  t.clear_element(1);
  t.type(1) = 16;
  for (int k = 0; k < DEVICES; ++k) {
    const std::string label = "HQ" + std::to_string(k);
    const int n = ++t.count;
    t.clear_element(n);
    t.type(n) = 3;
    t.param(n, 4) = 200.0;
    t.param(n, 5) = 0.001;
    t.label(n) = label;
    machine << "QUAD kL_" << label << " 0.2 " << (k % 2 == 0 ? 0.5 : -0.5) << "\nDRIFT 0.5\n";
  }
  // Closing flushes the machine file before the simulator, named through the environment variables
  // below, is started and reads it.
  machine.close();
  p.CALC_CONTROL.END_ELEMENT = t.count;
  // The variables are overwritten, not kept, so an outside setting cannot point the run at another
  // library or file.
  setenv("TARVO_CONTROL_LIBRARY", TARVO_SIMULATOR, 1);
  setenv("TARVO_SIMULATOR_FILE", file.c_str(), 1);
  STARTVARDOKORVALDLL(p);
  // With no library loaded the run is skipped and reports an error rather than timing nothing.
  if (!p.INTERFACE_STATE.loaded()) {
    state.SkipWithError("no simulator");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(VAZUVA(p, 2, t.count, 0, 1, 1));
  // Iterations × 2000 items, so the reported rate is per device read.
  state.SetItemsProcessed(state.iterations() * DEVICES);
  STOPVARDOKORVALDLL(p);
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReadPass2000Devices)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tarvo
