// Beginning pictures: the device set-up (layout table, text sizes), the page, the status strip
// and the boxes of the standard and special layouts on both devices.
#include "plotlib/picture_layouts.h"

#include <algorithm>

#include "plotlib/diagram_table.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_device.h"
#include "plotlib/colour_patterns.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Converts the 1-based int indices used throughout to the std::size_t that std::array subscripts
// take.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Box numbers outside 1..BOX_COUNT are ignored, so callers may pass a box number or count without
// checking it first.
void set_box(HpboxState& h, int b, float x0, float xlen, float y0, float ylen) {
  if (b < 1 || b > BOX_COUNT) return;
  h.BOX_X0[at(b)] = x0;
  h.BOX_XLEN[at(b)] = xlen;
  h.BOX_Y0[at(b)] = y0;
  h.BOX_YLEN[at(b)] = ylen;
}

// Rewrites the layout table for the device just set up.
void rewrite_layouts(Program& p) {
  HpboxState& h = p.HPBOX_STATE;
  auto& t = h.LAYOUT_TABLE;
  // Fills words 1.. of layout type `type` in list order; words past the list keep their earlier
  // values, so type 1 with four words keeps its old steps in words 5 and 6.
  const auto set = [&](int type, std::initializer_list<int> words) {
    int k = 1;
    for (int w : words) t[at(type)][at(k++)] = w;
  };
  // On PostScript the table gets fixed device-unit boxes that do not depend on the screen area;
  // types 3 and 4 are zeroed, and types 5 and 6 are left as they were.
  if (h.DEVICE_STATUS == 4) {
    set(1, {37, 128, 765, 368});
    set(2, {37, 128, 368, 368, 397});
    set(3, {0, 0, 0, 0});
    set(4, {0, 0, 0, 0});
    return;
  }
  // On first use the screen area defaults to the whole device less the status strip height; later
  // pictures keep whatever area is set.
  if (h.AREA_WIDTH == 0) {
    h.AREA_WIDTH = p.PLOT_DEVICE.DEVICE_WIDTH;
    h.AREA_HEIGHT = p.PLOT_DEVICE.DEVICE_HEIGHT - h.STATUS_HEIGHT;
  }
  const int W = h.AREA_WIDTH, H = h.AREA_HEIGHT, X = h.AREA_X, Y = h.AREA_Y;
  // Columns and rows are floored at 1 so that W / C and H / R cannot divide by zero; type 5, the
  // grid cell, steps by a full W / C and H / R.
  const int C = std::max(h.LAYOUT_COLS, 1), R = std::max(h.LAYOUT_ROWS, 1);
  // Side of the square boxes of type 2 is the smaller of a quarter width less 14 and the height
  // less 49; e.g. W = 1000, H = 500 gives min(236, 451) = 236, with x step 257.
  const int m = std::min(W / 4 - 14, H - 49);
  set(1, {X + 13, Y + 15, W - 40, H - 67});
  set(2, {X + 13, Y + 15, m, m, m + 21});
  set(3, {X + 13, H + Y - 32, W - 40, 32});
  set(4, {X + 13, H + Y - 49, W - 40, 16});
  set(5, {X + 13, Y + 31, W / C - 16, H / R - 49, W / C, H / R});
  set(6, {X + 13, Y + 15, W - 13, H - 15, 0});
}

