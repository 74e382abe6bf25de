// Tables of random elements, as no preparation pass has seen them, and random edits with values
// outside every rule: every walk ends, and nothing reads or writes outside the table.
#include <gtest/gtest.h>

#include <random>

#include "model/line_fixture.h"
#include "model/active_passive.h"
#include "model/apertures.h"
#include "model/element_definition.h"
#include "model/element_stretches.h"
#include "model/element_view.h"
#include "model/element_walk.h"
#include "model/field_values.h"
#include "model/fringe_field_lenses.h"
#include "model/parameter_command.h"
#include "model/parameter_increment.h"
#include "store/positioning.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

// The fixed seed 12345 makes every run draw the same tables, so a failure repeats; any() returns a
// value from lo to hi inclusive.
struct RandomTables : testing::LineFixture {
  std::mt19937 rng{12345};
  int any(int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); }

  void random_line() {
    // Repeated entries such as 13, 14 and 31 are drawn more often, and negative codes are drawn as
    // well.
    constexpr int kinds[] = {2, 3, 13, 13, 13, 14, 14, 31, 31, -13, 38, 757, 5, 7, 21, -14, 16, 39};
    table.count = 1;
    const int n = any(10, 60);
    for (int k = 0; k < n; ++k) {
      const int e = add(kinds[rng() % std::size(kinds)], 10, 0.01, any(-4, 2));
      // Link targets range from −2 to n+2, so some fall before the first element or past the last.
      table.link(e) = any(-2, n + 2);
      table.coupling(e) = rng() % 5 == 0 ? -1 : 0;
      if (table.type(e) == 14 && rng() % 2) table.second_text(e) = "B";
      if (rng() % 9 == 0) table.label(e) = "B";
    }
  }

  // Walks from and to random places; the walk must end.
  void random_walks() {
    const int n = table.count;
    for (int mode = 1; mode <= 2; ++mode) {
      // Both walk modes start anywhere from −1 to n+1, with end 0 a third of the time; the bound
      // of one million turns a walk that never ends into a test failure instead of a hang.
      NEXTEL_START(p, any(-1, n + 1), rng() % 3 == 0 ? 0 : any(0, n + 1), 1, mode);
      long long delivered = 0;
      while (NEXTEL(p) != 0) ASSERT_LT(++delivered, 1000000);
    }
    int from = any(0, n + 1);
    int to = any(0, n + 1);
    VOBIS(p, from, to);
  }

  void random_edit() {
    // Values include zero, a huge and a tiny magnitude and NO_VALUE, and they are fed into every
    // edit call together with indices up to three past the count.
    constexpr double values[] = {0.0, 1.0, -1.0, 0.5, 1e300, -1e-300, 3.0, 250.0, NO_VALUE};
    const int m = table.count;
    const double v = values[rng() % std::size(values)];
    const int i = any(-2, m + 3);
    CommandItem item;
    item.type = rng() % 2 ? 'R' : 'C';
    item.value = v;
    item.text = "B";
    switch (rng() % 12) {
      case 0: KELE(p, i, any(-19, 19), v, &item); break;
      case 1: IELE(p, i, any(-2, 19), v); break;
      case 2: COPELE(p, any(-2, m + 2), any(-2, m + 2), any(-2, m + 2)); break;
      case 3: COPELE_DELETE(p, any(-2, m + 2), any(-2, m + 2)); break;
      case 4: COPELE_OVERWRITE(p, any(-2, m + 2), any(-2, m + 2), any(-2, m + 2)); break;
      case 5: COPELE_MOVE(p, any(-2, m + 2), any(-2, m + 2), any(-2, m + 2)); break;
      case 6: BUSLAZ(p, any(-2, m + 2), any(-2, m + 2), any(-2, 2), any(-40, 40), any(-5, 5), rng() % 2); break;
      case 7: POSI(p, any(-2, m + 2), any(-2, m + 2), v, any(0, 1)); break;
      case 8: {
        int mode = any(0, 1);
        INPELE(p, mode, "N", {0, static_cast<double>(any(-40, 40)), 0, v, v, v, v, v});
        break;
      }
      case 9: {
        double a, b, c, d;
        ELAPER(p, i, any(-8, 9), a, b, c, d);
        ElementView view;
        GETELEMENT(p, i, view, 1);
        break;
      }
      case 10:
        ELTESS(p, i, v, v);
        ELTES(p, i, v);
        break;
      // Remainder 11 closes the current undo step and steps back, then forward again half the
      // time.
      default:
        UNDO_CLOSE(p);
        UNDO_BACK(p, 0);
        if (rng() % 2) UNDO_FORWARD(p, 0);
        break;
    }
  }
};

TEST_F(RandomTables, WalksEndAndEditsStayInsideTheTable) {
  for (int round = 0; round < 400; ++round) {
    random_line();
    random_walks();
    VARUS(p);
    random_walks();
    SPIGEL(p, any(2, 6), table.count);
    ZYKL(p, 3, any(0, 300));
    QULIN(p, 1, table.count, any(0, 1));
    VARUS(p);
    for (int op = 0; op < 20; ++op) random_edit();
    int mode = 0;
    // Mode 0 closes any batch that case 8 left open with mode 1, before the final walks.
    INPELE(p, mode, "", {});
    random_walks();
  }
}

}  // namespace
}  // namespace tarvo
