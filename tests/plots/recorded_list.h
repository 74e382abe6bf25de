// Reads the records of the display list's in-core page back for the tests: every record with its
// opcode and words, and the pen strokes alone; compares the plot library's records of two programs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <cstdint>
#include <type_traits>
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

// The bytes of a record that belong to no field: those that a record made by its default
// constructor leaves as they were.
template <typename T>
std::vector<bool> bytes_between_fields() {
  std::vector<bool> between(sizeof(T));
  auto a = std::make_unique<unsigned char[]>(sizeof(T));
  auto b = std::make_unique<unsigned char[]>(sizeof(T));
  std::memset(a.get(), 0x00, sizeof(T));
  std::memset(b.get(), 0xFF, sizeof(T));
  new (a.get()) T;
  new (b.get()) T;
  for (std::size_t k = 0; k < sizeof(T); ++k) between[k] = a[k] != b[k];
  return between;
}

// Whether two records hold the same fields, bit for bit.
template <typename T>
bool same_fields(const T& x, const T& y) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static const std::vector<bool> between = bytes_between_fields<T>();
  const auto* a = reinterpret_cast<const unsigned char*>(&x);
  const auto* b = reinterpret_cast<const unsigned char*>(&y);
  for (std::size_t k = 0; k < sizeof(T); ++k)
    if (!between[k] && a[k] != b[k]) return false;
  return true;
}

// The records of the plot library that a replay reads and changes, field by field.
inline void expect_same_plot_state(const Program& a, const Program& b, const char* what) {
  EXPECT_TRUE(same_fields(a.PLOT_SETTINGS, b.PLOT_SETTINGS)) << what;
  EXPECT_TRUE(same_fields(a.PLOT_DEVICE, b.PLOT_DEVICE)) << what;
  EXPECT_TRUE(same_fields(a.EPS_FILE_NAMES, b.EPS_FILE_NAMES)) << what;
  EXPECT_TRUE(same_fields(a.PEN_PLOT, b.PEN_PLOT)) << what;
  EXPECT_TRUE(same_fields(a.SYMBLX_STATE, b.SYMBLX_STATE)) << what;
  EXPECT_TRUE(same_fields(a.HPBOX_STATE, b.HPBOX_STATE)) << what;
  EXPECT_TRUE(same_fields(a.SHEET_GRID, b.SHEET_GRID)) << what;
  const ScreenSettings &x = a.PLOT_SCREEN, &y = b.PLOT_SCREEN;
  ASSERT_TRUE(same_fields(x, y)) << what;
  EXPECT_TRUE(std::equal(a.PLOT_SCREEN.SCREEN_PATH.begin(), a.PLOT_SCREEN.SCREEN_PATH.begin() + x.SCREEN_PATH_COUNT,
                         b.PLOT_SCREEN.SCREEN_PATH.begin(), [](Point u, Point v) { return u.x == v.x && u.y == v.y; }))
      << what;
}

}  // namespace tarvo::testing