// Boxes of the standard layouts (kind ≤ 100), stored in the box table only.
void standard_layout(Program& p, int kind) {
  HpboxState& h = p.HPBOX_STATE;
  // Every word, x and y alike, is converted with the x units per cm.
  const float f = p.PLOT_DEVICE.UNITS_PER_CM_X;
  // Kinds 11..99 map to the grid type 5 and kind 10 to type 6; any other kind maps to kind + 2
  // clamped to 1..4, so −1 → 1, 0 → 2, 1 → 3, and 2..9 → 4.
  const int type = kind >= 11 ? 5 : kind == 10 ? 6 : std::clamp(kind + 2, 1, 4);
  for (int i = 1; i <= 7; ++i) h.LAYOUT_PIX[at(i)] = h.LAYOUT_TABLE[at(type)][at(i)];
  for (int i = 1; i <= 6; ++i) h.LAYOUT_CM[at(i)] = static_cast<float>(h.LAYOUT_PIX[at(i)]) / f;
  const float x0 = h.LAYOUT_CM[1], y0 = h.LAYOUT_CM[2], w = h.LAYOUT_CM[3], ht = h.LAYOUT_CM[4];
  const float dx = h.LAYOUT_CM[5], dy = h.LAYOUT_CM[6];
  if (kind >= 11) {
    const int C = std::max(h.LAYOUT_COLS, 1);
    // A grid of more boxes than the box table holds is cut to its 32 boxes.
    const int count = std::min(h.LAYOUT_ROWS * h.LAYOUT_COLS, BOX_COUNT);
    // Box i sits in column (i − 1) mod C and row (i − 1) / C; e.g. with C = 3, box 5 is at x0 +
    // dx, y0 + dy. The return then skips boxes 6 and 7.
    for (int i = 1; i <= count; ++i)
      set_box(h, i, x0 + static_cast<float>((i - 1) % C) * dx, w, y0 + static_cast<float>((i - 1) / C) * dy, ht);
    return;
  }
  // Kinds below 0 give boxes 3 and 4 the same single rectangle. Kinds 1..9 set none of boxes 1..4
  // and only get boxes 6 and 7.
  if (kind < 0) {
    set_box(h, 3, x0, w, y0, ht);
    set_box(h, 4, x0, w, y0, ht);
  } else if (kind == 0) {
    // Kind 0 steps four boxes from the first; e.g. box 3 lies at x0 + 2·dx, y0 + 2·dy.
    for (int i = 1; i <= 4; ++i)
      set_box(h, i, x0 + static_cast<float>(i - 1) * dx, w, y0 + static_cast<float>(i - 1) * dy, ht);
  } else if (kind == 10) {
    set_box(h, 1, x0, w, y0, ht);
  }
  // Boxes 6 and 7 come from layout types 3 and 4 (b − 3). The table order x0, y0, width, height is
  // reordered into set_box's x0, width, y0, height.
  for (int b : {6, 7}) {
    const auto& r = h.LAYOUT_TABLE[at(b - 3)];
    set_box(h, b, static_cast<float>(r[1]) / f, static_cast<float>(r[3]) / f, static_cast<float>(r[2]) / f,
            static_cast<float>(r[4]) / f);
  }
}

// A page rectangle given in device units: (x0, width, y0, height).
void frame_in_units(Program& p, int n, int x0, int w, int y0, int ht) {
  const float f = p.PLOT_DEVICE.UNITS_PER_CM_X;
  PLDIAG_SET_FRAME(p, n, static_cast<float>(x0) / f, static_cast<float>(w) / f, static_cast<float>(y0) / f,
                   static_cast<float>(ht) / f);
}

// Copies diagram n's frame back into box n, keeping the box table in step with the frames set by
// frame_in_units; n outside 1..BOX_COUNT is ignored.
void read_back(Program& p, int n) {
  HpboxState& h = p.HPBOX_STATE;
  if (n < 1 || n > BOX_COUNT) return;
  PLDIAG_GET_FRAME(p, n, h.BOX_X0[at(n)], h.BOX_XLEN[at(n)], h.BOX_Y0[at(n)], h.BOX_YLEN[at(n)]);
}

