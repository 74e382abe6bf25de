// Framed diagrams and their axes: clearing, axis numbers and texts, zero lines, frame and ticks,
// sub-diagram cells, and the stored box and text sizes.
#include "plotlib/diagram_frames.h"

#include <algorithm>
#include <cmath>

#include "platform/fio/internal_file.h"
#include "plotlib/axis_numbers.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_device.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plotlib/colour_patterns.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Attribute lists for SETGRATTX; the PostScript list differs only in its last entry.
constexpr int FRAME_ATTR[] = {6, 0, 1, 1, 1, 1, 1};
constexpr int FRAME_ATTR_PS[] = {6, 0, 1, 1, 1, 1, 5};

std::size_t at(int i) { return static_cast<std::size_t>(i); }
bool in_table(int n) { return n >= 0 && n < DIAGRAM_COUNT; }
bool a_box(int b) { return b >= 1 && b <= BOX_COUNT; }

void comment(Program& p, std::string_view text) {
  HpboxState& h = p.HPBOX_STATE;
  // Only on PostScript output (device status 4): the text is stored in the comment line and
  // written without its trailing blanks.
  if (h.DEVICE_STATUS != 4) return;
  h.COMMENT_LINE = text;
  EPS_COMMENT(p, h.COMMENT_LINE.trimmed());
}

std::string numbered_comment(std::string_view head, int n, std::string_view tail) {
  return std::string(head) + fio::format_record("(I2)", {n}) + std::string(tail);
}

// Page rectangle of cell i (1-based) of a box with a grid of c columns and r rows.
void set_cell(Program& p, int m, int box, int c, int r, int i) {
  const HpboxState& h = p.HPBOX_STATE;
  if (!a_box(box) || c < 1 || r < 1) return;
  // A box 10 wide with c = 2 gives cells 5.1 wide, each drawn 4.9 wide, so neighbours keep a 0.2
  // gap and the outer edges meet the box's.
  const float cw = (h.BOX_XLEN[at(box)] + 0.2f) / static_cast<float>(c);
  const float ch = (h.BOX_YLEN[at(box)] + 0.2f) / static_cast<float>(r);
  const int column = (i - 1) % c;
  // Cells are numbered row by row from the top: with c = 2 and r = 2, cell 1 lies in row 1
  // (upper), cell 3 in row 0 at BOX_Y0.
  const int row = r - 1 - (i - 1) / c;
  PLDIAG_SET_FRAME(p, m, h.BOX_X0[at(box)] + static_cast<float>(column) * cw, cw - 0.2f,
                   h.BOX_Y0[at(box)] + static_cast<float>(row) * ch, ch - 0.2f);
}

// The characters of a number field drawn: the field width, at most 16, at most one per 14 units.
int number_chars(int length_units, int code) { return std::min({length_units / 14, 16, std::abs(code) / 10}); }

// Characters of an axis text that fit `units` device units at `pscw` cm per character.
int fitting(int units, float pscw) {
  // A width of 0, as set when the labels are off, fits no characters; 400 units at 25 per
  // character fit 16.
  if (pscw == 0.0f) return 0;
  return static_cast<int>(std::trunc(static_cast<float>(units) / pscw));
}

std::string with_nul(std::string_view text, int n) {
  // The text is cut or blank-padded to exactly n characters and ended by a NUL; n of 0 or less
  // gives the NUL alone.
  std::string s(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(n, 0)))));
  s.resize(static_cast<std::size_t>(std::max(n, 0)), ' ');
  s += '\0';
  return s;
}

