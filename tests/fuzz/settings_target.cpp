// The settings file "tarvo.inf", read at the start and written back at the end of a session.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  run_on_file("tarvo.inf", lines_inside_scratch(as_text(data, size)), "SKIP,'-2D-'\nAELE,1,20\n");
  return 0;
}