// Lays out the special screen windows directly as diagram frames in device units, then reads the
// plot frames back into the box table. Diagram 1 is the status strip at y = Hd − STATUS_HEIGHT.
void special_screen_layout(Program& p, int kind) {
  HpboxState& h = p.HPBOX_STATE;
  PlotDeviceState& d = p.PLOT_DEVICE;
  const int Wd = d.DEVICE_WIDTH, Hd = d.DEVICE_HEIGHT;
  frame_in_units(p, 1, 0, Wd, Hd - h.STATUS_HEIGHT, h.STATUS_HEIGHT);
  if (kind == 101) {
    // Kind 101 makes four cells side by side, each a quarter of the width left after one gap. ch
    // is the height left after the status strip, the icon bar and the title.
    const int cw = (Wd - h.GAP) / 4;
    const int ch = Hd - h.STATUS_HEIGHT - h.ICONBAR_HEIGHT - h.TITLE_HEIGHT;
    // Diagram 2 is the icon bar under the status strip, inset by GAP on both sides.
    frame_in_units(p, 2, h.GAP, Wd - 2 * h.GAP, Hd - h.STATUS_HEIGHT - h.ICONBAR_HEIGHT, h.ICONBAR_HEIGHT);
    int side = 0;
    for (int j = 0; j <= 3; ++j) {
      const int i = 3 + j;
      const int x = j * cw + h.LEFT_MARGIN;
      // In a wide cell the square is limited by the height and its slider (diagram i + 8) stands
      // to its right. In a tall cell the slider lies above the square's title.
      if (cw > ch) {
        side = std::min(ch - h.BOTTOM_MARGIN, cw - h.LEFT_MARGIN - h.SLIDER_HEIGHT);
        frame_in_units(p, i + 8, x + side, h.SLIDER_HEIGHT, h.BOTTOM_MARGIN, side);
      } else {
        // For example, Wd = 1000 and Hd = 600 give cw = 997 / 4 = 249 and ch = 542, so side =
        // min(249 − 13, 542 − 15 − 25) = 236.
        side = std::min(cw - h.LEFT_MARGIN, ch - h.BOTTOM_MARGIN - h.SLIDER_HEIGHT);
        frame_in_units(p, i + 8, x, side, side + h.BOTTOM_MARGIN + h.TITLE_HEIGHT, h.SLIDER_HEIGHT);
      }
      // Diagrams 3..6 are the squares at x = j·cw + LEFT_MARGIN; diagrams 7..10 are their title
      // strips just above them.
      frame_in_units(p, i, x, side, h.BOTTOM_MARGIN, side);
      frame_in_units(p, i + 4, x, side, side + h.BOTTOM_MARGIN + 2, h.TITLE_HEIGHT + 2);
    }
    // Only the four plot frames go back into the box table. The status, icon bar, title and slider
    // frames stay in the diagram table alone.
    for (int b = 3; b <= 6; ++b) read_back(p, b);
    // side keeps the last cell's value; every cell has the same cw and ch, so the value is the
    // same for all four.
    h.LAYOUT_PIX[3] = h.LAYOUT_PIX[4] = side;
    // Unlike kinds 102..104 and the standard layouts, kind 101 leaves FRAME_SWITCH off.
    d.FRAME_SWITCH = false;
  } else if (kind == 102) {
    if (h.AREA_WIDTH == 0) {
      h.AREA_WIDTH = Wd;
      h.AREA_HEIGHT = Hd - h.STATUS_HEIGHT;
    }
    // Kind 102 makes one plot (3) with a vertical slider (7) to its right and two horizontal
    // sliders above it: 6 right over the plot, and 5 past the icon bar space.
    const int cw = Wd - h.LEFT_MARGIN - h.GAP - h.SLIDER_WIDTH - h.GAP;
    const int ch = Hd - h.STATUS_HEIGHT - h.BOTTOM_MARGIN - h.GAP - h.ICONBAR_HEIGHT - h.GAP - h.SLIDER_HEIGHT;
    frame_in_units(p, 3, h.LEFT_MARGIN, cw, h.BOTTOM_MARGIN, ch);
    frame_in_units(p, 5, h.LEFT_MARGIN, cw, ch + h.BOTTOM_MARGIN + h.GAP + h.ICONBAR_HEIGHT + h.GAP, h.SLIDER_HEIGHT);
    frame_in_units(p, 6, h.LEFT_MARGIN, cw, ch + h.BOTTOM_MARGIN + h.GAP, h.SLIDER_HEIGHT);
    frame_in_units(p, 7, cw + h.LEFT_MARGIN + h.GAP, h.SLIDER_WIDTH, h.BOTTOM_MARGIN, ch);
    for (int b : {3, 5, 6, 7}) read_back(p, b);
    // The record's width and height are cw − LEFT_MARGIN and ch − BOTTOM_MARGIN; e.g. cw = 900
    // gives 887.
    h.LAYOUT_PIX[3] = cw - h.LEFT_MARGIN;
    h.LAYOUT_PIX[4] = ch - h.BOTTOM_MARGIN;
    d.FRAME_SWITCH = true;
  } else if (kind == 103 || kind == 104) {
    // Kinds 103 and 104 make a single plot filling the area, in diagram 4 for 103 and diagram 3
    // for 104.
    const int cw = Wd - h.LEFT_MARGIN - h.GAP;
    const int ch = Hd - h.STATUS_HEIGHT - h.BOTTOM_MARGIN - h.GAP;
    const int n = kind == 103 ? 4 : 3;
    frame_in_units(p, n, h.LEFT_MARGIN, cw, h.BOTTOM_MARGIN, ch);
    read_back(p, n);
    h.LAYOUT_PIX[3] = cw - h.LEFT_MARGIN;
    h.LAYOUT_PIX[4] = ch - h.BOTTOM_MARGIN;
    d.FRAME_SWITCH = true;
  }
  // The cm size is refreshed from LAYOUT_PIX for every kind. A kind above 104 sets only the status
  // strip before this.
  h.LAYOUT_CM[3] = static_cast<float>(h.LAYOUT_PIX[3]) / d.UNITS_PER_CM_X;
  h.LAYOUT_CM[4] = static_cast<float>(h.LAYOUT_PIX[4]) / d.UNITS_PER_CM_X;
}

