// Tool 4. A status above 0 is printed as its message; sub-function 4 before any sub-function 3 of
// the run has no ellipse to install and is refused (message 281, too few measurements).
#include "batch/profile_tools.h"

#include <cmath>
#include <string_view>

#include "batch/test_tools.h"
#include "diagnostics/beam_from_profiles.h"
#include "diagnostics/emittance_figure.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "optics/beam_definition.h"
#include "model/start_beam.h"
#include "plots/acceptance_plots.h"
#include "program/program.h"

namespace tarvo {

namespace {

// These are the message numbers handed to ERRMESS for an unknown sub-function and for installing
// without a polygon ellipse.
constexpr int TEXT_INVALID_INDEX = 128;
constexpr int TEXT_TOO_FEW_POINTS = 281;

int polygon_ellipse(Program& p, int k) {
  PolygonResult& r = p.BATCH_STATE.tools.polygon;
  double r1 = 0, r2 = 0, s12 = 0, s11 = 0, s22 = 0;
  // A nonzero status from EMMY_POLYGON is returned unchanged and leaves the previous polygon
  // result in place.
  const int status = EMMY_POLYGON(p, k, r1, r2, s12, s11, s22);
  if (status != 0) return status;
  // eps is 1000·√|s22·s11 − s12²|. For s11 = 4, s12 = 1, s22 = 0.5 this gives 1000·√1 = 1000.
  r = {true, r1, r2, s11, s12, s22, 1000.0 * std::sqrt(std::abs(s22 * s11 - s12 * s12))};
  tool_line(p, "(A,22X,F10.3,F10.6)", {std::string_view(" --- n="), r1, r2});
  tool_line(p, "(A,F10.2,A,F10.3,F10.6)", {std::string_view(" --- e="), r.eps, std::string_view(" Beta,alpha="), s11, s12});
  return 0;
}

int install_ellipse(Program& p, int k) {
  const PolygonResult& r = p.BATCH_STATE.tools.polygon;
  // Installing needs an earlier successful sub-function 3.
  if (!r.present) return TEXT_TOO_FEW_POINTS;
  BeamState& b = p.BEAM_STATE;
  // k = 1 replaces the horizontal emittance, and any other k replaces the vertical one. Column 7
  // of rows 1–2 or 3–4 receives s11 and s12 before EKEL and EKEL_START run, in that order.
  double ex = k == 1 ? r.eps : b.horizontal_emittance;
  double ey = k == 1 ? b.vertical_emittance : r.eps;
  KEMI(p, ex, ey);
  const int row = k == 1 ? 1 : 3;
  b.S(row, 7) = r.s11;
  b.S(row + 1, 7) = r.s12;
  EKEL(p);
  EKEL_START(p);
  return 0;
}

}  // namespace

void profile_steps(Program& p, const ToolArgs& x) {
  const int k = x.integer_or(2, 0);
  // Element arguments are shifted by 1, so a missing argument (−1) gives 0.
  const auto element = [&](int slot) { return x.integer_or(slot, -1) + 1; };
  int status = 0;
  switch (x.integer_or(1, -1)) {
    case 0: status = EMMY_RESET(p); break;
    case 1: status = EMMY(p, k + 1, x.value(3).value_or(0.0), x.value(4).value_or(0.0)); break;
    case 2: PAKZ(p, p.PROGRAM_TITLE.text.view()); break;
    case 3: status = polygon_ellipse(p, k); break;
    case 4: status = install_ellipse(p, k); break;
    case 5: status = EMMY_G(p, k + 1); break;
    case 6: status = EMMY_2(p, k + 1, element(3), x.integer_or(4, 0), x.integer_or(5, 0)); break;
    case 7: status = EMMY_3(p, k + 1, element(3), element(4), x.integer_or(5, 0), x.integer_or(6, 0)); break;
    case 8: show_formatted(p, "(A)", {std::string_view(" --- function removed, use command  util,1  instead")}, 0); break;
    case 9: show_formatted(p, "(A)", {std::string_view(" --- function removed, use command  util,2  instead")}, 0); break;
    default: status = TEXT_INVALID_INDEX; break;
  }
  // Only a positive status is printed; 0 and negative values pass silently, and sub-functions 2, 8
  // and 9 leave it at 0.
  if (status > 0) ERRMESS(p, status);
}

}  // namespace tarvo
