// The survey reader: the points of a survey file set the line's positions, appended as new
// elements in mode 3.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  if (size == 0) return 0;
  const bool append = data[0] & 1;
  run_on_file("fuzz.csv", lines_inside_scratch(as_text(data + 1, size - 1)),
              std::string("SKIP,'-BB-'\nIMPORT,'fuzz.csv','V'") + (append ? ",3" : "") + "\nAELE,1,60\n");
  return 0;
}
