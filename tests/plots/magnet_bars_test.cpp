// The magnet-strength bar plot: bars with their limit frames and names, signed bars, slots, the
// automatic scale and the command text.
#include <gtest/gtest.h>

#include <string>

#include "model/attribute_sets.h"
#include "optics/optics_line.h"
#include "plots/display_list.h"
#include "plots/magnet_bars.h"
#include "recorded_list.h"

namespace tarvo {
namespace {

using testing::records;
using testing::strokes;

struct Bars : testing::OpticsLine {
  Bars() {
    testing::open_screen(p);
    LOESCH(p, 0);
  }
  // Quadrupole of gradient-giving strength k with field limits 0..bmax (Bmode 1).
  int limited_quad(double k, double L, float bmax, const char* label) {
    const int q = quad(k, L);
    table.label(q) = label;
    AttributeSets& a = p.ATTRIBUTE_SETS;
    a.count = 1;
    a.set(1)[A_Bmode] = 1.0f;
    a.set(1)[A_Bmin] = 0.0f;
    a.set(1)[A_Bmax] = bmax;
    p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(q)] = 1;
    return q;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& r : records(p))
      if (r.op == 131 && r.f(5) == 90.0f) {
        const int n = r.w[0] < 0 ? -r.w[0] : r.w[0];
        out.emplace_back(reinterpret_cast<const char*>(&r.w[5]), static_cast<std::size_t>(n));
      }
    return out;
  }
};

TEST_F(Bars, LimitsFollowTheFieldMode) {
  AttributeSet& a = p.ATTRIBUTE_SETS.current();
  a[A_Bmin] = 1.0f;
  a[A_Bmax] = 5.0f;
  struct Case {
    float mode;
    double v;
    float min, max;
  };
  const Case cases[] = {{1, -2, 1, 5}, {2, 2, 1, 5}, {2, -2, -1, -5}, {0, 2, 0, 0}};
  for (const Case& c : cases) {
    a[A_Bmode] = c.mode;
    EXPECT_EQ(MINB(p, c.v), c.min) << c.mode;
    EXPECT_EQ(MAXB(p, c.v), c.max) << c.mode;
  }
}

TEST_F(Bars, QuadrupolesGetBarsFramesAndNamesAndTheCommandText) {
  drift(500.0);
  limited_quad(0.001, 200.0, 20.0f, "QF");
  drift(500.0);
  limited_quad(0.0, 200.0, 20.0f, "QZ");  // switched off: a bar of zero height, no frame, no name
  VARUS(p);
  for (int i = 1; i <= table.count; ++i)
    if (table.type(i) == 3) p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(i)] = 1;
  QUAGRA(p, 0.0, 100.0, 0.0f, 1, 1, 1);
  EXPECT_EQ(names(), std::vector<std::string>{"QF"});
  EXPECT_EQ(p.PLOT_COMMAND_TEXT.text.view().substr(0, 26), "qpgrad,1.000,0.000,100.000");
  // The automatic scale is 1.28 times the largest of field and limit (the limit 20 here).
  EXPECT_GE(p.MAGNET_BARS.full_scale, 1.28 * 20.0 - 1e-9);
  // Bars of the two quadrupoles start on the axis at 100 and 400 (spacing 100, widths 200); so does
  // the limit frame of QF (its lower limit is 0); the switched-off QZ has none.
  int bars = 0;
  for (const auto& s : strokes(p))
    if (s.pen == 3 && s.y == 0.0f && (s.x == 100.0f || s.x == 400.0f)) ++bars;
  EXPECT_EQ(bars, 3);
}

TEST_F(Bars, SignedBarsHangTheirNamesAwayFromTheBar) {
  limited_quad(0.001, 200.0, 20.0f, "QF");
  limited_quad(-0.001, 200.0, 20.0f, "QD");
  VARUS(p);
  for (int i = 1; i <= table.count; ++i)
    if (table.type(i) == 3) p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(i)] = 1;
  QUAGRA(p, 10.0, 50.0, 0.0f, -1, 1, 1);
  int below = 0, above = 0;
  for (const auto& r : records(p))
    if (r.op == 131 && r.f(5) == 90.0f) (r.w[0] < 0 ? below : above) += 1;
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 1);
}

TEST_F(Bars, AnAutomaticScaleWithoutMagnetsKeepsAUsableFrame) {
  drift(500.0);
  QUAGRA(p, 0.0, 100.0, 0.0f, 2, 1, 1);
  EXPECT_EQ(p.MAGNET_BARS.full_scale, 8.0);
  EXPECT_GT(p.MAGNET_BARS.lower_extent, 0.0);
}

}  // namespace
}  // namespace tarvo
