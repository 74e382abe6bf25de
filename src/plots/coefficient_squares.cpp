// TIJK_MAL, UIJKL_MAL, VIERECK and the click and hover handling of the coefficient displays
// (PELL_TU_PICK, PELL_TU_LEGEND, CURSOR_IN) over COEFF_DISPLAY.
#include "plots/coefficient_squares.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// T_LAYOUT(column, row): rows r = 1..6 from the top.
constexpr int T_LAYOUT[7][7] = {{0},
                                {0, 1, 0, 0, 0, -1, -2},
                                {0, 2, 3, 0, 0, 0, 0},
                                {0, 4, 5, 6, 0, 0, 0},
                                {0, 7, 8, 9, 10, 0, 0},
                                {0, 11, 12, 13, 14, 15, 0},
                                {0, 16, 17, 18, 19, 20, 21}};
// U_LAYOUT(column, row): rows r = 1..21.
constexpr int U_LAYOUT[22][7] = {{0},
                                 {0, 1, 0, 0, 0, -1, -2},  {0, 2, 0, 0, 0, 0, 0},     {0, 3, 4, 0, 0, 0, 0},
                                 {0, 5, 0, 0, 0, 0, 0},    {0, 6, 7, 0, 0, 0, 0},     {0, 8, 9, 10, 0, 0, 0},
                                 {0, 11, 0, 0, 0, 0, 0},   {0, 12, 13, 0, 0, 0, 0},   {0, 14, 15, 16, 0, 0, 0},
                                 {0, 17, 18, 19, 20, 0, 0}, {0, 21, 0, 0, 0, -1, -2}, {0, 22, 23, 0, 0, 0, 0},
                                 {0, 24, 25, 26, 0, 0, 0}, {0, 27, 28, 29, 30, 0, 0}, {0, 31, 32, 33, 34, 35, 0},
                                 {0, 36, 0, 0, 0, 0, 0},   {0, 37, 38, 0, 0, 0, 0},   {0, 39, 40, 41, 0, 0, 0},
                                 {0, 42, 43, 44, 45, 0, 0}, {0, 46, 47, 48, 49, 50, 0}, {0, 51, 52, 53, 54, 55, 56}};

// The arguments are (column, row), but the table is indexed [row][column]. For example,
// t_layout(2, 3) = T_LAYOUT[3][2] = 5. The result is −1/−2 for the previous/next button cells, and
// 0 for an empty cell or out of range.
int t_layout(int col, int row) { return col >= 1 && col <= 6 && row >= 1 && row <= 6 ? T_LAYOUT[row][col] : 0; }
// The U grid has 21 rows: 10 for an even page (l = 1..4) and 11 for an odd page (l = 5, 6).
int u_layout(int col, int row) { return col >= 1 && col <= 6 && row >= 1 && row <= 21 ? U_LAYOUT[row][col] : 0; }

void attributes(Program& p, int row) { SETGRATTX(p, p.PLOT_SETTINGS.active_attributes[at(row)]); }

// Labels are drawn in attribute row 0 at size 0.4.
void label(Program& p, float x, float y, const std::string& text) {
  attributes(p, 0);
  SYMBLX(p, x, y, 0.4f, text, 0.0f, static_cast<int>(text.size()));
}

// The place of the page buttons and the header box of a display: the top row at y = base.
struct ButtonRow {
  float base;       // lower edge of the header box
  float button_dy;  // the buttons stand this much above it
  float button_h;   // height of a button
  float header_d;   // offset of the header label from the box corner
};

// "previous" at x = 4, the header box at 4.5, "next" at 5.5; a button at the end of the range is
// painted with set 13 and has no arrow.
void page_buttons(Program& p, const ButtonRow& r, bool first, bool last, const std::string& header) {
  const float y = r.base + r.button_dy;
  // A button at the end of the page range gets row 13 and no arrow, which marks it inactive.
  VIERECK(p, 4.0f, y, 0.4f, r.button_h, first ? 13 : 6, 3);
  if (!first) label(p, 4.1f, y - 0.1f, "<");
  VIERECK(p, 4.5f, r.base, 0.9f, 0.9f, 13, 3);
  label(p, 4.5f + r.header_d, r.base + r.header_d, header);
  VIERECK(p, 5.5f, y, 0.4f, r.button_h, last ? 13 : 6, 3);
  if (!last) label(p, 5.7f, y - 0.1f, ">");
}