// On PostScript the special layouts use fixed cm rectangles, stored in the box table and then
// applied as frames. Diagram 1, the status strip, gets a zero rectangle.
void special_postscript_layout(Program& p, int kind) {
  HpboxState& h = p.HPBOX_STATE;
  const float f = p.PLOT_DEVICE.UNITS_PER_CM_X;
  PLDIAG_SET_FRAME(p, 1, 0.0f, 0.0f, 0.0f, 0.0f);
  const auto apply = [&](int b) {
    PLDIAG_SET_FRAME(p, b, h.BOX_X0[at(b)], h.BOX_XLEN[at(b)], h.BOX_Y0[at(b)], h.BOX_YLEN[at(b)]);
  };
  if (kind == 101) {
    for (int i = 3; i <= 6; ++i) {
      // Kind 101 makes 2 × 2 squares of 8 cm at x 3 or 12 and y 18 or 8.5; e.g. box 5: (5 − 1) % 2
      // = 0 gives x 3, and (5 − 3) / 2 = 1 gives y 8.5.
      set_box(h, i, 3.0f + 9.0f * static_cast<float>((i - 1) % 2), 8.0f, 18.0f - 9.5f * static_cast<float>((i - 3) / 2), 8.0f);
      apply(i);
      // Diagrams 7..10 get a 0.6 cm title strip on top of each square.
      PLDIAG_SET_FRAME(p, i + 4, h.BOX_X0[at(i)], 8.0f, h.BOX_Y0[at(i)] + 8.0f, 0.6f);
    }
    // The record holds the square's side in device units, truncated to an int.
    h.LAYOUT_PIX[3] = h.LAYOUT_PIX[4] = static_cast<int>(f * 8.0f);
  } else if (kind >= 102 && kind <= 104) {
    // Kinds 102 and 104 use box 3 and kind 103 uses box 4, all with one 27 × 13 cm rectangle.
    const int b = kind == 103 ? 4 : 3;
    set_box(h, b, 1.3f, 27.0f, 4.5f, 13.0f);
    apply(b);
    h.LAYOUT_PIX[3] = static_cast<int>(f * 27.0f);
    h.LAYOUT_PIX[4] = static_cast<int>(f * 13.0f);
  }
}

// The text sizes of the device, in cm.
void text_sizes(Program& p) {
  // Takes the PostScript row of DEVICE_SETUP for status 4 and the screen row otherwise. Widths are
  // converted with the x units per cm, heights with the y units per cm.
  HpboxState& h = p.HPBOX_STATE;
  const PlotDeviceState& d = p.PLOT_DEVICE;
  const DeviceSetup& s = h.DEVICE_SETUP[h.DEVICE_STATUS == 4 ? 1 : 0];
  h.PSCW = static_cast<float>(s.PSCW) / d.UNITS_PER_CM_X;
  h.X_NUMBER_DROP = static_cast<float>(s.X_NUMBER_DROP) / d.UNITS_PER_CM_X;
  h.PSCH = static_cast<float>(s.PSCH) / d.UNITS_PER_CM_Y;
  h.Y_NUMBER_GAP = static_cast<float>(s.Y_NUMBER_GAP) / d.UNITS_PER_CM_Y;
  // A zero size switches off that axis's numbers and texts. For example, PSCW 6 on the screen at
  // 37.795277 units per cm gives about 0.159 cm.
  h.NO_X_LABELS = h.PSCW == 0.0f;
  h.NO_Y_LABELS = h.PSCH == 0.0f;
}

}  // namespace

