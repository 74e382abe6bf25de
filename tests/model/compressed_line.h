// A ring for the tests of the compressed forms of the line: FODO cells with two horizontal dipoles
// each, a sextupole kick per cell, optionally a displaced quadrupole and a buncher driven by a
// function generator; and one comparison of every field of every element and of the control words.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "optics/optics_line.h"

namespace tarvo::testing {

struct CompressedLine : OpticsLine {
  int first_sextupole = 0;
  int buncher_element = 0;

  // `cells` cells of 45° each (two dipoles of 22.5°, radius 3 m).
  void ring(int cells, bool displaced, bool buncher) {
    b.velocity = 30.0;
    if (buncher) {
      add(39, 0.0, 1.0, 1, "FG1");
      add(39, 10.0, 2.0, 2);
    }
    for (int k = 0; k < cells; ++k) {
      if (displaced && k == 2) add(19, 0.5, 0.0, 1);  // the next quadrupole lies 0.5 mm off
      quad(0.001, 200.0);
      drift(200.0);
      // A sextupole between drifts (one next to a magnet would act inside the magnet's pieces).
      const int s = add(21, 0.0, 2e-6 * (k + 1), 3);
      drift(200.0);
      if (first_sextupole == 0) first_sextupole = s;
      dipole(22.5, 3000.0);
      drift(500.0);
      quad(-0.001, 200.0);
      drift(500.0);
      dipole(22.5, 3000.0);
      drift(300.0);
      if (buncher && k == 4) {
        buncher_element = add(15, 0.0, 2e-5, 0);
        table.param(buncher_element, 7) = 5.0;
        table.second_text(buncher_element) = "FG1";
      }
    }
    start_beam(10.0, 10.0, 5.0, 5.0);
    // The phase-space scales that bound a tracked particle, as a new system has them.
    const float scales[] = {100, 0.01f, 100, 0.01f, 100, 0.01f, 100, 100};
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = scales[k - 1];
  }

  struct Snapshot {
    std::shared_ptr<ElementTable> table;
    CalcControl control;
  };
  Snapshot snapshot() const { return {std::make_shared<ElementTable>(table), c}; }

  void expect_same_line(const Snapshot& s) const {
    const ElementTable& a = *s.table;
    ASSERT_EQ(table.count, a.count);
    for (int i = 1; i <= a.count; ++i) {
      EXPECT_EQ(table.ELEMENT_CODES[i], a.ELEMENT_CODES[i]) << "codes of " << i;
      EXPECT_EQ(table.ELEMENT_PARAMS[i], a.ELEMENT_PARAMS[i]) << "parameters of " << i;
      const ElementText &x = table.ELEMENT_TEXT[i], &y = a.ELEMENT_TEXT[i];
      EXPECT_TRUE(x.label == y.label && x.second_text == y.second_text && x.xl == y.xl && x.xxl == y.xxl &&
                  x.xl_length == y.xl_length && x.xxl_length == y.xxl_length)
          << "texts of " << i;
      EXPECT_TRUE(table.ELEMENT_NOMEN[i] == a.ELEMENT_NOMEN[i]) << "device name of " << i;
    }
    const CalcControl& k = s.control;
    EXPECT_EQ(c.END_ELEMENT, k.END_ELEMENT);
    EXPECT_EQ(c.COMPRESSION_STATE, k.COMPRESSION_STATE);
    EXPECT_EQ(c.PERIOD_COUNT, k.PERIOD_COUNT);
    EXPECT_EQ(c.SUPERPERIODS, k.SUPERPERIODS);
    EXPECT_EQ(c.PERIOD_FIRST, k.PERIOD_FIRST);
    EXPECT_EQ(c.PERIOD_LAST, k.PERIOD_LAST);
    EXPECT_EQ(c.START_ELEMENT, k.START_ELEMENT);
    EXPECT_EQ(c.CALC_DIMENSION, k.CALC_DIMENSION);
  }
};

}  // namespace tarvo::testing
