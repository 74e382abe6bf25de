// The GICOSY listing reader.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  // The listing is written as fuzz.dat and read through IMPORT with mode 'G'.
  run_on_file("fuzz.dat", lines_inside_scratch(as_text(data, size)), "IMPORT,'fuzz.dat','G'\n");
  return 0;
}
