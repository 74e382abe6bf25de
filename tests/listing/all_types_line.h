// A beam line with an element of (nearly) every type, with set values and a momentum per charge of
// 1 GeV/c at every element (rigidity 3.3356409519815204 T·m), for the per-type list lines and the
// information texts. No preparation pass runs, so the values stay as set.
#pragma once

#include <string_view>
#include <vector>

#include "interp/language.h"
#include "model/attribute_sets.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo::testing {

struct LineElement {
  int type;
  int subtype = 0;
  int code = 0;
  double p4 = 0, p5 = 0, p6 = 0, p7 = 0, p8 = 0;
  std::string_view label = "";
  std::string_view second = "";  // the second label (called block, driving generator)
  std::string_view nomen = "";   // the device name
  int link = 0;
};

// Table indices 2..31 in this order (the number shown is the index minus 1).
inline const std::vector<LineElement>& all_type_elements() {
  static const std::vector<LineElement> elements = {
      {1, 0, 0, 0, 0.0025, 30, 20, 0, "LENS1", "", "NOMEN-THIN-LENS1"},  // 2
      {2, 3, 0, 1234.5},                                                  // 3
      {3, 1, 5, 300, 0.001, 30, 20, 0, "Q1"},                             // 4
      {7, 5, 0, 15, 1000, 0, 30},                                         // 5 entrance pole face
      {5, 1, 0, 45, 1000, 35, 25, 0, "D1"},                               // 6
      {7, 0, 0, 15, 0, 0, 30},                                            // 7 exit pole face
      {9, 0, 0, 0.5, -0.125, 1.25, 0.75, 0, "M1"},                        // 8
      {11, 0, 0, 0, 0.5},                                                 // 9
      {12, 7, 0, 100, 0, 40, 40, 0, "X1", "", "XNOMEN"},                  // 10
      {13, 2, 0, 0, 0, 0, 0, 0, "BLK"},                                   // 11
      {14, 0, 0, 0, 0, 0, 0, 0, "REF1", "BLK", "", 11},                   // 12
      {14, 3, 0, 0, 0, 0, 0, 0, "REF2"},                                  // 13
      {15, 0, 0, 0, 0.01, 30, 20, 0, "BU1", "FGEN1", "BUNCH"},            // 14
      {16, 4, 0, 10, 20, 0.5, 2},                                         // 15
      {17, 0, 0, 100, 0.002, -12.5, 12.5, 0, "S1", "", "SLIT"},           // 16
      {19, 57, 0, 1.5, 0.001},                                            // 17
      {21, 3, 0, 0, 1e-4, 30, 0.5, 0, "SX1", "MPL2"},                     // 18 sextupole before a dipole edge
      {7, 0, 0, 0},                                                       // 19
      {5, 0, 0, 10, 5000},                                                // 20
      {21, 9, 0, 50, 0.002, 30, 0.5},                                     // 21 fringe-field lens
      {22, 2, 0, 0, 0.002, 0, 0, 0, "SQ"},                                // 22
      {29, 0, 0, 1.5, 0, 4, 1.25, 2},                                     // 23 monitor without a label
      {30, 0, 0, 0, 0, 0, 0, 3, "MON1"},                                  // 24
      {31, 2},                                                            // 25
      {33, 0, 0, 0, -0.25, 0, 28, 0, "STR"},                              // 26
      {34, 0, 0, 0, 0, 0.0005, 0.001, 0, "", "", "STRAG"},                // 27
      {35, 1, 0, 11.4, 0.00012345, 0.0005, 0.001, 0, "DEG"},              // 28
      {37, 11, 0, 1.5, 2.5, 0.125, 4, 5, "GR"},                           // 29
      {38, 3, 0, 1, 2, 3, 4, 5, "AT"},                                    // 30
      {23, 0, 0, 500, 0.001, 30, 30, 0, "SOL"},                           // 31
  };
  return elements;
}

struct AllTypesProgram {
  TestProgram t;
  Program& p = t.p();

  explicit AllTypesProgram(char language = 'D', const std::string& input = {}, BuildVariant variant = BuildVariant::Later)
      : t(input, variant) {
    select_language(p, language);
    ATTR_INIT(p);
    ElementTable& table = p.ELEMENT_TABLE;
    table.clear_element(1);
    table.type(1) = 1;
    table.subtype(1) = 1;
    table.count = 1;
    for (const LineElement& e : all_type_elements()) add(e);
    p.CALC_CONTROL.END_ELEMENT = 1;
    for (int i = 1; i <= table.count; ++i) p.ELEMENT_RECORD2[i].momentum = 1.0;
  }

  int add(const LineElement& e) {
    ElementTable& table = p.ELEMENT_TABLE;
    const int i = ++table.count;
    table.clear_element(i);
    table.type(i) = e.type;
    table.subtype(i) = e.subtype;
    table.coupling(i) = e.code;
    table.link(i) = e.link;
    table.param(i, 4) = e.p4;
    table.param(i, 5) = e.p5;
    table.param(i, 6) = e.p6;
    table.param(i, 7) = e.p7;
    table.param(i, 8) = e.p8;
    table.label(i) = e.label;
    table.second_text(i) = e.second;
    table.ELEMENT_NOMEN[static_cast<std::size_t>(i)] = e.nomen;
    p.ELEMENT_RECORD2[i].momentum = 1.0;
    return i;
  }
};

}  // namespace tarvo::testing