// Row 13 means the computed coefficient is 0, 1 means it is computed but switched off (active 0),
// and 5 means it is active. For example, computed 0.3 with active 0 gives 1.
int square_state(double computed, double active) { return computed == 0.0 ? 13 : active == 0.0 ? 1 : 5; }

// One square of a coefficient at (x, y) in the colours of its state, labelled at (x + d, y + d)
// unless the coefficient is zero. Returns the state.
template <typename LabelText>
int square(Program& p, float x, float y, double computed, double active, float d, LabelText&& text) {
  const int state = square_state(computed, active);
  VIERECK(p, x, y, 0.9f, 0.9f, state, 2);
  // The label lambda is only called for non-zero coefficients, so no text is formatted for state
  // 13.
  if (state != 13) label(p, x + d, y + d, text());
  return state;
}

// INT(v): truncation toward zero; values far outside the grid give a cell outside it.
int whole(float v) { return std::abs(v) < 1.0e6f ? static_cast<int>(v) : -1000000; }

void set_u_page_words(CoeffDisplay& c) {
  // Even pages cover l = 1..4, with codes 1..20 and row base 12. Odd pages cover l = 5..6, with
  // codes 21..56 and row base 22. For example, u_page 3 shows l = 5, 6 of i = 1.
  const bool odd = c.u_page % 2 == 1;
  c.u_first_j = odd ? 5 : 1;
  c.u_last_j = odd ? 6 : 4;
  c.u_code_offset = odd ? 20 : 0;
  c.u_row_base = odd ? 22 : 12;
}

// Switches coefficient n off or on by the state it was drawn with.
template <typename Active, typename Computed>
void toggle(int state, Active&& active, Computed&& computed) {
  // State 1 copies the computed value back into the active one and state 5 zeroes it. State 13
  // changes nothing.
  if (state == 1) active() = computed();
  if (state == 5) active() = 0.0;
}

// Steps 1 to 3 shared by the click and the hover: the diagram of the input, or 0.
int coefficient_diagram(Program& p, int& ordinate) {
  const int d = p.CLICK_STATE.diagram_number;
  // Only diagrams 3..6 whose window coordinate has |coord[0]| ≥ 7 hold a coefficient display.
  // Callers treat ordinate 7 as the T display and 8 as the U display.
  if (d < 3 || d > 6) return 0;
  const auto& coord = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[at(d)];
  if (std::abs(coord[0]) < 7) return 0;
  ordinate = std::abs(coord[1]);
  return d;
}

void readout_text(Program& p, float y, const std::string& head, double value) {
  const std::string text = head + fio::format_record("(E14.7)", {value});
  SYMBLX(p, 0.0f, y, 0.4f, text, 0.0f, static_cast<int>(text.size()));
}

}  // namespace

// Slot 1 of T and U is the active coefficient that the calculation uses, and slot 2 the computed
// one; the display compares them.
double& t_active(Program& p, int n, int i) { return p.HIGHER_ORDER.T(1, i, n); }
double t_computed(const Program& p, int n, int i) { return p.HIGHER_ORDER.T(2, i, n); }
double& u_active(Program& p, int n, int i) { return p.HIGHER_ORDER.U(1, i, n); }
double u_computed(const Program& p, int n, int i) { return p.HIGHER_ORDER.U(2, i, n); }

// Draws a closed outline with one move and four draws, then fills it with the fill code. Attribute
// `row` is selected first.
void VIERECK(Program& p, float x, float y, float w, float h, int row, int fill) {
  attributes(p, row);
  PLOTX(p, x, y, 3);
  PLOTX(p, x + w, y, 2);
  PLOTX(p, x + w, y + h, 2);
  PLOTX(p, x, y + h, 2);
  PLOTX(p, x, y, 2);
  FILLAREAX(p, fill);
}

