// The gantry steerer exchange on the device rows of CENTERING_DATA.
#include "operator/gantry_steerers.h"

#include <cmath>

#include "common/numbers.h"
#include "model/element_queries.h"
#include "program/program.h"

namespace tarvo {

void GANS(Program& p, int row, std::string_view gantry_label, std::string_view name_v, std::string_view name_h,
          bool exchange) {
  GansState& g = p.OPERATOR_STATE.GANS_STATE;
  // The element number is stored before the check, so a missing label (LABCON + 1 ≤ 1) still
  // leaves that number in gantry_element and changes no names.
  const int e = LABCON(p, gantry_label, 0) + 1;
  g.gantry_element = e;
  if (e <= 1 || row < 1 || row > MBA_ROWS) return;
  auto& names = p.CENTERING_DATA.MBA_DEVICE[static_cast<std::size_t>(row)];  // slots 1..4: the steerers
  if (!exchange) {
    if (row != g.GANS_ZEILE) return;
    for (int k = 1; k <= 4; ++k) names[static_cast<std::size_t>(k)] = g.GANS_NAMEN[static_cast<std::size_t>(k - 1)].view();
    return;
  }
  // Names are saved only when the row changes. Repeating the exchange on the same row therefore
  // keeps the names from before the first exchange, which the off case puts back.
  if (row != g.GANS_ZEILE) {
    for (int k = 1; k <= 4; ++k)
      g.GANS_NAMEN[static_cast<std::size_t>(k - 1)] = names[static_cast<std::size_t>(k)].view().substr(0, 8);
    g.GANS_ZEILE = row;
  }
  // The quadrant comes from parameter 5 of the gantry element. 45 gives (45 + 135) / 90 = 2, so
  // the vertical name becomes the horizontal one; 0 gives 1.5, truncated to 1, which is the
  // reverse. No value (−1) or a quadrant above 4 changes nothing.
  const int q = trunc_to_int((p.ELEMENT_TABLE.param(e, 5) + 135.0) / 90.0).value_or(-1);
  g.GANS_QUADRANT = q;
  std::string_view from, to;
  if (q == 0 || q == 2 || q == 4) {
    from = name_v;
    to = name_h;
  } else if (q == 1 || q == 3) {
    from = name_h;
    to = name_v;
  } else {
    return;
  }
  for (int k = 1; k <= 4; ++k) {
    FixedText<16>& name = names[static_cast<std::size_t>(k)];
    if (used_part(name.view().substr(0, 8)) == used_part(from)) name = used_part(to);
  }
}

}  // namespace tarvo