// One pass of ticks along a range lo..hi (rounded), across a..b; `along_y` for the ticks at y values.
void tick_pass(Program& p, int n, bool along_y, float& last_lo, float& last_a) {
  HpboxState& h = p.HPBOX_STATE;
  const float f = p.PLOT_DEVICE.UNITS_PER_CM_X;
  float lo = along_y ? h.YMIN : h.XMIN;
  float hi = along_y ? h.YMAX : h.XMAX;
  const float a = along_y ? h.XMIN : h.YMIN;
  const float b = along_y ? h.XMAX : h.YMAX;
  // The range is rounded on local copies only, so the shared range keeps its values; last_lo and
  // last_a hand RAHMEN the point for its closing pen-up.
  MAMIRA(lo, hi, 0.0f);
  if (lo > hi) std::swap(lo, hi);
  last_lo = lo;
  last_a = a;
  // No ticks on an empty range, nor where the span along or across is no number (ends near the
  // largest float): the decades of the span below could not be counted, nor a tick's length.
  float m = hi - lo;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || !std::isfinite(m) || !std::isfinite(b - a)) return;
  // The span is scaled by powers of ten into (1, 10]: 250 becomes 2.5, 0.8 becomes 8, and M is
  // then 2 or 8.
  for (;;) {
    while (m > 10.0f) m *= 0.1f;
    if (m > 1.0f) break;
    m *= 10.0f;
  }
  const int M = static_cast<int>(m + 0.1f);
  const int L = along_y ? h.LAYOUT_PIX[4] : h.LAYOUT_PIX[3];
  // A longer axis and fewer units give a finer subdivision: L = 1440 and M = 2 give 4 − 0 + 3,
  // clamped to 4, so S = 10 ticks per unit and 20 steps.
  const int i = std::clamp(L / 360 - (M + 1) / 4 + 3, 1, 4);
  const int S = std::array<int, 4>{1, 2, 5, 10}[at(i - 1)];
  float step = (hi - lo) / static_cast<float>(S * M);
  const float size = along_y ? h.LAYOUT_CM[3] : h.LAYOUT_CM[4];
  // minor is 3 device units in world units of the across axis, which spans size cm at f units per
  // cm; every S-th tick is major, twice as long or, with a zero-line digit of 2 or more, the full
  // width as a grid line.
  float minor = (b - a) * 3.0f / (f * size);
  const int digit = h.ZERO_LINE_DIGITS[at(n)][along_y ? 0 : 1];
  float major = digit >= 2 ? b - a : 2.0f * minor;
  // p: (along, across); a tick goes across, the step along.
  float along = lo;
  float across = a;
  const auto point = [&](float al, float ac) {
    return along_y ? std::pair<float, float>{ac, al} : std::pair<float, float>{al, ac};
  };
  const auto plot = [&](float al, float ac, int pen) {
    const auto [x, y] = point(al, ac);
    PLOTX(p, x, y, pen);
  };
  // The first run ticks inward from edge a; the second, with step and lengths negated, walks back
  // from hi along edge b and ticks inward from there. Pen 3 moves, pen 2 draws.
  for (int run = 0; run < 2; ++run) {
    plot(along, across + minor, 3);
    plot(along, across, 2);
    for (int j = 1; j <= S * M; ++j) {
      along += step;
      plot(along, across, 3);
      plot(along, across + (j % S == 0 ? major : minor), 2);
    }
    step = -step;
    minor = -minor;
    major = -major;
    across = b;
  }
}

}  // namespace

namespace {

// Fills the frame of diagram n white, with the margins of its axis numbers and texts or without.
void clear_frame(Program& p, int n, bool margins) {
  if (!in_table(n)) return;
  const HpboxState& h = p.HPBOX_STATE;
  const PlotDeviceState& d = p.PLOT_DEVICE;
  // The margins are added only where the diagram has axis words: below by the drop of the x
  // numbers, left by the text height plus the y number gap.
  const float below = margins && d.AXIS_WORD_X[at(n)] != 0 ? h.X_NUMBER_DROP : 0.0f;
  const float left = margins && d.AXIS_WORD_Y[at(n)] != 0 ? h.PSCH + h.Y_NUMBER_GAP : 0.0f;
  SETGRATTX(p, FRAME_ATTR);
  // The outline is plotted after diagram 0 is selected, so the frame's page values are taken in
  // its coordinates; the closed path is then filled.
  PLDIAG(p, 0);
  PLOTS_DUMMY(p, 0);
  const float x0 = d.FRAME_X0[at(n)], w = d.FRAME_XLEN[at(n)], y0 = d.FRAME_Y0[at(n)], ht = d.FRAME_YLEN[at(n)];
  PLOTX(p, x0 - left, y0 - below, 3);
  PLOTX(p, x0 - left, y0 + ht, 2);
  PLOTX(p, x0 + w, y0 + ht, 2);
  PLOTX(p, x0 + w, y0 - below, 2);
  PLOTX(p, x0 - left, y0 - below, 2);
  FILLAREAX(p, 2);
}

}  // namespace