void TIJK_MAL(Program& p) {
  CoeffDisplay& c = p.PHASE_WINDOW.coeff;
  const int i = c.t_page;
  int n = 0;
  float y = 5.0f;
  // Row k (1..6) at y = 6 − k holds j = 1..k, so n counts 1..21 in T_LAYOUT's order. For example,
  // k = 3, j = 2 gives n = 5 at x = 1, y = 3, and a click there reads t_layout(2, 7 − 4) = 5.
  for (int k = 1; k <= 6; ++k, y -= 1.0f) {
    float x = 0.0f;
    for (int j = 1; j <= k; ++j, x += 1.0f) {
      ++n;
      // The state is kept in t_kind so that a click knows whether to switch the coefficient on or
      // off.
      c.t_kind[at(n)] = square(p, x, y, t_computed(p, n, i), t_active(p, n, i), 0.2f,
                               [&] { return fio::format_record("(A,3I1)", {std::string_view("T"), i, j, k}); });
    }
  }
  page_buttons(p, {5.0f, 0.25f, 0.4f, 0.2f}, i == 1, i == 5,
               fio::format_record("(A,I1,A)", {std::string_view("T"), i, std::string_view("xx")}));
}

void UIJKL_MAL(Program& p) {
  CoeffDisplay& c = p.PHASE_WINDOW.coeff;
  const int i = c.u_page / 2;
  // The whole 6 × 11 area is painted with row 0 first, so squares left over from the other
  // half-page are covered.
  VIERECK(p, 0.0f, 0.0f, 6.0f, 11.0f, 0, 2);
  float y = 10.0f;
  int n = c.u_code_offset;
  for (int l = c.u_first_j; l <= c.u_last_j; ++l) {
    for (int k = 1; k <= l; ++k, y -= 1.0f) {
      float x = 0.0f;
      for (int j = 1; j <= k; ++j, x += 1.0f) {
        ++n;
        c.u_kind[at(n)] = square(p, x, y, u_computed(p, n, i), u_active(p, n, i), 0.1f,
                                 [&] { return fio::format_record("(A,4I1)", {std::string_view("U"), i, j, k, l}); });
      }
    }
  }
  // U pages run from 2 to 9, and page u_page shows i = u_page / 2.
  page_buttons(p, {10.0f, 0.15f, 0.6f, 0.1f}, c.u_page == 2, c.u_page == 9,
               fio::format_record("(A,I1,A)", {std::string_view("U"), i, std::string_view("xxx")}));
}

bool CURSOR_IN(const Program& p, float x, float y, float w, float h) {
  const float cx = p.CLICK_STATE.x, cy = p.CLICK_STATE.y;
  // The bounds are inclusive on all four sides.
  return x <= cx && cx <= x + w && y <= cy && cy <= y + h;
}

