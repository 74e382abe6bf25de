// The TRANSPORT listing reader (the output of the TRANSPORT program).
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  run_on_file("fuzz.out", lines_inside_scratch(as_text(data, size)), "IMPORT,'fuzz.out','T'\n");
  return 0;
}