void LOESCHEN(Program& p, int n) { clear_frame(p, n, true); }

void BESCHRIFTUNG(Program& p, int n, std::string_view xtext, std::string_view ytext) {
  HpboxState& h = p.HPBOX_STATE;
  const PlotDeviceState& d = p.PLOT_DEVICE;
  // Nothing is written unless both axes have a positive word count and n is also a box number,
  // whose box gives the positions.
  if (!in_table(n) || d.AXIS_WORD_X[at(n)] <= 0 || d.AXIS_WORD_Y[at(n)] <= 0 || !a_box(n)) return;
  PLDIAG(p, 0);
  const bool ps = h.DEVICE_STATUS == 4;
  const float x0 = h.BOX_X0[at(n)], xlen = h.BOX_XLEN[at(n)], y0 = h.BOX_Y0[at(n)], ylen = h.BOX_YLEN[at(n)];
  const float ht = h.PSCH;
  if (!h.NO_X_LABELS) {
    comment(p, "% ----- Beschriftung der x-Achse ------------------------------");
    // A code passed by the caller serves both ends; only a code of 0 lets RFORM choose one code
    // per end.
    h.X_FORMAT_MAX = h.X_FORMAT;
    if (h.X_FORMAT == 0) RFORM(h.XMIN, h.XMAX, h.X_FORMAT, h.X_FORMAT_MAX, h.X_EXTRA_DIGITS);
    const int c1 = number_chars(h.LAYOUT_PIX[3], h.X_FORMAT);
    const int c2 = number_chars(h.LAYOUT_PIX[3], h.X_FORMAT_MAX);
    const int words = d.AXIS_WORD_X[at(n)];
    // The axis text gets what is left after both numbers and two spare characters: 40 fitting
    // characters with numbers of 8 and 4 leave 26, at most the word count.
    const int t = std::min(words, fitting(h.LAYOUT_PIX[3], h.PSCW) - c1 - c2 - 2);
    const std::string text1 = RKONV(h.XMIN, h.X_FORMAT);
    const std::string text2 = RKONV(h.XMAX, h.X_FORMAT_MAX);
    const float y = y0 - h.X_NUMBER_DROP;
    SYMBLX(p, x0, y, ht, text1, 0.0f, c1);
    // On PostScript the text goes whole, NUL-ended, at the axis centre with count 0; on the screen
    // it is centred by its width of t characters.
    if (ps)
      SYMBLX(p, x0 + 0.5f * xlen, y, ht, with_nul(xtext, words), 0.0f, 0);
    else
      SYMBLX(p, x0 + (xlen - static_cast<float>(t) * h.PSCW) / 2.0f, y, ht, xtext, 0.0f, std::min<int>(t, static_cast<int>(xtext.size())));
    SYMBLX(p, x0 + xlen, y, ht, text2, 0.0f, -c2);
  }
  if (!h.NO_Y_LABELS) {
    comment(p, "% ----- Beschriftung der y-Achse ------------------------------");
    h.Y_FORMAT_MAX = h.Y_FORMAT;
    if (h.Y_FORMAT == 0) RFORM(h.YMIN, h.YMAX, h.Y_FORMAT, h.Y_FORMAT_MAX, h.Y_EXTRA_DIGITS);
    const int c1 = number_chars(h.LAYOUT_PIX[4], h.Y_FORMAT);
    const int c2 = number_chars(h.LAYOUT_PIX[4], h.Y_FORMAT_MAX);
    const int words = d.AXIS_WORD_Y[at(n)];
    // A nonzero LAYOUT_PIX[7] gives the y text its own length, not shared with the numbers.
    const int t = h.LAYOUT_PIX[7] == 0 ? std::min(words, fitting(h.LAYOUT_PIX[4], h.PSCW) - c1 - c2 - 2)
                                       : std::min(words, fitting(h.LAYOUT_PIX[7], h.PSCW));
    const std::string text1 = RKONV(h.YMIN, h.Y_FORMAT);
    const std::string text2 = RKONV(h.YMAX, h.Y_FORMAT_MAX);
    const float x = x0 - h.Y_NUMBER_GAP;
    SYMBLX(p, x, y0, ht, text1, 90.0f, c1);
    if (ps) {
      SYMBLX(p, x, y0 + 0.5f * ylen, ht, with_nul(ytext, words), 90.0f, 0);
      SYMBLX(p, x, y0 + ylen, ht, text2, 90.0f, -c2);
    } else {
      SYMBLX(p, x, y0 + (ylen - static_cast<float>(t) * h.PSCW) / 2.0f, ht, ytext, 90.0f, std::min<int>(t, static_cast<int>(ytext.size())));
      SYMBLX(p, x, y0 + ylen - static_cast<float>(c2) * h.PSCW, ht, text2, 90.0f, c2);
    }
  }
}