void PELL_TU_PICK(Program& p, int /*ignored*/, int& handled) {
  handled = 0;
  int ordinate = 0;
  const int d = coefficient_diagram(p, ordinate);
  if (d == 0) return;
  PLDIAG(p, d);
  // handled is 1 whenever the click lies in a coefficient diagram, even when it hits no square or
  // button.
  handled = 1;
  CoeffDisplay& c = p.PHASE_WINDOW.coeff;
  // Truncation puts x in [0, 1) into column 1. A click below the grid gives row ≤ 0 and is
  // ignored.
  const int col = whole(p.CLICK_STATE.x + 1.0f), row = whole(p.CLICK_STATE.y + 1.0f);
  if (row <= 0) return;
  CalcControl& cc = p.CALC_CONTROL;
  if (ordinate == 7) {
    const int i = c.t_page;
    // T rows are counted from the top, so the layout row is 7 − row.
    const int code = t_layout(col, 7 - row);
    // The layout cell only locates the button roughly; CURSOR_IN checks its exact box. Paging
    // stops at pages 1 and 5.
    if (code == -2 && c.t_page <= 4 && CURSOR_IN(p, 5.5f, 5.25f, 0.4f, 0.4f)) {
      ++c.t_page;
      TIJK_MAL(p);
    } else if (code == -1 && c.t_page >= 2 && CURSOR_IN(p, 4.0f, 5.25f, 0.4f, 0.4f)) {
      --c.t_page;
      TIJK_MAL(p);
    } else if (code >= 1 && CURSOR_IN(p, static_cast<float>(col - 1), static_cast<float>(row - 1), 0.9f, 0.9f)) {
      toggle(c.t_kind[at(code)], [&]() -> double& { return t_active(p, code, i); }, [&] { return t_computed(p, code, i); });
      TIJK_MAL(p);
      // Changing an active coefficient makes the matrices and the cloud stale.
      cc.MATRICES_STALE = cc.CLOUD_STALE = true;
    }
  } else if (ordinate == 8) {
    const int i = c.u_page / 2;
    const int code = u_layout(col, c.u_row_base - row);
    // The U buttons sit higher (10.15, height 0.6). Paging stays within pages 2..9.
    if (code == -2 && c.u_page <= 8 && CURSOR_IN(p, 5.5f, 10.15f, 0.4f, 0.6f)) {
      ++c.u_page;
      set_u_page_words(c);
      UIJKL_MAL(p);
    } else if (code == -1 && c.u_page >= 3 && CURSOR_IN(p, 4.0f, 10.15f, 0.4f, 0.6f)) {
      --c.u_page;
      set_u_page_words(c);
      UIJKL_MAL(p);
    } else if (code >= 1 && CURSOR_IN(p, static_cast<float>(col - 1), static_cast<float>(row - 1), 0.9f, 0.9f)) {
      toggle(c.u_kind[at(code)], [&]() -> double& { return u_active(p, code, i); }, [&] { return u_computed(p, code, i); });
      UIJKL_MAL(p);
      cc.MATRICES_STALE = cc.CLOUD_STALE = true;
    }
  }
}

void PELL_TU_LEGEND(Program& p, int /*ignored*/) {
  int ordinate = 0;
  const int d = coefficient_diagram(p, ordinate);
  if (d == 0) return;
  PLDIAG(p, d);
  CoeffDisplay& c = p.PHASE_WINDOW.coeff;
  const float cx = p.CLICK_STATE.x, cy = p.CLICK_STATE.y;
  if (ordinate != 7 && ordinate != 8) return;
  if (cy < 0.0f) return;
  const int col = whole(cx + 1.0f);
  if (ordinate == 7) {
    const int r = 6 - whole(cy);
    const int code = t_layout(col, r);
    // The readout is redrawn only when the hovered cell's code changes. The strip under the grid
    // is cleared before a new value is written.
    if (code == c.readout_code) return;
    c.readout_code = code;
    VIERECK(p, 0.0f, -1.0f, 6.0f, 0.4f, 0, 2);
    if (code >= 1 && c.t_kind[at(code)] != 13)
      readout_text(p, -1.0f, fio::format_record("(A,3I1,A)", {std::string_view("T"), c.t_page, col, r, std::string_view("=")}),
                   t_computed(p, code, c.t_page));
    return;
  }
  // This is the same row as u_row_base − whole(cy + 1) in the click handling, since cy ≥ 0 here.
  const int r = c.u_row_base - whole(cy) - 1;
  const int code = u_layout(col, r);
  if (code == c.readout_code) return;
  c.readout_code = code;
  VIERECK(p, 0.0f, -1.5f, 6.0f, 0.8f, 0, 2);
  if (code < 1 || c.u_kind[at(code)] == 13) return;
  float y = 10.0f;
  // The U label needs j, k and l, so the squares are walked again to find the one under the
  // cursor. If none matches, the cleared strip stays empty.
  for (int l = c.u_first_j; l <= c.u_last_j; ++l) {
    for (int k = 1; k <= l; ++k, y -= 1.0f) {
      float x = 0.0f;
      for (int j = 1; j <= k; ++j, x += 1.0f) {
        if (whole(cx) != whole(x) || whole(cy) != whole(y)) continue;
        readout_text(p, -1.5f,
                     fio::format_record("(A,4I1,A)", {std::string_view("U"), c.u_page / 2, j, k, l, std::string_view("=")}),
                     u_computed(p, code, c.u_page / 2));
        return;
      }
    }
  }
}

}  // namespace tarvo
