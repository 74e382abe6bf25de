// Reads the records of the display list's in-core page back for the tests: every record with its
// opcode and words, and the pen strokes alone.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo::testing {

// The graphics window open on a screen of 800 × 600 pixels, as the optics plots draw into it.
inline void open_screen(Program& p) {
  WindowConfig config;
  config.numxpixels = 800;
  config.numypixels = 600;
  config.numcolors = 256;
  PLOTS_SET_CONFIG(p, config);
  GRAPH_OPEN(p, "HKR ");
}

struct Rec {
  int op = 0;
  std::vector<std::int32_t> w;  // the words after the opcode
  float f(int k) const { return std::bit_cast<float>(w[static_cast<std::size_t>(k - 1)]); }
};

struct Stroke {
  float x, y;
  int pen;
  int attr;  // attribute row in force
};

inline int record_words(const DisplayList& d, int at) {
  const auto word = [&](int j) { return d.page[static_cast<std::size_t>(at + j)]; };
  switch (word(1)) {
    case 73: return 1;
    case 100: case 210: return 3;
    case 110: return 11;
    case 120: return 12 + (word(3) + 3) / 4 + (word(4) + 3) / 4;
    case 130: return 6;
    case 131: return 6 + ((word(2) < 0 ? -word(2) : word(2)) + 3) / 4;
    case 140: case 150: case 200: return 2;
    case 160: return 2 + (word(2) + 3) / 4;
    case 170: return 5;
    case 180: return 6;
    case 190: return 10;
    default: return 4;
  }
}

inline std::vector<Rec> records(const Program& p) {
  const DisplayList& d = p.DISPLAY_LIST;
  std::vector<Rec> out;
  for (int at = 0; at < d.fill;) {
    const int op = d.page[static_cast<std::size_t>(at + 1)];
    if (op == 99 || op == 55) break;
    const int n = record_words(d, at);
    Rec r{op, {}};
    for (int j = 2; j <= n; ++j) r.w.push_back(d.page[static_cast<std::size_t>(at + j)]);
    out.push_back(r);
    at += n;
  }
  return out;
}

inline std::vector<Stroke> strokes(const Program& p) {
  std::vector<Stroke> out;
  int attr = 0;
  for (const Rec& r : records(p)) {
    if (r.op == 140) attr = r.w[0];
    if (r.op == 1) out.push_back({r.f(2), r.f(3), r.w[0], attr});
  }
  return out;
}

}  // namespace tarvo::testing