void RAHMEN(Program& p, int n, int mode, int xflag, int yflag) {
  HpboxState& h = p.HPBOX_STATE;
  const PlotDeviceState& d = p.PLOT_DEVICE;
  if (n < 1 || n >= DIAGRAM_COUNT) return;
  PLDIAG(p, n);
  SETGRATTX(p, h.DEVICE_STATUS == 4 ? FRAME_ATTR_PS : FRAME_ATTR);
  // The window read back, widened for an empty axis, replaces the shared range, so zero lines,
  // frame and ticks use the diagram's own limits.
  PLDIAG_GET_WINDOW(p, n, h.XMIN, h.XMAX, h.YMIN, h.YMAX);
  auto& digits = h.ZERO_LINE_DIGITS[at(n)];
  if (mode == 1) {
    // Mode 1 takes the tens digits: yflag 21 sets 2 for the line at x = 0, xflag 10 sets 1 for the
    // line at y = 0; other modes keep the stored digits.
    digits[0] = (yflag / 10) % 10;
    digits[1] = (xflag / 10) % 10;
  }
  if (digits[0] > 0) {
    PLOTX(p, 0.0f, h.YMIN, 3);
    PLOTX(p, 0.0f, h.YMAX, 2);
  }
  if (digits[1] > 0) {
    PLOTX(p, h.XMIN, 0.0f, 3);
    PLOTX(p, h.XMAX, 0.0f, 2);
  }
  if (d.AXIS_WORD_X[at(n)] > 0 && d.AXIS_WORD_Y[at(n)] > 0) {
    comment(p, "% ----- Malung der Achsen -------------------------------------");
    float lo = 0.0f, a = 0.0f;
    bool ticked = false;
    // Each pass draws two opposite edges of the frame, then its ticks unless the label flag it
    // tests is set.
    for (const bool along_y : {true, false}) {
      if (along_y) {
        PLOTX(p, h.XMIN, h.YMIN, 3);
        PLOTX(p, h.XMAX, h.YMIN, 2);
        PLOTX(p, h.XMIN, h.YMAX, 3);
        PLOTX(p, h.XMAX, h.YMAX, 2);
      } else {
        PLOTX(p, h.XMIN, h.YMIN, 3);
        PLOTX(p, h.XMIN, h.YMAX, 2);
        PLOTX(p, h.XMAX, h.YMIN, 3);
        PLOTX(p, h.XMAX, h.YMAX, 2);
      }
      if (along_y ? h.NO_X_LABELS : h.NO_Y_LABELS) continue;
      tick_pass(p, n, along_y, lo, a);
      ticked = true;
    }
    // A pen-up move ends the last tick (on the screen it draws the polyline still collected).
    if (ticked) PLOTX(p, lo, a, 3);
  }
  FILLAREAX(p, 1);
}

