// The help source reader: the input is a help source, built into the English help file as
// --helpgen does; a session then asks that file for help.
#include "fuzz_session.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"
#include "shell/manuals.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  enter_scratch_folder();
  write_scratch_file("fuzz.inp", lines_inside_scratch(as_text(data, size)));
  {
    std::istringstream in;
    std::ostringstream out;
    tarvo::TerminalFrame frame(in, out);
    auto program = tarvo::Program::create(frame);
    program->program_folder = scratch_folder();
    tarvo::rebuild_help_file(*program, scratch_folder() + "/fuzz.inp", scratch_folder() + "/help_E.dat");
  }
  run_session("LANG,'E'\nAELE?\nKBET?\nHELP\n");
  empty_scratch_folder();
  return 0;
}
