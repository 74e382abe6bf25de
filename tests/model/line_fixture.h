// A fresh program with a small beam line built element by element, a reference particle and the
// German texts, for the tests of the element table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "interp/language.h"
#include "model/attribute_sets.h"
#include "model/element_walk.h"
#include "support/test_program.h"

namespace tarvo::testing {

struct LineFixture : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  ElementTable& table = p.ELEMENT_TABLE;

  LineFixture() {
    select_language(p, 'D');
    ATTR_INIT(p);
    // Carbon 12, charge 6, at 10 % of the speed of light.
    p.BEAM_STATE.charge_state = 6.0;
    p.BEAM_STATE.mass_number = 12.0;
    p.BEAM_STATE.velocity = 10.0;
    // Element 1 is the start of the line.
    table.count = 1;
    table.clear_element(1);
    table.type(1) = 16;
    p.CALC_CONTROL.END_ELEMENT = 1;
  }

  // Appends an element and makes it the end element; returns its table index.
  int add(int type, double p4 = 0.0, double p5 = 0.0, int subtype = 0, std::string_view label = "", int code = 0) {
    const int i = ++table.count;
    table.clear_element(i);
    table.type(i) = type;
    table.subtype(i) = subtype;
    table.coupling(i) = code;
    table.param(i, 4) = p4;
    table.param(i, 5) = p5;
    table.label(i) = label;
    p.CALC_CONTROL.END_ELEMENT = i;
    return i;
  }
  int drift(double length, std::string_view label = "") { return add(2, length, 0.0, 0, label); }

  // A label made of a prefix and a number, such as "E12".
  static std::string numbered(std::string_view prefix, int n) {
    std::string label(prefix);
    label += std::to_string(n);
    return label;
  }

  // Every table index the walk delivers from `from` to `to`.
  std::vector<int> walk(int from, int to, int mode = 1) {
    std::vector<int> out;
    NEXTEL_START(p, from, to, 1, mode);
    for (int k = NEXTEL(p); k != 0 && out.size() < 1000; k = NEXTEL(p)) out.push_back(k);
    return out;
  }

  std::string output() const { return t.output(); }
  void clear_output() { t.out.str(""); }
};

}  // namespace tarvo::testing