void HPBOX(Program& p, std::string_view tag, int kind, std::string_view /*title*/) {
  HpboxState& h = p.HPBOX_STATE;
  PlotDeviceState& d = p.PLOT_DEVICE;
  h.PICTURE_KIND = kind;
  PLDIAG(p, 0);
  const FixedText<4> word(tag);
  // A blank word closes the picture on the device of the last tag and then forgets the tag, so the
  // next non-blank word always gets a full opening.
  if (word.is_blank()) {
    GRAPH_CLOSE(p, h.LAST_TAG.view());
    h.LAST_TAG = "    ";
    return;
  }
  const bool same_tag = word.view() == h.LAST_TAG.view();
  // A new word clears the status and forces the full opening. The same word keeps the status; with
  // status 4 it skips the opening and the page set-up entirely.
  if (!same_tag) h.DEVICE_STATUS = 0;
  if (h.DEVICE_STATUS != 4) {
    // With the same word on the screen, the device is reselected but the layout table and text
    // sizes are kept.
    if (h.DEVICE_STATUS == 1) {
      GRAPH_OPEN(p, word.view());
    } else {
      // Every diagram's sub-grid is reset to one cell, one column and one row.
      for (auto& grid : h.SUB_GRID) grid[0] = grid[1] = grid[2] = 1;
      GRAPH_OPEN(p, word.view());
      // GRAPH_STATUS overwrites DEVICE_STATUS. If the device is neither an open screen (1) nor an
      // open PostScript file (4), the call ends with nothing laid out and LAST_TAG unchanged.
      GRAPH_STATUS(p, h.DEVICE_STATUS);
      if (h.DEVICE_STATUS != 1 && h.DEVICE_STATUS != 4) return;
      // The grid is columns = kind / 10 and rows = kind % 10, e.g. kind 23 gives 2 × 3; kinds
      // 101..104 also pass here. Kinds below 10 keep the previous grid.
      if (kind > 10) {
        h.LAYOUT_COLS = kind / 10;
        h.LAYOUT_ROWS = kind % 10;
      } else if (kind == 10) {
        h.LAYOUT_COLS = h.LAYOUT_ROWS = 1;
      }
      rewrite_layouts(p);
      COLPAT(p, 0);
      PLDIAG(p, 0);
      text_sizes(p);
    }
    const DeviceSetup& s = h.DEVICE_SETUP[h.DEVICE_STATUS == 4 ? 1 : 0];
    // The same word beginning with '*', or with 'D' as second character, only clears the screen.
    // Otherwise a page of the device's set-up size is begun.
    if (same_tag && (word.view()[0] == '*' || word.view()[1] == 'D'))
      CLEARX(p);
    else
      PLOTSX(p, s.page_width, s.page_height);
  }
  // Every call that gets here clears the screen; CLEARX does nothing while only PostScript is on.
  CLEARX(p);
  const float f = d.UNITS_PER_CM_X;
  const float dw = static_cast<float>(d.DEVICE_WIDTH);
  const float dh = static_cast<float>(d.DEVICE_HEIGHT);
  const float sh = static_cast<float>(h.STATUS_HEIGHT);
  // Diagram 28 is the status strip: a world window of device width × strip height in cm, framed at
  // the top of the page.
  PLDIAG_SET_WINDOW(p, 28, 0.0f, dw / f, 0.0f, sh / f);
  PLDIAG_SET_FRAME(p, 28, 0.0f, dw / f, (dh - sh) / f, sh / f);
  d.FRAME_SWITCH = true;
  // Kinds up to 100 fill only the box table. Higher kinds go to the screen or PostScript variant
  // according to the device status.
  if (kind <= 100)
    standard_layout(p, kind);
  else if (h.DEVICE_STATUS == 1)
    special_screen_layout(p, kind);
  else
    special_postscript_layout(p, kind);
  // The tag is stored only after a full layout, so it is what the next blank word closes and what
  // the next same-word test compares against.
  h.LAST_TAG = word;
  PLDIAG(p, -1);
}

}  // namespace tarvo
