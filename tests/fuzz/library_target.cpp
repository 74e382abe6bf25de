// The system library: the input is the library file "rivad" the program opens at its start; the
// session lists it, loads both example systems from it, saves one back and compresses it.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  run_on_file("rivad", as_text(data, size), "DIR\nSKIP,'-BB-'\nAELE,1,60\nSKIP,'-2D-'\nSAVE\nSKIP,'-2D-'\n");
  return 0;
}
