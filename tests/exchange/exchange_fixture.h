// Programs and helpers of the export tests: an exchange file written into a list of lines, the
// lines of a written file split at CR LF, and the all-types line of the listing tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_file.h"
#include "listing/all_types_line.h"
#include "program/program.h"

namespace tarvo::testing {

// The lines of one exchange-file write in `mode`, as the writer emits them.
inline std::vector<std::string> exchange_lines(Program& p, int mode, int from = 0, int to = 0, bool names_from_first = false) {
  ExchangeExport x;
  x.mode = mode;
  x.from = from;
  x.to = to;
  x.names_from_first = names_from_first;
  x.path = "D:\\optik\\test.jix";
  x.date = "03.03.2015";
  x.time = "14:05:09";
  select_exchange_sections(p, x);
  std::vector<std::string> lines;
  x.emit = [&lines](std::string_view line) {
    lines.emplace_back(line);
    return 0;
  };
  write_exchange_file(p, x);
  return lines;
}

// Starts a line of `p` that holds only its start (element 1).
inline void start_line(Program& p) {
  p.ELEMENT_TABLE.count = 1;
  p.ELEMENT_TABLE.clear_element(1);
  p.ELEMENT_TABLE.type(1) = 16;
}

// Appends an element with its type, subtype, label and parameters 4 to 8; returns its index.
inline int append_element(Program& p, int type, int subtype, std::string_view label, std::array<double, 5> values) {
  ElementTable& e = p.ELEMENT_TABLE;
  const int i = ++e.count;
  e.clear_element(i);
  e.type(i) = type;
  e.subtype(i) = subtype;
  e.label(i) = label;
  for (int k = 0; k < 5; ++k) e.param(i, 4 + k) = values[static_cast<std::size_t>(k)];
  return i;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// A written file split into its records; every record must end with CR LF.
inline std::vector<std::string> crlf_records(const std::string& content) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "record without CR LF at byte " << start;
    if (end == std::string::npos) break;
    EXPECT_EQ(content.substr(start, end - start).find('\n'), std::string::npos);
    records.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

inline std::string data_file(const std::string& name) {
  std::ifstream in(std::string(TARVO_EXCHANGE_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Compares with a golden file; TARVO_WRITE_GOLDEN=1 writes the file instead (to review by hand).
inline void expect_golden(const std::string& name, const std::string& text) {
  if (const char* w = std::getenv("TARVO_WRITE_GOLDEN"); w && std::string(w) == "1") {
    std::ofstream(std::string(TARVO_EXCHANGE_DATA) + "/" + name, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, data_file(name)) << name;
}

}  // namespace tarvo::testing
