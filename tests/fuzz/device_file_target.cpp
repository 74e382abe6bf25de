// The device-file reader (".mba") and its check of the devices against the line.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  run_on_file("fuzz.mba", lines_inside_scratch(as_text(data, size)), "SKIP,'-BB-'\nIMPORT,'fuzz.mba','S'\nAELE,1,60\n");
  return 0;
}
