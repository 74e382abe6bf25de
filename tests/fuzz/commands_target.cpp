// The command reader and the argument decode: the input is what a user types in a session of the
// terminal form, line by line, menu and mouse lines ("::menu", "::mouse") included.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  enter_scratch_folder();
  run_session(lines_inside_scratch(as_text(data, size)));
  empty_scratch_folder();
  return 0;
}
