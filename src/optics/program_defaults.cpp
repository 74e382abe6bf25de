// INITB: the start values of the optics engine and of a few neighbouring areas, set once at
// start-up and at the start of every batch run. Running it twice gives the same state as once.
#include <cmath>

#include "interp/language_selection.h"
#include "interp/output_path.h"
#include "interp/version_banner.h"
#include "model/attribute_sets.h"
#include "optics/fit_and_defaults.h"
#include "program/program.h"

namespace tarvo {

void INITB(Program& p) {
  int page_length = 0, window_option = 0;
  JORIO_INF(p, page_length, window_option);
  ZEILIM_SETPAGE(p, page_length, 1);
  BeamState& b = p.BEAM_STATE;
  b.degree_factor = std::acos(0.0) / 90.0;
  b.start_time = 0.0;
  CalcControl& c = p.CALC_CONTROL;
  c.CALC_DIMENSION = 6;
  c.CALC_ORDER = 4;
  c.ACTIVE_FIT_SET = 1;
  c.DIAGRAM_KIND = 1;
  c.RANDOM_SEED = 1234567;
  // The phase-space windows: one frame each, automatic ranges in windows 1 and 2.
  for (auto& grid : p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid) grid = {1, 1, 1, 0};
  for (int w = 1; w <= 2; ++w) {
    auto& r = p.PHASE_WINDOW.ranges[static_cast<std::size_t>(w)];
    r[2] = r[3] = 0.0f;
  }
  c.LISTED_FIT_ROWS = 6;
  c.RUN_LIMIT = RUN_LIMIT_NONE;
  c.START_ELEMENT = 1;
  c.LOSS_ELEMENT = 0;
  c.BUNCH_NUMBER = 0;
  p.ELEMENT_TABLE.subtype(1) = 1;
  b.dispersion_scale = 0.001;
  for (BumpRecord& r : p.BUMP_TABLE.bumps) r.BMODE = 0;  // every orbit bump undefined
  p.TRANSFER_MATRICES = TransferMatrices{};
  p.EXTERNAL_MATRICES = ExternalMatrices{};  // zero, with unit maps in matrices 1..10
  HigherOrder& h = p.HIGHER_ORDER;
  h.UNIT_FACTORS = {10.0, 0.001, 10.0, 0.001, 10.0, 0.01};
  h.SLOT_ORDER.fill(0);
  b.derivative_step_factors.fill(1.0);
  SET_LANG(p, " ", 1);
  ATTR_INIT(p);
  for (int i = 1; i <= MAX_ELEMENTS; ++i) {
    ElementText& text = p.ELEMENT_TABLE.ELEMENT_TEXT[static_cast<std::size_t>(i)];
    text.label.clear();
    text.xl.clear();
    text.xxl.clear();
    text.xl_length = 1;
    text.xxl_length = 1;
  }
}

}  // namespace tarvo