void HPBOX_DIAGRAM(Program& p, int n, float xmin, float xmax, int xformat, std::string_view xtext, int nxtext,
                   int xflag, float ymin, float ymax, int yformat, std::string_view ytext, int nytext, int yflag) {
  HpboxState& h = p.HPBOX_STATE;
  PlotDeviceState& d = p.PLOT_DEVICE;
  h.XMIN = xmin;
  h.XMAX = xmax;
  h.YMIN = ymin;
  h.YMAX = ymax;
  // The sign of n only decides below whether the rounded range is written back to the window; box
  // and diagram come from |n|.
  const int box = std::abs(n);
  h.CURRENT_BOX = box;
  const int m = DIAINFEN(p, box);
  h.CURRENT_DIAG = m;
  if (!in_table(m)) return;
  // A negative flag sets both word counts to 0, which leaves out the numbers and texts, clears
  // without margins, and in RAHMEN leaves out frame and ticks.
  const bool off = xflag < 0 || yflag < 0;
  d.AXIS_WORD_X[at(m)] = off ? 0 : nxtext;
  d.AXIS_WORD_Y[at(m)] = off ? 0 : nytext;
  PLDIAG_SET_WINDOW(p, m, xmin, xmax, ymin, ymax);
  if (h.DEVICE_STATUS != 1 && h.DEVICE_STATUS != 4) return;
  comment(p, numbered_comment("% ----- Start Diagramm", m, " ----------------------------------"));
  h.X_FORMAT = xformat;
  h.Y_FORMAT = yformat;
  // Units digit 0 keeps the range as passed and gives RFORM two extra digits; any other digit
  // rounds it with MAMIRA and uses none.
  if (xflag % 10 == 0) {
    h.X_EXTRA_DIGITS = 2;
  } else {
    MAMIRA(h.XMIN, h.XMAX, 0.0f);
    h.X_EXTRA_DIGITS = 0;
  }
  if (yflag % 10 == 0) {
    h.Y_EXTRA_DIGITS = 2;
  } else {
    MAMIRA(h.YMIN, h.YMAX, 0.0f);
    h.Y_EXTRA_DIGITS = 0;
  }
  if (n > 0) {
    PLDIAG_SET_WINDOW(p, m, h.XMIN, h.XMAX, h.YMIN, h.YMAX);
    // Picture kinds below 100 place the frame on the box; reading the window back then gives the
    // shared range its final limits.
    if (h.PICTURE_KIND < 100 && a_box(box))
      PLDIAG_SET_FRAME(p, m, h.BOX_X0[at(box)], h.BOX_XLEN[at(box)], h.BOX_Y0[at(box)], h.BOX_YLEN[at(box)]);
    PLDIAG_GET_WINDOW(p, m, h.XMIN, h.XMAX, h.YMIN, h.YMAX);
  }
  LOESCHEN(p, m);
  BESCHRIFTUNG(p, m, xtext, ytext);
  const auto& grid = h.SUB_GRID[at(m)];
  // A cell count of 1 draws one frame over the whole diagram; a larger count frames each cell in
  // turn and leaves the last cell's rectangle in force; 0 or less draws no frame.
  if (grid[0] == 1) {
    RAHMEN(p, m, 1, xflag, yflag);
  } else {
    for (int i = 1; i <= grid[0]; ++i) {
      set_cell(p, m, box, grid[1], grid[2], i);
      RAHMEN(p, m, 1, xflag, yflag);
    }
  }
  // The diagram is selected last, since the labelling ran with diagram 0 selected.
  PLDIAG(p, m);
}

