// The exchange-file importer in each of its modes: the first byte picks the mode, the rest is the
// file. The line, beam and fit table it takes are then listed.
#include <string>

#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  if (size == 0) return 0;
  // Replace, store the quadrupole settings too, append; the same with the reader's trace.
  static const char* const modes[] = {"1", "2", "3", "101", "102", "103"};
  const std::string mode = modes[data[0] % 6];
  run_on_file("fuzz.jix", lines_inside_scratch(as_text(data + 1, size - 1)),
              "IMPORT,'fuzz.jix','M'," + mode + "\nJ\nAELE,1,60\nSTAT\nIMPORT,'fuzz.jix','M',3\nJ\n");
  return 0;
}
