// The report dialog: each option line is split into blank-separated items and acts at once on the
// saved report state: the file, the page with its grid, frame and date line, the title, the frame
// text sizes, the diagrams of the optics plots drawn into grid cells, text boxes, attribute rows,
// the beam line as PostScript comment lines, and the end of the sheet.
#include "reports/report_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/export_dispatcher.h"
#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/small_utilities.h"
#include "interp/text_readers.h"
#include "interp/time_helpers.h"
#include "model/element_queries.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/eps_file.h"
#include "plotlib/eps_file_names.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_text.h"
#include "plotlib/text_pages.h"
#include "diagnostics/acceptance.h"
#include "plots/acceptance_plots.h"
#include "plots/aperture_diagram.h"
#include "plotlib/colour_patterns.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "plots/floor_plan_plot.h"
#include "plots/magnet_bars.h"
#include "model/phase_display.h"
#include "plots/phase_space_plot.h"
#include "plots/phase_strokes.h"
#include "plots/alignment.h"
#include "program/program.h"
#include "interp/report_texts.h"

namespace tarvo {

namespace {

// DIAG_CELLS and the diagram numbers run from 1, so 256 is the highest diagram of a page.
constexpr int MAX_DIAGRAMS = 256;
// This is the most parameter items after item 11 for kinds 1 to 5. A line with more items reads no
// parameters, and at most items 12 to 17 are read.
constexpr int MAX_DIAG_PAR[6] = {0, 3, 3, 9, 1, 5};

// These are indexed by the quantity DIAG_IPAR[1]: 1 to 7 in the earlier build and 1 to 8
// otherwise.
constexpr const char* ENVELOPE_AXIS_TEXTS[9] = {"",
                                                "  y[mm].. x[mm] ",
                                                " -x[mm].. +x[mm]",
                                                " -y[mm].. +y[mm]",
                                                " y+s[mm] x+s[mm]",
                                                "beta-y[m] beta-x",
                                                " my-y[Grad] my-x",
                                                " -z[mm].. +z[mm]",
                                                "  y[mm].. x[mm] "};

// These are indexed by a coordinate number from 1 to 7; index 0 is never used.
constexpr const char* COORDINATE_TEXTS[8] = {"", "x[mm]", "x'[rad]", "y[mm]", "y'[rad]", "dz[mm]", "dp/p", "s[mm]"};

// What a phase-space line changes of the phase-space settings for its drawing and gives back.
struct SavedPhase {
  std::int32_t window_count = 0, abscissa = 0, ordinate = 0;  // window 1 (SAVED_WINDOW1)
  std::int32_t bins = 0, counts = 0;                           // histogram settings (SAVED_HISTOGRAM)
};

// One line split into items, with each item's place in the line.
struct Items {
  std::string line;                  // the line up to its comment
  std::vector<std::size_t> start;    // offset of item k (k from 1 at index 0)
  std::vector<std::string> text;
  int count() const { return static_cast<int>(text.size()); }
  // An item number outside 1..count gives an empty view, which the readers treat as "keep the
  // value".
  std::string_view item(int k) const { return k >= 1 && k <= count() ? std::string_view(text[static_cast<std::size_t>(k - 1)]) : std::string_view(); }
  // The rest of the line from item k on, without trailing blanks.
  std::string rest(int k) const {
    if (k > count()) return {};
    // The rest keeps the blanks between later items, so a title or file name keeps its inner
    // spacing.
    std::string r = line.substr(start[static_cast<std::size_t>(k - 1)]);
    // If the rest is all blank, npos + 1 wraps to 0 and the whole string is erased.
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
  }
};

Items split(std::string_view line) {
  Items items;
  items.line = std::string(line);
  std::size_t i = 0;
  while (i < line.size() && items.count() < 64) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::size_t end = line.find(' ', i);
    // The 64th item takes the remainder of the line, blanks included, so that remainder is trimmed
    // below.
    if (items.count() == 63 || end == std::string_view::npos) end = line.size();
    items.start.push_back(i);
    std::string t(line.substr(i, end - i));
    t.erase(t.find_last_not_of(' ') + 1);
    items.text.push_back(t);
    i = end;
  }
  return items;
}

void read_real(std::string_view item, float& value) {
  // An empty item leaves the value unchanged, so a missing item keeps the last setting.
  if (!item.empty()) RREAD4(item, value);
}
void read_whole(std::string_view item, std::int32_t& value) {
  if (!item.empty()) IREAD(item, value);
}

std::string padded64(std::string_view text) {
  std::string s(text.substr(0, std::min<std::size_t>(text.size(), 64)));
  s.resize(64, ' ');
  return s;
}
// An all-blank text gives 0, because npos + 1 wraps to 0.
int used_length(std::string_view text) { return static_cast<int>(text.find_last_not_of(' ') + 1); }

// The own text k with its items as one line of the command window.
void refuse(Program& p, int k, std::initializer_list<fio::OutItem> items) { show_message(p, k, items, 0); }

// --- "-f" ---

int choose_file(Program& p, const Items& items) {
  ReportState& r = p.REPORT_STATE;
  // The name is the rest of the line from item 2 on, so blanks inside it are kept; it is cut to
  // 260 characters.
  std::string name = items.rest(2).substr(0, 260);
  // The echo shows backslashes as "/"; the earlier build shows the name as typed.
  p.LINE_BUFFER.set_line(1, " \"" + (name.empty() ? std::string(" ") : name) + "\"");
  if (!p.earlier_build()) BSL2SL(p, 1);
  ZEISIG(p, 1, 0);
  PathNames& names = p.PATH_NAMES;
  const std::string folder(used_part(names.slot[PATH_POSTSCRIPT_FOLDER].view()));
  // The dialog starts in the PostScript folder, if one is set.
  if (!folder.empty()) INQ_FILE_SETDIR(p, folder, static_cast<int>(folder.size()));
  std::string chosen;
  if (name.empty()) {
    // A positive result from the dialog ends the option with −1 and leaves the file unchanged.
    if (INQ_FILE(p, 2, "Report-File", "", "ps", "report.ps", chosen) > 0) return -1;
  } else {
    AMPER(p, name, chosen, "ps", 260);
  }
  std::string full;
  const int split = INQ_FILE_SPLIT(p, chosen, full);
  // Split result 2 stores only a folder and returns −1; result 3 returns −2. Neither one sets a
  // file.
  switch (split) {
    case 2: {
      // The folder is now the remembered one; it becomes the PostScript folder too.
      std::string remembered;
      int n = 0;
      INQ_FILE_GETDIR(p, remembered, n);
      const std::string path = n > 0 ? remembered.substr(0, static_cast<std::size_t>(n)) : std::string(used_part(chosen));
      names.slot[PATH_POSTSCRIPT_FOLDER] = path;
      PF_PROT(p, 298, "Report", path, 1);
      return -1;
    }
    case 3: return -2;
    default: break;
  }
  const bool unchanged = full.empty();
  // When the split gives no full name, the chosen name is used as it stands.
  if (unchanged) full = chosen;
  full = std::string(used_part(full));
  const std::size_t sep = full.find_last_of("/\\");
  // The file slot keeps only the part after the last separator, unless the name was taken
  // unchanged or has no separator.
  names.slot[PATH_POSTSCRIPT_FILE] = unchanged || sep == std::string::npos ? full : full.substr(sep + 1);
  // A typed name completed with the remembered folder is shown whole.
  const bool completed = split == 1 && !p.earlier_build();
  PF_PROT(p, 299, "Report", completed ? std::string_view(full) : used_part(names.slot[PATH_POSTSCRIPT_FILE].view()), 1);
  r.REPORT_FILE = full;
  EPS_SET_FILE_NAME(p, full);
  return 0;
}

// --- "-p" and "-u" ---

int sheet_digit(std::string_view code) {
  // Example: "PS6Q" gives 6, "PS7Q" gives 7 and is refused, and a blank or letter in the third
  // place counts as 4.
  const char c = code.size() > 2 ? code[2] : ' ';
  return c >= '0' && c <= '9' ? c - '0' : 4;
}

void page(Program& p, const Items& items) {
  ReportState& r = p.REPORT_STATE;
  const int n = items.count();
  const std::size_t at = n >= 2 ? items.start[1] : items.line.size();
  // The code is the four characters starting where item 2 begins, filled with blanks at the end of
  // the line, so a short item brings in the characters that follow it.
  std::string code = items.line.substr(std::min(at, items.line.size()), 4);
  code.resize(4, ' ');
  std::int32_t columns = r.GRID_COLUMNS, rows = r.GRID_ROWS;
  read_whole(items.item(7), columns);
  read_whole(items.item(8), rows);
  // Grid and sheet are checked before anything is stored, so a refused line leaves the whole page
  // state as it was.
  if (columns < 1 || columns > 32 || rows < 1 || rows > 32) {
    refuse(p, REPORTS_REPORT_GRID, {columns, rows});
    return;
  }
  if (sheet_digit(code) > 6) {
    refuse(p, REPORTS_REPORT_SHEET, {std::string_view(code)});
    return;
  }
  r.PAGE_CODE = code;
  r.GRID_COLUMNS = columns;
  r.GRID_ROWS = rows;
  read_real(items.item(3), r.MARGIN_LEFT);
  read_real(items.item(4), r.MARGIN_RIGHT);
  read_real(items.item(5), r.MARGIN_BOTTOM);
  read_real(items.item(6), r.MARGIN_TOP);
  // An item 9 starting with '-' puts the title above the grid; otherwise the title stands upright
  // at the left.
  r.TITLE_ON_TOP = !items.item(9).empty() && items.item(9)[0] == '-';
  read_real(items.item(10), r.TITLE_GAP);
  read_real(items.item(11), r.TITLE_HEIGHT);
  if (n >= 12) read_whole(items.item(12), r.PAGE_ATTRIBUTES[1]);
  // Items 14 to 17 give the box fractions, but the box is set only when all four are present.
  for (int k = 14; k <= std::min(n, 17); ++k) read_real(items.item(k), r.BOX_FRACTIONS[static_cast<std::size_t>(k - 14)]);
  if (n >= 17) EPS_SET_BOX(p, r.BOX_FRACTIONS[0], r.BOX_FRACTIONS[1], r.BOX_FRACTIONS[2], r.BOX_FRACTIONS[3]);

  const float ml = r.MARGIN_LEFT, mr = r.MARGIN_RIGHT, mb = r.MARGIN_BOTTOM, mt = r.MARGIN_TOP;
  const float tg = r.TITLE_GAP, th = r.TITLE_HEIGHT;
  float top_edge = 0.0f;
  if (r.TITLE_ON_TOP) {
    // The top margin grows by the title gap and height, and the title starts at the grid's left
    // edge, one gap above the top row.
    G_BLATT(p, code, ml, mr, mb, mt + tg + th, columns, rows);
    r.TITLE_X = G_BLATT_X(p, 0);
    r.TITLE_Y = G_BLATT_Y(p, rows) + tg;
    r.TITLE_ANGLE = 0.0f;
    top_edge = G_BLATT_Y(p, rows) + tg + th + 0.3333f * mt;
  } else {
    // The left margin grows instead, and the title is turned by 90° and set one gap left of the
    // grid.
    G_BLATT(p, code, ml + tg + th, mr, mb, mt, columns, rows);
    r.TITLE_X = G_BLATT_X(p, 0) - tg;
    r.TITLE_Y = G_BLATT_Y(p, 0);
    r.TITLE_ANGLE = 90.0f;
    top_edge = G_BLATT_Y(p, rows) + 0.3333f * mt;
  }
  // The frame edges lie two thirds of the way into the left and bottom margins and one third into
  // the right and top ones.
  r.PAGE_FRAME = {0.6667f * ml, G_BLATT_X(p, columns) + 0.3333f * mr, 0.6667f * mb, top_edge};
  UHRDAT(p, r.PAGE_TIME, r.PAGE_DATE);

  // A page with another code ends the open sheet: its file is written again from the start.
  const HpboxState& h = p.HPBOX_STATE;
  if (h.DEVICE_STATUS == 4 && h.LAST_TAG.view() != std::string_view(code)) refuse(p, REPORTS_REPORT_SHEET_REPLACED, {});
  // HPBOX is called with the code and −1 on every accepted page line, after the message above.
  HPBOX(p, code, -1, " ");
  EPS_SET_ATTRIBUTES(p, r.PAGE_ATTRIBUTES);
  // The frame is painted in the fill colour on the screen too (there the attributes do not reach
  // the fill), so that a screen page is not painted over in the drawing colour.
  COLOURX(p, r.PAGE_ATTRIBUTES[1]);
  const auto& f = r.PAGE_FRAME;
  PLOTX(p, f[0], f[2], 3);
  PLOTX(p, f[0], f[3], 2);
  PLOTX(p, f[1], f[3], 2);
  PLOTX(p, f[1], f[2], 2);
  PLOTX(p, f[0], f[2], 2);
  FILLAREAX(p, 2);
  COLOURX(p, 1);
  // The pattern in use is kept for end_report, and the report pattern is kept for the "-c" lines.
  r.SAVED_PATTERN = COLPAT(p, 0);
  r.REPORT_PATTERN = COLPAT(p, 5);
  // After the frame is filled, attribute word 1 goes back to 0 before the attributes are set
  // again.
  r.PAGE_ATTRIBUTES[1] = 0;
  EPS_SET_ATTRIBUTES(p, r.PAGE_ATTRIBUTES);
  // The date line appears only when the title height is not negative. The stamp is left-aligned at
  // the grid's left edge and the file name is right-aligned by its negative length, both one unit
  // below the grid.
  if (th >= 0.0f) {
    const std::string stamp = r.PAGE_DATE + " " + r.PAGE_TIME;
    std::string file(used_part(EPS_GET_FILE_NAME(p)));
    file = file.substr(0, 128);
    const float y = G_BLATT_Y(p, 0) - 1.0f;
    SYMBLX(p, G_BLATT_X(p, 0), y, 0.2116668f, stamp, 0.0f, 19);
    SYMBLX(p, G_BLATT_X(p, columns), y, 0.2116668f, file, 0.0f, -static_cast<int>(file.size()));
  }
  // Every page numbers its diagrams again from 1.
  r.DIAG_COUNT = 0;
  r.CURRENT_DIAG = 0;
}

void title(Program& p, const Items& items) {
  const ReportState& r = p.REPORT_STATE;
  if (r.TITLE_HEIGHT <= 0.0f) return;
  const std::string text = items.rest(2).substr(0, 128);
  SYMBLX(p, r.TITLE_X, r.TITLE_Y, r.TITLE_HEIGHT, text, r.TITLE_ANGLE, static_cast<int>(text.size()));
}

// --- "-t" ---

void text_sizes(Program& p, const Items& items) {
  ReportState& r = p.REPORT_STATE;
  // With fewer than 8 items the message is shown, but items 2 to 4 are still read.
  if (items.count() < 8) refuse(p, REPORTS_REPORT_T_ITEMS, {});
  read_real(items.item(2), r.LABEL_HEIGHT);
  // Example: a label height of 0.36 gives 0.2 for small labels.
  r.SMALL_LABEL_HEIGHT = r.LABEL_HEIGHT / 1.8f;
  read_real(items.item(3), r.FRAME_SPACE_A);
  read_real(items.item(4), r.FRAME_SPACE_B);
}

// --- cells ---

// Whether the cell of the line lies in the page grid (rows were limited to it already).
bool cell_in_grid(Program& p) {
  const ReportState& r = p.REPORT_STATE;
  // Example: in a 3-column grid, column 2 spanning 2 columns ends at 3 and is accepted, while
  // spanning 3 ends at 4 and is refused.
  if (r.CELL_COLUMN >= 1 && r.CELL_COLUMNS >= 1 && r.CELL_COLUMN - 1 + r.CELL_COLUMNS <= r.GRID_COLUMNS &&
      r.CELL_ROW >= 1 && r.CELL_ROWS >= 1)
    return true;
  refuse(p, REPORTS_REPORT_CELL, {r.CELL_COLUMN, r.CELL_COLUMNS, r.CELL_ROW, r.CELL_ROWS});
  return false;
}

void read_cell(ReportState& r, const Items& items, int first) {
  XDX(items.item(first), r.CELL_COLUMN, r.CELL_DX);
  XDX(items.item(first + 1), r.CELL_ROW, r.CELL_DY);
  XDX(items.item(first + 2), r.CELL_COLUMNS, r.CELL_DWIDTH);
  XDX(items.item(first + 3), r.CELL_ROWS, r.CELL_DHEIGHT);
  const int rows = std::max(r.GRID_ROWS, 1);
  r.CELL_ROW = std::clamp(r.CELL_ROW, 1, rows);
  // Example: in a 4-row grid, row 6 becomes 4 and a span of 3 rows shrinks to 1, so rows can never
  // be refused.
  r.CELL_ROWS = std::clamp(r.CELL_ROWS, 1, rows - r.CELL_ROW + 1);
}

void cell_rectangle(Program& p, float& x, float& w, float& y, float& h) {
  const ReportState& r = p.REPORT_STATE;
  // Columns and rows are passed from 0, and the spaces are 1.5 times the frame spaces.
  G_BLATT_CELL(p, r.CELL_COLUMN - 1, r.CELL_COLUMNS, r.CELL_ROW - 1, r.CELL_ROWS, 1.5f * r.FRAME_SPACE_B,
               1.5f * r.FRAME_SPACE_A, x, w, y, h);
}

// --- "-d" ---

void read_range(std::string_view item, float& value, bool& automatic) {
  const char c = item.empty() ? ' ' : item[0];
  // A '~' marks the limit as automatic. A '=' or an empty item keeps the value and clears the
  // automatic mark.
  automatic = c == '~';
  if (c != '~' && c != '=') read_real(item, value);
}

// The kind's axis texts, automatic ranges and axis modes. False when the line is refused.
bool prepare(Program& p, SavedPhase& saved) {
  ReportState& r = p.REPORT_STATE;
  auto& ip = r.DIAG_IPAR;
  auto set_auto = [&r](float x0, float x1, float y0, float y1) {
    // Only limits marked '~' take the kind's defaults; explicit limits stay.
    if (r.AUTO_X_MIN) r.X_MIN = x0;
    if (r.AUTO_X_MAX) r.X_MAX = x1;
    if (r.AUTO_Y_MIN) r.Y_MIN = y0;
    if (r.AUTO_Y_MAX) r.Y_MAX = y1;
  };
  auto path_length = [&p] {
    double length = 0.0, angle = 0.0;
    ELLANG(p, 1, 20000, length, angle);
    return static_cast<float>(length);
  };
  const std::string_view s_text = message_text(p, 287);
  // The path-axis text is message 287 up to its first '~'.
  const std::string x_path(s_text.substr(0, std::min(s_text.find('~'), s_text.size())));
  switch (r.DIAG_KIND) {
    case 1: {
      const int quantities = p.earlier_build() ? 7 : 8;
      if (ip[1] < 1 || ip[1] > quantities) {
        refuse(p, REPORTS_REPORT_QUANTITY, {ip[1], quantities});
        return false;
      }
      r.X_AXIS_TEXT = padded64(x_path);
      r.Y_AXIS_TEXT = padded64(ENVELOPE_AXIS_TEXTS[ip[1]]);
      const auto& scales = p.PLOT_SETTINGS.WINDOW_SCALES[ip[1]];
      set_auto(0.0f, path_length(), -scales[1], scales[0]);
      // For quantity 5 the right axis gets its own scale with the same ratio. Example: y −20..40
      // with parameter 3 = 10 gives −5..10.
      if (ip[1] == 5 && r.Y_MAX != 0.0f) {
        r.Y2_MIN = r.Y_MIN * r.DIAG_PAR[3] / r.Y_MAX;
        r.Y2_MAX = r.DIAG_PAR[3];
        ip[3] = 0;
      } else {
        r.Y2_MIN = r.Y_MIN;
        r.Y2_MAX = r.Y_MAX;
      }
      r.X_AXIS_MODE = 0;
      r.Y_AXIS_MODE = 10;
      return true;
    }
    case 2: {
      // P1 has two digits: the tens give the abscissa 1..7 and the units the ordinate 0..7.
      // Example: 13 gives x[mm] against y[mm].
      if (std::abs(ip[1] / 10) < 1 || std::abs(ip[1] / 10) > 7 || std::abs(ip[1] % 10) > 7) {
        refuse(p, REPORTS_REPORT_COORDINATES, {ip[1]});
        return false;
      }
      PlotSettings& ps = p.PLOT_SETTINGS;
      auto& window = ps.PHASE_DISPLAY.window_coord[1];
      // Window 1 and the histogram settings are saved here and restored by draw_phase_space or
      // draw_alignment.
      saved.window_count = ps.PHASE_DISPLAY.window_count;
      saved.abscissa = window[0];
      saved.ordinate = window[1];
      RPMOD_WINDOW(p, 1, 1, ip[1] / 10, ip[1] % 10);
      const int a = std::clamp(std::abs(window[0]) % 10, 1, 7), b = std::abs(window[1]);
      saved.bins = ps.HISTOGRAM_BINS;
      saved.counts = ps.COUNTS_PER_BIN;
      const float sa = ps.PLOT_SCALE_VALUES[a];
      r.X_AXIS_TEXT = padded64(COORDINATE_TEXTS[a]);
      if (b >= 1 && b <= 7) {
        r.Y_AXIS_TEXT = padded64(COORDINATE_TEXTS[b]);
        const float sb = ps.PLOT_SCALE_VALUES[b];
        set_auto(-sa, sa, -sb, sb);
      } else {
        // A histogram of coordinate a: the bins from item 13, the count maximum from the y range.
        ps.HISTOGRAM_BINS = std::clamp(ip[2], 1, 256);
        ps.COUNTS_PER_BIN = static_cast<std::int32_t>(std::clamp(r.Y_MAX, -2.0e9f, 2.0e9f));
        // Setting the drawing choice to 1 makes draw_phase_space take the branch that restores the
        // bins and counts.
        ip[2] = 1;
        r.Y_AXIS_TEXT = padded64(".");
        set_auto(-sa, sa, 0.0f, static_cast<float>(ps.COUNTS_PER_BIN));
      }
      r.Y2_MIN = r.Y_MIN;
      r.Y2_MAX = r.Y_MAX;
      r.X_AXIS_MODE = r.Y_AXIS_MODE = 10;
      return true;
    }
    case 3:
      r.X_AXIS_TEXT = padded64("Survey-Plot [mm]");
      r.Y_AXIS_TEXT = padded64(".");
      set_auto(0.0f, 10000.0f, 0.001f, 0.001f);
      // The signed maximum is kept as the survey parameter, and only the axis uses its size. The
      // default range is 0..10000.
      r.DIAG_PAR[4] = r.X_MAX;
      r.DIAG_DPAR[4] = r.X_MAX;
      r.X_MAX = std::fabs(r.X_MAX);
      r.X_AXIS_MODE = r.Y_AXIS_MODE = 0;
      return true;
    case 4: {
      // A plane case below 10 is refused, because the tens digit selects the case.
      if (ip[1] / 10 < 1) {
        refuse(p, REPORTS_REPORT_ALIGN_CASE, {ip[1]});
        return false;
      }
      const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
      saved.window_count = d.window_count;
      saved.abscissa = d.window_coord[1][0];
      saved.ordinate = d.window_coord[1][1];
      return true;
    }
    case 5: {
      // Parameter 3 takes the y maximum from before QUAGRA, which fills the scales read below;
      // draw_kind later passes the same value to QUAGRA again.
      r.DIAG_PAR[3] = r.Y_MAX;
      p.RUN_FLAGS.REPORT_WORD = 1;
      QUAGRA(p, r.Y_MAX, r.DIAG_PAR[2], r.LABEL_HEIGHT, ip[1], ip[4], ip[5]);
      p.RUN_FLAGS.REPORT_WORD = 2;
      const PlotScales& s = p.PLOT_SCALES;
      r.X_AXIS_TEXT = padded64(s.x_text.view());
      r.Y_AXIS_TEXT = padded64(s.y_text.view());
      set_auto(s.x_min, s.x_max, s.y_min, s.y_max);
      r.Y2_MIN = r.Y_MIN;
      r.Y2_MAX = r.Y_MAX;
      r.X_AXIS_MODE = r.Y_AXIS_MODE = 10;
      return true;
    }
    default: return true;
  }
}

void frame(Program& p) {
  ReportState& r = p.REPORT_STATE;
  float x = 0, w = 0, y = 0, h = 0;
  cell_rectangle(p, x, w, y, h);
  PLDIAG(p, 0);
  LOESCH(p, 0);
  // A negative label height hides the x axis and is stored as 0, so later diagrams keep height 0
  // until "-t" sets it again.
  if (r.LABEL_HEIGHT < 0.0f) {
    r.X_AXIS_MODE = -1;
    r.LABEL_HEIGHT = 0.0f;
  }
  const int n = r.CURRENT_DIAG;
  HPBOX_SET_FRAME(p, n, x + r.CELL_DX, w + r.CELL_DWIDTH, y + r.CELL_DY, h + r.CELL_DHEIGHT, r.SMALL_LABEL_HEIGHT,
                  r.LABEL_HEIGHT, r.FRAME_SPACE_A, r.FRAME_SPACE_B);
  // The axes use the second y range while the window keeps the first, so the two differ only for
  // the quantity-5 scale.
  HPBOX_DIAGRAM(p, n, r.X_MIN, r.X_MAX, 0, r.X_AXIS_TEXT, used_length(r.X_AXIS_TEXT), r.X_AXIS_MODE, r.Y2_MIN, r.Y2_MAX,
                0, r.Y_AXIS_TEXT, used_length(r.Y_AXIS_TEXT), r.Y_AXIS_MODE);
  PLDIAG_SET_WINDOW(p, n, r.X_MIN, r.X_MAX, r.Y_MIN, r.Y_MAX);
}

void draw_phase_space(Program& p, const SavedPhase& saved) {
  ReportState& r = p.REPORT_STATE;
  PlotSettings& ps = p.PLOT_SETTINGS;
  // Window 1 draws into this diagram only while the picture is drawn; afterwards it points back at
  // 1.
  ps.diagram_map[0] = r.CURRENT_DIAG;
  int status = 0;
  switch (r.DIAG_IPAR[2]) {
    case 1:
      PELL(p, " ", 0, 0, 0);
      ps.HISTOGRAM_BINS = saved.bins;
      ps.COUNTS_PER_BIN = saved.counts;
      break;
    case 2:
      AUGIAS(p, status);
      PAKZ(p, " ");
      break;
    case 3:
      PELL(p, " ", 0, 0, 0);
      AUGIAS(p, status);
      PAKZ(p, " ");
      break;
    case 4: PELL(p, " ", 0, 0, 1); break;
    case 5: PELL(p, " ", 0, 0, 2); break;
    case 6: ELL_STRICH(p, 1, 1, r.DIAG_PAR[3]); break;
    case 7: ELL_STRICH(p, 1, 2, r.DIAG_PAR[3]); break;
    default: break;
  }
  // The saved window is restored for every drawing choice.
  RPMOD_WINDOW(p, saved.window_count, 1, saved.abscissa, saved.ordinate);
  ps.diagram_map[0] = 1;
}

// Kind 4: the alignment study of plane case P1 div 10 by its variant P1 mod 10: variants 1 and 2
// draw the alignment envelope into the envelope slot, 3 and 4 the phase-space picture into window
// 1, whose coordinates and plane count come back afterwards; variant 5 draws nothing.
void draw_alignment(Program& p, const SavedPhase& saved) {
  // Variants 1 to 4 map to ALIGN tasks 2, 3, 1 and 1.
  constexpr int TASK_OF_VARIANT[5] = {0, 2, 3, 1, 1};
  const ReportState& r = p.REPORT_STATE;
  PlotSettings& ps = p.PLOT_SETTINGS;
  const int plane_case = std::max(1, r.DIAG_IPAR[1] / 10);
  const int variant = r.DIAG_IPAR[1] % 10;
  if (variant == 1 || variant == 2) {
    ps.diagram_map[2] = r.CURRENT_DIAG;
    ALIGN(p, plane_case, TASK_OF_VARIANT[variant], 0, 0);
    ps.diagram_map[2] = 3;
  } else if (variant == 3 || variant == 4) {
    ps.diagram_map[0] = r.CURRENT_DIAG;
    ALIGN(p, plane_case, TASK_OF_VARIANT[variant], 0, 0);
    auto& window = ps.PHASE_DISPLAY.window_coord[1];
    window[0] = saved.abscissa;
    window[1] = saved.ordinate;
    ps.PHASE_DISPLAY.window_count = saved.window_count;
    ps.diagram_map[0] = 1;
  }
}

void draw_kind(Program& p, const SavedPhase& saved) {
  ReportState& r = p.REPORT_STATE;
  auto& map = p.PLOT_SETTINGS.diagram_map;
  const auto& ip = r.DIAG_IPAR;
  const int n = r.CURRENT_DIAG;
  switch (r.DIAG_KIND) {
    case 0: SPLOT_REPLAY(p, 0, r.PAGE_CODE, 2, 0); break;
    case 1:
      if (r.NEW_FRAME) {
        // Only a new frame gets the PLAPER call and the window set to the second y range; the
        // envelope is drawn either way.
        PLAPER(p, 1, 20000, n, ip[2], 1, ip[1], 1, " ");
        PLDIAG_SET_WINDOW(p, n, r.X_MIN, r.X_MAX, r.Y2_MIN, r.Y2_MAX);
      }
      PLENV(p, n, ip[2], ip[1], ip[3] - 1, 0);
      break;
    case 2: draw_phase_space(p, saved); break;
    case 3:
      // The map entry points at this diagram only for the STRAPL call and is then set back to 4.
      map[3] = n;
      STRAPL_TYPES(p, ip[5]);
      LABELLO_SET(p, 0.0, 0.0, 0.0, 0.0);
      STRAPL(p, r.DIAG_DPAR[1], r.DIAG_DPAR[2], r.DIAG_DPAR[3], r.DIAG_DPAR[4], 0.0, 0.0, 0.0, " ");
      map[3] = 4;
      break;
    case 4: draw_alignment(p, saved); break;
    case 5:
      map[2] = n;
      QUAGRA(p, r.DIAG_PAR[3], r.DIAG_PAR[2], r.LABEL_HEIGHT, ip[1], ip[4], ip[5]);
      map[2] = 3;
      break;
    default: break;
  }
}

void diagram(Program& p, const Items& items) {
  ReportState& r = p.REPORT_STATE;
  const int n = items.count();
  // An item 2 starting with '-' draws into the diagram already in the same cell.
  r.NEW_FRAME = items.item(2).empty() || items.item(2)[0] != '-';
  read_cell(r, items, 3);
  if (!cell_in_grid(p)) return;
  if (r.NEW_FRAME) {
    // The cell is checked before the diagram limit; a new diagram claims its number and cell here,
    // before the item count is checked.
    if (r.DIAG_COUNT >= MAX_DIAGRAMS) {
      refuse(p, REPORTS_REPORT_DIAGRAMS, {MAX_DIAGRAMS});
      return;
    }
    r.CURRENT_DIAG = ++r.DIAG_COUNT;
    r.DIAG_CELLS[static_cast<std::size_t>(r.CURRENT_DIAG)] = {r.CELL_COLUMN, r.CELL_ROW, r.CELL_COLUMNS, r.CELL_ROWS};
  } else {
    // The search runs from the newest diagram down. If no diagram matches the column and row, the
    // current diagram stays as it was.
    for (int k = r.DIAG_COUNT; k >= 1; --k) {
      const auto& c = r.DIAG_CELLS[static_cast<std::size_t>(k)];
      if (c[0] == r.CELL_COLUMN && c[1] == r.CELL_ROW) {
        r.CURRENT_DIAG = k;
        break;
      }
    }
  }
  if (n <= 10) {
    refuse(p, REPORTS_REPORT_D_ITEMS, {});
    return;
  }
  read_range(items.item(7), r.X_MIN, r.AUTO_X_MIN);
  read_range(items.item(8), r.X_MAX, r.AUTO_X_MAX);
  read_range(items.item(9), r.Y_MIN, r.AUTO_Y_MIN);
  read_range(items.item(10), r.Y_MAX, r.AUTO_Y_MAX);
  r.Y2_MIN = r.Y_MIN;
  r.Y2_MAX = r.Y_MAX;
  read_whole(items.item(11), r.DIAG_KIND);
  r.DIAG_PAR.fill(0.0f);
  // Parameters from items 12 onwards are read only for kinds 1 to 5 and only when the line has no
  // more items than the kind allows; otherwise all stay 0.
  if (r.DIAG_KIND >= 1 && r.DIAG_KIND <= 5 && n <= 11 + MAX_DIAG_PAR[r.DIAG_KIND])
    for (int j = 12; j <= std::min(n, 17); ++j) read_real(items.item(j), r.DIAG_PAR[static_cast<std::size_t>(j - 11)]);
  for (std::size_t k = 1; k <= 9; ++k) {
    // Whole parameters are rounded (12.6 becomes 13), and the double copies go to the survey plot.
    r.DIAG_IPAR[k] = static_cast<std::int32_t>(std::lround(r.DIAG_PAR[k]));
    r.DIAG_DPAR[k] = r.DIAG_PAR[k];
  }
  SavedPhase saved;
  if (!prepare(p, saved)) return;
  if (r.NEW_FRAME) frame(p);
  PLDIAG(p, r.CURRENT_DIAG);
  draw_kind(p, saved);
}

// --- "-c", "-r", text lines, "-x" ---

void attribute_row(Program& p, const Items& items) {
  const ReportState& r = p.REPORT_STATE;
  std::int32_t row = -1;
  read_whole(items.item(2), row);
  if (row < 0 || row > 18) return;
  std::array<std::int32_t, 6> v{-1, -1, -1, -1, -1, -1};
  for (int k = 3; k <= 8; ++k) read_whole(items.item(k), v[static_cast<std::size_t>(k - 3)]);
  // Row R as the report's pattern has it; the other rows of the active table stay.
  auto& active = p.PLOT_SETTINGS.active_attributes;
  // COLPAT loads the report pattern into the active table only to read row R; every other row is
  // then put back.
  const auto saved = active;
  COLPAT(p, r.REPORT_PATTERN);
  auto words = active[static_cast<std::size_t>(row)];
  active = saved;
  for (std::size_t k = 0; k < 6; ++k)
    if (v[k] >= 0) words[k + 1] = v[k];
  active[static_cast<std::size_t>(row)] = words;
}

void text_box(Program& p, const Items& items) {
  ReportState& r = p.REPORT_STATE;
  // Every following input line is box text until a line reading "-r".
  r.TEXT_MODE = true;
  const int n = items.count();
  read_cell(r, items, 2);
  if (n >= 6) read_real(items.item(6), r.DIAG_PAR[1]);
  if (n >= 7) read_real(items.item(7), r.DIAG_PAR[2]);
  if (n >= 8) read_real(items.item(8), r.TEXT_HEIGHT);
  if (n >= 9) read_real(items.item(9), r.TEXT_PITCH);
  if (n >= 10) read_real(items.item(10), r.DIAG_PAR[5]);
  // Unlike diagram parameters, these are cut toward zero, and then the two choices are limited to
  // 1..3 and 1..4.
  for (std::size_t k = 1; k <= 9; ++k) r.DIAG_IPAR[k] = static_cast<std::int32_t>(std::trunc(r.DIAG_PAR[k]));
  r.DIAG_IPAR[1] = std::clamp(r.DIAG_IPAR[1], 1, 3);
  r.DIAG_IPAR[2] = std::clamp(r.DIAG_IPAR[2], 1, 4);
  if (!cell_in_grid(p)) {
    // The lines of a box outside the grid are read and dropped.
    r.TEXT_HEIGHT = 0.0f;
    return;
  }
  float x = 0, w = 0, y = 0, h = 0;
  cell_rectangle(p, x, w, y, h);
  r.TEXT_X = x + r.CELL_DX;
  // The first line sits at the cell's top edge, lowered by the pitch times parameter 5.
  r.TEXT_Y = y + r.CELL_DY + h + r.CELL_DHEIGHT - r.TEXT_PITCH * r.DIAG_PAR[5];
  PLDIAG(p, 0);
  EPS_TEXT_WIDTH(p, r.DIAG_IPAR[1], r.DIAG_IPAR[2]);
}

void text_line(Program& p, std::string_view text) {
  ReportState& r = p.REPORT_STATE;
  if (r.TEXT_HEIGHT > 0.0f) SYMBLX(p, r.TEXT_X, r.TEXT_Y, r.TEXT_HEIGHT, text, 0.0f, used_length(text));
  // The position moves down even when the line is dropped.
  r.TEXT_Y -= r.TEXT_PITCH;
}

void end_report(Program& p) {
  HPBOX(p, "    ", 0, " ");
  COLPAT(p, p.REPORT_STATE.SAVED_PATTERN);
}

int option(Program& p, const Items& items) {
  const std::string_view first = items.item(1);
  // Only the first two characters count, so "-page" acts as "-p" and any unknown word does
  // nothing.
  const std::string_view word = first.substr(0, std::min<std::size_t>(first.size(), 2));
  if (word == "-f") return choose_file(p, items);
  if (word == "-p") {
    page(p, items);
  } else if (word == "-u") {
    title(p, items);
  } else if (word == "-t") {
    text_sizes(p, items);
  } else if (word == "-d") {
    diagram(p, items);
  } else if (word == "-c") {
    attribute_row(p, items);
  } else if (word == "-*") {
    return 1;
  } else if (word == "-x" || word == "/r") {
    const bool sheet_open = p.HPBOX_STATE.DEVICE_STATUS == 4;
    end_report(p);
    // The result tells the caller whether a sheet was open (2) or not (3) before it was ended.
    return sheet_open ? 2 : 3;
  } else if (word == "-m") {
    EXPORT(p, " ", " ", -1, 0, 0);
  } else if (word == "-r") {
    text_box(p, items);
  }
  return 0;
}

}  // namespace

