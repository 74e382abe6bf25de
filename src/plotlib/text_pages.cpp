// Text pages, the sheet grid and the paged document.
#include "plotlib/text_pages.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "platform/fio/internal_file.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/eps_file.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_device.h"
#include "program/program.h"

namespace tarvo {

namespace {

// All P_TEXT calls do nothing while PS_ON is false.
bool ps_on(const Program& p) { return p.PLOT_DEVICE.PS_ON; }
bool a_line(int i) { return i >= 0 && i < GRID_LINES; }
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Where a text of alignment n is placed between the edges left and right.
float placement(int n, float left, float right) { return n < 0 ? right : n == 0 ? (left + right) / 2.0f : left; }

// s is the side, 0 for even and 1 for odd; it picks the title, label and body positions.
void header(Program& p, int s) {
  TextPagesState& t = p.TEXT_PAGES;
  const SheetGrid& g = p.SHEET_GRID;
  P_TEXT_FONT(p, t.PS_HEAD_FAMILY, t.PS_HEAD_STYLE, t.PS_HEAD_SIZE, t.PS_HEAD_SPACING);
  PLOTX(p, t.PS_TITLE_X[at(s)], t.PS_HEAD_Y, 3);
  P_TEXT(p, t.PS_TITLE.view(), t.PS_TITLE_N[at(s)]);
  const int end = t.PS_NUMBER_END;
  // PS_NUMBER_END is the 1-based end of a 3-column page number. For example, end 7 and page 12
  // write " 12" over columns 5..7 of "Page 12".
  if (end >= 3 && end <= 16) {
    const std::string number = fio::format_record("(I3)", {t.PS_PAGE});
    std::string label(t.PS_LABEL.view());
    label.replace(static_cast<std::size_t>(end - 3), 3, number);
    t.PS_LABEL = label;
  }
  PLOTX(p, t.PS_LABEL_X[at(s)], t.PS_HEAD_Y, 3);
  P_TEXT(p, t.PS_LABEL.view(), t.PS_LABEL_N[at(s)]);
  // After the head, the pen goes to this side's body edge at the first body line, in the body
  // font.
  PLOTX(p, g.GRID_X[at(s)], t.PS_TEXT_Y, 3);
  P_TEXT_FONT(p, t.PS_BODY_FAMILY, t.PS_BODY_STYLE, t.PS_BODY_SIZE, t.PS_BODY_SPACING);
  t.PS_LINE = 0;
}

void new_page(Program& p) {
  TextPagesState& t = p.TEXT_PAGES;
  // Closes the page and resets P_TEXT_LINES before the new header; page 2 gives side 0 and page 3
  // side 1.
  P_TEXT_SKIP(p, 0);
  ++t.PS_PAGE;
  t.PS_SIDE = t.PS_PAGE % 2;
  header(p, t.PS_SIDE);
}

// Placement of the label or title on even (index 0) and odd (1) pages.
void place(const SheetGrid& g, int neven, int nodd, std::array<float, 2>& x, std::array<int, 2>& n) {
  x[0] = placement(neven, g.GRID_X[0], g.GRID_X[2]);
  x[1] = placement(nodd, g.GRID_X[1], g.GRID_X[3]);
  n[0] = neven;
  n[1] = nodd;
}

}  // namespace

int P_TEXT(Program& p, std::string_view text, int n) {
  if (!ps_on(p)) return 0;
  EPS_TEXT_LINE(p, text, n);
  return ++p.TEXT_PAGES.P_TEXT_LINES;
}

int P_TEXT_AT(Program& p, float x, float y, int family, int style, float size, std::string_view text, int n) {
  if (ps_on(p)) EPS_TEXT_AT(p, x, y, family, style, size, text, n);
  return 0;
}

int P_TEXT_FONT(Program& p, int family, int style, float size, float spacing) {
  if (ps_on(p)) EPS_TEXT_FONT(p, family, style, size, spacing);
  return 0;
}

int P_TEXT_TAB(Program& p, float dx) {
  if (ps_on(p)) EPS_TEXT_TAB(p, dx);
  return 0;
}

int P_TEXT_SKIP(Program& p, int n) {
  if (!ps_on(p)) return 0;
  EPS_TEXT_PAGE(p, n);
  int& lines = p.TEXT_PAGES.P_TEXT_LINES;
  // n ≥ 1 adds n (5 + 2 gives 7), and n ≤ 0 resets the count to 0.
  lines = n >= 1 ? lines + n : 0;
  return lines;
}

float G_BLATT(Program& p, std::string_view format, float xleft, float xright, float ybottom, float ytop, int ncol,
              int nrow) {
  SheetGrid& g = p.SHEET_GRID;
  // A division into fewer than 1 or more than 32 columns or rows changes nothing.
  if (ncol < 1 || ncol > 32 || nrow < 1 || nrow > 32) return 0.0f;
  // Only the first four characters name the paper; EPS_SET_PAPER sets the sheet size.
  std::string word(format.substr(0, std::min<std::size_t>(format.size(), 4)));
  EPS_SET_PAPER(word, g.SHEET_WIDTH, g.SHEET_HEIGHT);
  g.GRID_DX = (g.SHEET_WIDTH - xleft - xright) / static_cast<float>(ncol);
  g.GRID_X[0] = xleft;
  for (int i = 1; i <= ncol; ++i) g.GRID_X[at(i)] = g.GRID_X[at(i - 1)] + g.GRID_DX;
  g.GRID_DY = (g.SHEET_HEIGHT - ybottom - ytop) / static_cast<float>(nrow);
  g.GRID_Y[0] = ybottom;
  for (int j = 1; j <= nrow; ++j) g.GRID_Y[at(j)] = g.GRID_Y[at(j - 1)] + g.GRID_DY;
  return 0.0f;
}

float G_BLATT_X(Program& p, int i) { return a_line(i) ? p.SHEET_GRID.GRID_X[at(i)] : 0.0f; }
float G_BLATT_Y(Program& p, int j) { return a_line(j) ? p.SHEET_GRID.GRID_Y[at(j)] : 0.0f; }

float G_BLATT_SET_X(Program& p, int i, float x) {
  if (a_line(i)) p.SHEET_GRID.GRID_X[at(i)] = x;
  return 0.0f;
}

float G_BLATT_SET_Y(Program& p, int j, float y) {
  if (a_line(j)) p.SHEET_GRID.GRID_Y[at(j)] = y;
  return 0.0f;
}

float G_BLATT_CELL(Program& p, int i, int ni, int j, int nj, float mx, float my, float& x, float& w, float& y,
                   float& h) {
  const SheetGrid& g = p.SHEET_GRID;
  if (!a_line(i) || !a_line(i + ni) || !a_line(j) || !a_line(j + nj)) return 0.0f;
  x = g.GRID_X[at(i)] + mx;
  w = g.GRID_X[at(i + ni)] - x;
  y = g.GRID_Y[at(j)] + my;
  h = g.GRID_Y[at(j + nj)] - y;
  return 0.0f;
}

void PS_SEITE_LAYOUT(Program& p, std::string_view format, float xleft, float xright, float offset, float ybottom,
                     float ytop, float headgap, float footgap) {
  SheetGrid& g = p.SHEET_GRID;
  G_BLATT(p, format, xleft, xright, ybottom, ytop, 3, 3);
  // GRID_X[1] takes GRID_X[0] before that line moves: xleft 2 and offset 1 give odd left 2 and
  // even left 3.
  g.GRID_X[1] = g.GRID_X[0];
  g.GRID_X[0] = g.GRID_X[1] + offset;
  g.GRID_X[2] = g.GRID_X[3] + offset;
  g.GRID_Y[2] = g.GRID_Y[3] - headgap;
  g.GRID_Y[1] = g.GRID_Y[0] + footgap;
  p.TEXT_PAGES.PS_LINE = 0;
  p.TEXT_PAGES.PS_PAGE = 1;
}

void PS_SEITE_COLUMNS(Program& p, std::string_view label, int k, int neven, int nodd) {
  TextPagesState& t = p.TEXT_PAGES;
  const SheetGrid& g = p.SHEET_GRID;
  t.PS_LABEL = label;
  const std::string_view used = used_part(label);
  const int m = static_cast<int>(used.size());
  int page = 0;
  // The page is read from the last k characters of the label's used part; k ≤ 0, a failed read or
  // 0 gives page 1.
  if (k > 0 && m - k >= 0) {
    std::int32_t value = 0;
    if (fio::read_internal(used.substr(static_cast<std::size_t>(m - k)), "(I" + std::to_string(k) + ")", {&value}) == 0)
      page = value;
  }
  t.PS_PAGE = page == 0 ? 1 : page;
  t.PS_NUMBER_WIDTH = 3;
  if (neven < 0) {
    t.PS_NUMBER_END = -neven;
  } else if (neven == 0) {
    const std::size_t nul = label.find('\0');
    t.PS_NUMBER_END = static_cast<int>(nul == std::string_view::npos ? label.size() : nul);
  } else {
    t.PS_NUMBER_END = neven;
  }
  place(g, neven, nodd, t.PS_LABEL_X, t.PS_LABEL_N);
}

void PS_SEITE_TABS(Program& p, std::string_view title, int neven, int nodd) {
  TextPagesState& t = p.TEXT_PAGES;
  t.PS_TITLE = title;
  place(p.SHEET_GRID, neven, nodd, t.PS_TITLE_X, t.PS_TITLE_N);
}

void PS_SEITE_ROW(Program& p, int family, int style, float size, float spacing) {
  TextPagesState& t = p.TEXT_PAGES;
  t.PS_HEAD_FAMILY = family;
  t.PS_HEAD_STYLE = style;
  t.PS_HEAD_SIZE = size;
  t.PS_HEAD_SPACING = spacing;
  // For example, top 28, size 0.4 and spacing 1.2 give 27.52; this reads the grid, so
  // PS_SEITE_LAYOUT must run first.
  t.PS_HEAD_Y = p.SHEET_GRID.GRID_Y[3] - t.PS_HEAD_SPACING * t.PS_HEAD_SIZE;
}

void PS_SEITE_RULE(Program& p, int family, int style, float size, float spacing, int& lines) {
  TextPagesState& t = p.TEXT_PAGES;
  const SheetGrid& g = p.SHEET_GRID;
  if (family == 0) {
    t.PS_BODY_STYLE = style;
  } else {
    t.PS_BODY_FAMILY = family;
    t.PS_BODY_STYLE = style;
    t.PS_BODY_SIZE = size;
    t.PS_BODY_SPACING = spacing;
    const float step = t.PS_BODY_SPACING * t.PS_BODY_SIZE;
    t.PS_TEXT_Y = g.GRID_Y[2] - step;
    // For example, 26 − 3 = 23 over a step of 0.5 gives 46 lines.
    t.PS_LINES_PER_PAGE = round_to_int((g.GRID_Y[2] - g.GRID_Y[1]) / step).value_or(0);
    lines = t.PS_LINES_PER_PAGE;
    PLOTX(p, g.GRID_X[1], t.PS_TEXT_Y, 3);
  }
  P_TEXT_FONT(p, t.PS_BODY_FAMILY, t.PS_BODY_STYLE, t.PS_BODY_SIZE, t.PS_BODY_SPACING);
}

void PS_SEITE_REPEAT(Program& p) { header(p, 1); }

void PS_SEITE(Program& p, int& side, int& page) {
  new_page(p);
  side = p.TEXT_PAGES.PS_SIDE;
  page = p.TEXT_PAGES.PS_PAGE;
}

void PS_SEITE_LINE(Program& p, std::string_view text, int n) {
  TextPagesState& t = p.TEXT_PAGES;
  // The break comes before the text, so a full page is left only when another line follows.
  if (t.PS_LINE >= t.PS_LINES_PER_PAGE) new_page(p);
  P_TEXT(p, text, n);
  ++t.PS_LINE;
}

void PS_SEITE_SKIP(Program& p, int n) {
  P_TEXT_SKIP(p, n);
  // PS_LINE grows by n without a page check; the next PS_SEITE_LINE breaks the page once the count
  // is reached.
  p.TEXT_PAGES.PS_LINE += n;
}

void PS_SEITE_RESET(Program& p) { p.TEXT_PAGES.PS_LINE = p.TEXT_PAGES.PS_LINES_PER_PAGE; }

// For example, 46 − 40 gives 6; after skips the result can be negative.
void PS_SEITE_SET(Program& p, int& left) { left = p.TEXT_PAGES.PS_LINES_PER_PAGE - p.TEXT_PAGES.PS_LINE; }

}  // namespace tarvo
