// The lines of a text file's contents, for the tests of the report writers.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tarvo::testing {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tarvo::testing