void XDX(std::string_view item, std::int32_t& value, float& offset) {
  // A '=' or an empty item leaves both the number and the offset unchanged.
  if (item.empty() || item[0] == '=') return;
  const bool relative = item[0] == '+' || item[0] == '-';
  const std::size_t split = item.find_first_of("+-", relative ? 1 : 0);
  const std::string_view whole = item.substr(0, split);
  std::int32_t k = 0;
  // Example: "+2-0.5" adds 2 to the number and sets offset −0.5; "3" sets the number to 3 and the
  // offset to 0; a lone "+" changes only the offset, to 0.
  if ((relative ? whole.size() > 1 : !whole.empty()) && IREAD(whole, k) == 0) value = relative ? value + k : k;
  if (split == std::string_view::npos) {
    offset = 0.0f;
    return;
  }
  float x = 0.0f;
  if (RREAD4(item.substr(split), x) == 0) offset = x;
}

int REPORT(Program& p) {
  ReportState& r = p.REPORT_STATE;
  // A line ends at a NUL as at its blanks: the padding of a text handed on from a text field is
  // not part of a file name.
  std::string_view whole = p.INPUT_LINE.view();
  whole = whole.substr(0, whole.find('\0'));
  const std::size_t bang = whole.find('!');
  // A '!' starts a comment. Without one, the line is cut at 256 characters.
  const std::string_view line = whole.substr(0, bang == std::string_view::npos ? std::min<std::size_t>(whole.size(), 256) : bang);
  if (line.empty()) return 0;
  std::string text(line);
  text.erase(text.find_last_not_of(' ') + 1);
  // In a text box, each line is drawn as it stands, even one beginning with '-', until "-r" ends
  // the box.
  if (r.TEXT_MODE) {
    if (text == "-r")
      r.TEXT_MODE = false;
    else
      text_line(p, text);
    return 0;
  }
  // The report word is 2 while an option acts and 0 afterwards; case 5 sets it to 1 around its
  // first QUAGRA call.
  p.RUN_FLAGS.REPORT_WORD = 2;
  const int result = option(p, split(line));
  p.RUN_FLAGS.REPORT_WORD = 0;
  return result;
}

}  // namespace tarvo
