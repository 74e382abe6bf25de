// The particle-cloud reader: the file replaces the cloud, then is appended to it.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  run_on_file("fuzz.jix", lines_inside_scratch(as_text(data, size)), "IMPORT,'fuzz.jix','M',7,3\nIMPORT,'fuzz.jix','M',7,13\n");
  return 0;
}
