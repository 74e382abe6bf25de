// A beam line for the writers of other codes' files: the line fixture of the model tests with an
// output unit opened on a file of the scratch folder, and a run of Debian's XML checker.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "model/line_fixture.h"
#include "platform/fio/unit_table.h"

namespace tarvo::testing {

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Opens `unit` on `name` in the scratch folder of `t`, runs `write` and closes the unit; returns
// the file.
template <class Write>
std::string written_file(TestProgram& t, int unit, const std::string& name, Write write) {
  fio::OpenOptions options;
  options.file = t.dir.file(name);
  options.status = fio::FileStatus::Replace;
  EXPECT_EQ(t.p().units.open(unit, options), 0);
  write();
  t.p().units.close(unit);
  return t.dir.read(name);
}

struct CodesFixture : LineFixture {
  static constexpr int UNIT = 24;

  // Opens UNIT on `name` in the scratch folder, runs `write` and closes the unit; returns the file.
  template <class Write>
  std::string written(const std::string& name, Write write) {
    return written_file(t, UNIT, name, write);
  }

  // The exit status of xmllint with `arguments` on file `name` of the scratch folder.
  int xmllint(const std::string& arguments, const std::string& name) const {
    const std::string command = "xmllint " + arguments + " '" + t.dir.file(name) + "' >/dev/null 2>&1";
    return std::system(command.c_str());
  }
};

}  // namespace tarvo::testing
