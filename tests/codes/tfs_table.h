// A reader of TFS tables, the form of the twiss table, for the tests of the twiss export.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "codes_fixture.h"

namespace tarvo::testing {

// A TFS table as MAD-X and its tools read it: "@" parameters, the "*" column line, the "$" format
// line and rows of whitespace-separated values, strings in double quotes.
struct Tfs {
  std::map<std::string, std::string> parameter;
  std::vector<std::string> columns;
  std::vector<std::map<std::string, std::string>> rows;

  static std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ' ') {
        ++i;
        continue;
      }
      std::size_t j = i;
      if (line[i] == '"') {
        j = line.find('"', i + 1);
        if (j == std::string::npos) throw std::runtime_error("open quote: " + line);
        ++j;
      } else {
        while (j < line.size() && line[j] != ' ') ++j;
      }
      out.push_back(line.substr(i, j - i));
      i = j;
    }
    return out;
  }

  explicit Tfs(const std::string& text) {
    bool formats = false;
    for (const std::string& line : lines_of(text)) {
      const std::vector<std::string> t = tokens(line);
      if (line.rfind("@ ", 0) == 0) {
        if (t.size() != 4) throw std::runtime_error("bad parameter line: " + line);
        parameter[t[1]] = t[3];
      } else if (line.rfind("* ", 0) == 0) {
        columns.assign(t.begin() + 1, t.end());
      } else if (line.rfind("$ ", 0) == 0) {
        if (t.size() != columns.size() + 1) throw std::runtime_error("format line does not match the columns");
        formats = true;
      } else {
        if (!formats || t.size() != columns.size()) throw std::runtime_error("bad row: " + line);
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < t.size(); ++k) row[columns[k]] = t[k];
        rows.push_back(row);
      }
    }
  }
  double number(std::size_t row, const std::string& column) const { return std::stod(rows.at(row).at(column)); }
};

}  // namespace tarvo::testing
