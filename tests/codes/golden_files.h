// Expected files of the writers of other codes' files, kept in tests/data/codes. A run with
// TARVO_WRITE_GOLDEN set writes the file that was produced in place of the expected one.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvo::testing {

inline std::string golden_path(const std::string& name) { return std::string(TARVO_CODES_DATA) + "/" + name; }

inline std::string golden_file(const std::string& name, const std::string& produced) {
  if (std::getenv("TARVO_WRITE_GOLDEN") != nullptr) std::ofstream(golden_path(name), std::ios::binary) << produced;
  std::ifstream in(golden_path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tarvo::testing
