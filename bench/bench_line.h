// Building benchmark lines: a line that starts with a type-16 start element and grows one element
// at a time.
#pragma once

#include <memory>
#include <sstream>

#include "model/element_table.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "model/start_beam.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo::bench {

// A program on a terminal frame with no input and its output kept in memory.
struct TerminalProgram {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  std::unique_ptr<Program> program = Program::create(frame);
  Program& p = *program;
};

// Makes the table a line of one start element.
inline void start_line(ElementTable& t) {
  t.count = 1;
  t.clear_element(1);
  t.type(1) = 16;
}

// Appends an element of `type`, subtype 1, with parameters 4 and 5; returns its table index.
inline int append_element(ElementTable& t, int type, double p4, double p5) {
  const int n = ++t.count;
  t.clear_element(n);
  t.type(n) = type;
  t.subtype(n) = 1;
  t.param(n, 4) = p4;
  t.param(n, 5) = p5;
  return n;
}

// The engine defaults and the start beam of the benchmarks: carbon 12 (6+) at 30 % of c with
// emittances of 10 mm·mrad and half-widths of 4 mm.
inline void carbon_beam(Program& p) {
  INITB(p);
  BeamState& b = p.BEAM_STATE;
  b.charge_state = 6;
  b.mass_number = 12;
  b.velocity = 30;
  b.horizontal_emittance = b.vertical_emittance = 10;
  b.S(1, 7) = b.S(3, 7) = 4;
  EKEL(p);
  EKEL_START(p);
}

// The line of the plot benchmarks, as long as the table allows: cells of a drift of 500 mm, a
// quadrupole of 200 mm (±0.002, apertures 40 mm), a drift of 300 mm and a dipole of 1° on 5 m;
// the carbon beam; plot scales of 50; prepared.
inline void plot_line(Program& p) {
  carbon_beam(p);
  ElementTable& t = p.ELEMENT_TABLE;
  start_line(t);
  for (int cell = 0; t.count + 4 <= MAX_ELEMENTS; ++cell) {
    append_element(t, 2, 500, 0);
    const int q = append_element(t, 3, 200, cell % 2 == 0 ? 0.002 : -0.002);
    t.param(q, 6) = t.param(q, 7) = 40;
    append_element(t, 2, 300, 0);
    append_element(t, 5, 1.0, 5000);
  }
  p.CALC_CONTROL.END_ELEMENT = t.count;
  for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 50.0f};
  VARUS(p);
}

}  // namespace tarvo::bench
