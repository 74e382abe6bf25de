// Expected listings kept as files in tests/data/listing (UTF-8, as the command window shows them).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace tarvo::testing {

inline std::string golden(const std::string& name) {
  std::ifstream in(std::string(TARVO_LISTING_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tarvo::testing