void HPBOX_SUBDIAGRAM(Program& p, int n, int k) {
  HpboxState& h = p.HPBOX_STATE;
  const int m = DIAINFEN(p, n);
  h.CURRENT_DIAG = m;
  // Diagram m's grid is applied to box m at cell k; without a grid of more than one cell the frame
  // stays as it was.
  if (m > 0 && in_table(m) && h.SUB_GRID[at(m)][0] > 1)
    set_cell(p, m, m, h.SUB_GRID[at(m)][1], h.SUB_GRID[at(m)][2], k);
  comment(p, numbered_comment("% ----- Fortsetzung Diagramm", n, " ---------------------------"));
  PLDIAG(p, m);
}

void HPBOX_GRID(Program& p, int n, const std::array<int, 4>& iw) {
  if (!in_table(n)) return;
  p.HPBOX_STATE.SUB_GRID[at(n)] = iw;
}

void HPBOX_SET_FRAME(Program& p, int n, float psx, float psw, float psy, float psh, float pscw, float psch,
                     float /*psrx*/, float psry) {
  HpboxState& h = p.HPBOX_STATE;
  const int b = std::abs(n);
  // The box is kept on the screen too, so that a report page with a screen code draws the frames
  // of its cells there; the text sizes are stored for PostScript only (the screen keeps its own).
  if ((h.DEVICE_STATUS != 4 && h.DEVICE_STATUS != 1) || !a_box(b)) return;
  h.BOX_X0[at(b)] = psx;
  h.BOX_XLEN[at(b)] = psw;
  h.BOX_Y0[at(b)] = psy;
  h.BOX_YLEN[at(b)] = psh;
  // LAYOUT_CM 1..4 follow the last box set; tick_pass takes its cm sizes from them.
  h.LAYOUT_CM[1] = psx;
  h.LAYOUT_CM[2] = psy;
  h.LAYOUT_CM[3] = psw;
  h.LAYOUT_CM[4] = psh;
  if (h.DEVICE_STATUS != 4) return;
  h.PSCW = pscw;
  h.PSCH = psch;
  // A text width or height of 0 turns the x or y labels off; psry 1.0 and psch 0.3 give a drop of
  // 0.33 below the x axis and a gap of 0.7 left of the y axis.
  h.NO_X_LABELS = pscw == 0.0f;
  h.NO_Y_LABELS = psch == 0.0f;
  h.X_NUMBER_DROP = 1.1f * psch;
  h.Y_NUMBER_GAP = psry - psch;
}

void HPBOX_GET_FRAME(Program& p, int n, float& psx, float& psw, float& psy, float& psh, float& pscw, float& psch,
                     float& /*psrx*/, float& psry) {
  HpboxState& h = p.HPBOX_STATE;
  const int b = std::abs(n);
  if (!a_box(b)) return;
  psx = h.BOX_X0[at(b)];
  psw = h.BOX_XLEN[at(b)];
  psy = h.BOX_Y0[at(b)];
  psh = h.BOX_YLEN[at(b)];
  pscw = h.PSCW;
  psch = h.PSCH;
  // psry is rebuilt as gap plus height, the value HPBOX_SET_FRAME was given; the drop is
  // recomputed from the height as well.
  psry = h.Y_NUMBER_GAP + h.PSCH;
  h.X_NUMBER_DROP = 1.1f * h.PSCH;
}

void HPBOX_CLEAR(Program& p, int n) {
  LOESCHEN(p, n);
  // Mode 2 redraws with the zero-line digits stored earlier.
  RAHMEN(p, n, 2);
}

void HPBOX_CLEAR_INSIDE(Program& p, int n) {
  clear_frame(p, n, false);
  RAHMEN(p, n, 2);
}

}  // namespace tarvo
