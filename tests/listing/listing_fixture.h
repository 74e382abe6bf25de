// A program with the German texts and one of the two example systems of a new library ("-2D-",
// two doublets, or "-BB-", two bending magnets with quadrupoles), built by the library's own
// example builder and prepared by the preparation pass, for the tests of the listings.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "model/attribute_sets.h"
#include "model/preparation_pass.h"
#include "program/program.h"
#include "store/example_systems.h"
#include "store/library_file.h"
#include "support/test_program.h"

namespace tarvo::testing {

enum class Example { TwoDoublets, TwoBends };

// The lines shown in the command window since the last call, without their trailing blanks.
inline std::vector<std::string> take_shown_lines(TestProgram& t) {
  std::vector<std::string> lines;
  std::istringstream in(t.out.str());
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  t.out.str("");
  return lines;
}
inline std::string take_shown(TestProgram& t) {
  std::string all;
  for (const std::string& line : take_shown_lines(t)) all += line + "\n";
  return all;
}

struct ListingProgram {
  TestProgram t;
  Program& p = t.p();

  explicit ListingProgram(Example example, char language = 'D', const std::string& input = {}) : t(input) {
    select_language(p, language);
    ATTR_INIT(p);
    int unit = 0;
    INIT_SETNAME(p, SLOT_LIBRARY, t.dir.file("rivad"), unit);
    if (example == Example::TwoDoublets) {
      ORKUSINIT(p, 2);
    } else {
      int records = 0;
      int status = 0;
      RAMDAT(p, 1, records, status);
      ORKUSINIT(p, 1);
    }
    VARUS(p);
    t.out.str("");
  }

  std::vector<std::string> shown_lines() { return take_shown_lines(t); }
  std::string shown() { return take_shown(t); }
};

}  // namespace tarvo::testing
