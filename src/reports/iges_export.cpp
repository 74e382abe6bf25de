// The IGES export of the floor layout: one walk over the line writes the IGES file (points, the
// lines joining them, label notes), the positions listing as a paged PostScript document, and the
// positions table with its CSV form.
#include "reports/iges_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "interp/path_names.h"
#include "interp/time_helpers.h"
#include "model/element_walk.h"
#include "platform/fio/internal_file.h"
#include "plotlib/eps_file_names.h"
#include "plotlib/plot_device.h"
#include "plotlib/text_pages.h"
#include "model/floor_plan.h"
#include "program/program.h"
#include "reports/csv_lines.h"
#include "reports/iges_writer.h"
#include "exchange/number_fields.h"

namespace tarvo {

namespace {

// Radians per degree; stored angles are divided by it to print degrees.
constexpr double DEGREE = std::numbers::pi / 180.0;
// Indexed by the frame numbers 1 .. 4 that set_frames puts in frames; set_frames never chooses
// entry 0.
constexpr const char* FRAME_NAMES[] = {"", "kvb-nn", "rux   ", "qev   ", "0,0   "};

// A point of ELEMENT_POSITION (p1 across, p2 up, p3 along the initial beam) with its angles.
struct FloorPoint {
  std::array<double, 3> p{};
  // When with_angles is false, the three angle columns are left out of the listing line and the
  // table row.
  std::array<double, 3> angles{};  // phi, theta, alpha in rad
  bool with_angles = true;
};

// Formats one value through a Fortran-style format: "(F13.4)" gives 13 characters with 4 decimals.
std::string number(std::string_view format, double value) { return fio::format_record(format, {value}); }

// Cut or blank-padded to exactly width characters.
std::string padded(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The settings of the site frames from the mode digit; a digit outside 1..5 keeps the earlier ones,
// and a first export with such a digit takes those of 5.
void set_frames(IgesState& s, int digit) {
  // A digit outside 1 .. 5 leaves the frames of an earlier export as they are; only while
  // frame_layout is still 0 does it fall back to 5.
  if (digit < 1 || digit > 5) {
    if (s.frame_layout != 0) return;
    digit = 5;
  }
  s.frame_digit = digit;
  // Digits 1 to 3 give two frames, each with its own offset, and layout 1 (two x, y column pairs).
  // Digits 4 and 5 set only the first frame and layout 2 (x, y, z and angles).
  switch (digit) {
    case 1: s.frames = {3, 2}; s.offsets = {{{0.0, 0.0}, {7500.0, -121200.0}}}; s.frame_layout = 1; break;
    case 2: s.frames = {2, 1}; s.offsets = {{{7500.0, -121200.0}, {355500.0, 342000.0}}}; s.frame_layout = 1; break;
    case 3: s.frames = {1, 3}; s.offsets = {{{355500.0, 342000.0}, {0.0, 0.0}}}; s.frame_layout = 1; break;
    case 4: s.frames[0] = 1; s.offsets[0] = {355500.0, 342000.0}; s.frame_layout = 2; break;
    default: s.frames[0] = 4; s.offsets[0] = {0.0, 0.0}; s.frame_layout = 2; break;
  }
}

class Exporter {
 public:
  // Only the last decimal digit of mode is used: mode 23 gives digit 3.
  Exporter(Program& p, int iges_unit, int table_unit, int csv_unit, int mode)
      : p_(p), s_(p.IGES_STATE), table_unit_(table_unit), csv_unit_(csv_unit), mode_digit_(mode % 10) {
    // Kept in IGES_STATE for the writer routines while this export runs; run sets it back to 0 at
    // the end.
    s_.unit = iges_unit;
  }

  void run() {
    std::string time, date;
    UHRDAT(p_, time, date);
    s_.NOTE_HEIGHT = 500.0;
    // The frames must be set before listing_head, whose column heads name them, and before any
    // point is placed.
    set_frames(s_, mode_digit_);
    if (table_unit_ > 0)
      table_row(" \"Name\" \"Pos.\" \"x[mm]\" \"y[mm]\" \"z[mm]\" \"phi[Grad]\" \"theta[Grad]\" \"alpha[Grad]\"");
    // time "hh:mm:ss", date "dd.mm.yyyy"
    const std::string stamp = "13H" + date.substr(8, 2) + date.substr(3, 2) + date.substr(0, 2) + "." + time.substr(0, 2) +
                              time.substr(3, 2) + time.substr(6, 2);
    // From dd.mm.yyyy and hh:mm:ss the stamp becomes 13H followed by yymmdd.hhmmss, 13 characters
    // as its Hollerith count says. The IGES head is written before the listing opens and before
    // the walk.
    file_head(stamp);
    listing_head(date);
    walk();
    s_.unit = 0;
  }

 private:
  // --- the IGES file ---
  void file_head(const std::string& stamp) {
    // The IGES file's own name goes into the start text and, with its length as Hollerith count,
    // into the global section.
    const std::string name = p_.PATH_NAMES.slot[PATH_IGES_NAME].trimmed();
    s_.IGES_TEXT = "Dieses File wurde mit dem vortrefflichen Programm TARVO erzeugt" + std::string(9, ' ') +
                   "using die Anweisung    \"export,'" + name + "','I'," + fio::format_record("(I2)", {mode_digit_}) + "\"";
    IGS_ZEILE(p_, 1);
    // The two 29H fields count on 29 title characters.
    const std::string title(p_.PROGRAM_TITLE.text.view().substr(0, 29));
    int count = 0;
    const std::string scale = P_QUETSCH(1.0, "(f16.10)", count);
    s_.IGES_TEXT = "1H,,1H;,17HTARVO IGES-Export," + std::to_string(name.size()) + "H" + name + ",29H" + title + ",29H" +
                   title + ",32,75,6,75,15,," + scale + ",2,2HMM,1000,1.," + stamp + ",0.0001,200000.," +
                   "19HTarvo beam-line CAD,,9,0," + stamp + ",";
    IGS_ZEILE(p_, 2);
    // Reset before the first point; every EINTRAG_PUNKT call of this export gets this same
    // variable.
    point_flag_ = -1;
    // The Hollerith count 17 is the 13 characters of "TARVO-System " plus the system's first 4.
    s_.IGES_TEXT = "406,1,17HTARVO-System " + std::string(p_.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view().substr(0, 4)) + ",0,0,";
    DE_PREP(p_, 406, 0, 0, 0, 0, 0, 0, "00020301", 0, 0, 15, "", 0);
    IGS_ZEILE(p_, 4);
    s_.IGES_TEXT = "406,2,2.E5,2.E5,0,0,";
    DE_PREP(p_, 406, 0, 0, 0, 0, 0, 0, "00020301", 0, 0, 16, "", 0);
    IGS_ZEILE(p_, 4);
  }

  void iges_point(const FloorPoint& at) {
    // Elements whose kind gives no IGES point still get their listing lines and table rows.
    if (!points_) return;
    const ElementPosition& r = p_.ELEMENT_POSITION;
    s_.entry_phi = r.entry_azimuth;
    s_.exit_phi = r.exit_azimuth;
    // Placed in frame 0: x and y come from x_of and y_of, and the height from p[1].
    EINTRAG_PUNKT(p_, label_.view(), x_of(at, 0), y_of(at, 0), at.p[1], point_flag_);
  }

  // x adds the along-beam coordinate p[2] to the frame's x offset, and y adds the across
  // coordinate p[0] to its y offset. Offset (100, 200) and p (3, 4, 5) give x 105 and y 203.
  double x_of(const FloorPoint& at, int frame) const { return s_.offsets[static_cast<std::size_t>(frame)][0] + at.p[2]; }
  double y_of(const FloorPoint& at, int frame) const { return s_.offsets[static_cast<std::size_t>(frame)][1] + at.p[0]; }

  // --- the listing ---
  void listing_head(const std::string& date) {
    // The paged listing opened here is closed in walk after its last line.
    GRAPH_OPEN(p_, "PS4Q");
    PLOTSX(p_, 0.0f, 0.0f);
    PS_SEITE_LAYOUT(p_, "PS4Q", 2.5f, 2.5f, 0.0f, 2.0f, 2.0f, 1.0f, 0.0f);
    PS_SEITE_COLUMNS(p_, "Seite 000", 3, 9, 9);
    const std::string title(p_.SYSTEM_TITLE.title.view().substr(0, 72));
    PS_SEITE_TABS(p_, title, 0, 0);
    PS_SEITE_ROW(p_, 2, 2, 0.35f, 1.0f);
    int lines = 0;
    PS_SEITE_RULE(p_, 1, 1, 0.3f, 1.0f, lines);
    const std::string system(p_.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view().substr(0, 4));
    P_TEXT_AT(p_, 0.0f, 1.0f, 2, 2, 0.7f, system, static_cast<int>(system.size()));
    P_TEXT_AT(p_, 3.0f, 1.0f, 2, 2, 0.4f, title, static_cast<int>(title.size()));
    const std::string rux = "Ausgabedatum: " + date + "  -  RUX-Mittelpunkt:  x=" + number("(F8.1)", 348000.0) + " mm,  y=" +
                            number("(F8.1)", 463200.0) + " mm bezueglich KVB-NN";
    P_TEXT_AT(p_, 3.0f, 0.5f, 1, 3, 0.3f, rux, static_cast<int>(rux.size()));
    const std::string qev = std::string(29, ' ') + "QEV-Mittelpunkt:  x=" + number("(F8.1)", 355500.0) + " mm,  y=" +
                            number("(F8.1)", 342000.0) + " mm bezueglich KVB-NN";
    P_TEXT_AT(p_, 3.0f, 0.2f, 1, 3, 0.3f, qev, static_cast<int>(qev.size()));
    const std::string file = "File: " + EPS_GET_FILE_NAME(p_);
    const std::string used(used_part(file));
    P_TEXT_AT(p_, 3.0f, -0.1f, 1, 3, 0.3f, used, static_cast<int>(used.size()));
    PS_SEITE_SKIP(p_, 2);
    const std::string name1 = FRAME_NAMES[s_.frames[0]];
    const std::string heads = padded(" Geraet     Nomen", 60) + std::string(17, ' ') + "x" + std::string(12, ' ') + "y";
    // Layout 1 heads two x, y column pairs, one per frame; layout 2 heads one pair with z and the
    // three angles.
    if (s_.frame_layout == 1) {
      line(std::string(70, ' ') + "Position bezueglich " + name1 + std::string(10, ' ') + "Position bezueglich " +
           FRAME_NAMES[s_.frames[1]]);
      line(heads + std::string(21, ' ') + "x" + std::string(12, ' ') + "y  ");
    } else {
      line(std::string(75, ' ') + "Position bezueglich " + name1 + std::string(12, ' ') + "Orientierung [Grad]");
      line(heads + std::string(10, ' ') + "z" + std::string(13, ' ') + "phi" + std::string(6, ' ') + "theta" +
           std::string(5, ' ') + "alpha   ");
    }
    PS_SEITE_SKIP(p_, 1);
  }

  // Only the used part of the text is passed, together with its length.
  void line(const std::string& text) {
    const std::string used(used_part(text));
    PS_SEITE_LINE(p_, used, static_cast<int>(used.size()));
  }

  int lines_left() {
    int left = 0;
    // PS_SEITE_SET gives the lines still free on the current page.
    PS_SEITE_SET(p_, left);
    return left;
  }

  // A new page before a group whose first line finds `left` at or below `limit`.
  void break_before(int left, int limit) {
    // With limit 2, a group moves to a new page when 2 or fewer lines are left.
    if (left > limit) return;
    int side = 0, page = 0;
    PS_SEITE(p_, side, page);
  }

  std::string numbers(const FloorPoint& at) const {
    // Frame 0's x and y always come first. Layout 1 then adds frame 1's pair and returns; layout 2
    // adds the height and, when present, the angles in degrees.
    std::string text = number("(F13.4)", x_of(at, 0)) + number("(F13.4)", y_of(at, 0));
    if (s_.frame_layout == 1)
      return text + std::string(9, ' ') + number("(F13.4)", x_of(at, 1)) + number("(F13.4)", y_of(at, 1));
    text += number("(F11.4)", at.p[1]);
    if (at.with_angles)
      text += "    " + number("(F10.5)", at.angles[0] / DEGREE) + number("(F10.5)", at.angles[1] / DEGREE) +
              number("(F10.5)", at.angles[2] / DEGREE);
    return text;
  }

  // The text is cut or padded to 69 columns, so the numbers start at column 70.
  void element_line(const std::string& text, const FloorPoint& at) { line(padded(text, 69) + numbers(at)); }

  void label_over_next_line() {
    const std::string eight(label_.view().substr(0, 8));
    // The label is set beside the listing line that follows.
    P_TEXT_AT(p_, 2.2f, 0.0f, 1, 2, 0.38f, eight, static_cast<int>(eight.size()));
  }

  void distance_line(double d) { line(std::string(30, ' ') + "Abstand" + number("(F13.4)", d) + " mm"); }

  // --- the table ---
  void table_row(const std::string& text) { TABCSV(p_, text, table_unit_, csv_unit_); }

  // One point: the table row behind `lead` (label and tag in quotes), and the CSV row with the
  // label and the tag as fields of their own, quoted where they need it, and the header's eight
  // fields also where the point has no angles.
  void point_row(const std::string& lead, std::string_view label, std::string_view tag, const FloorPoint& at) {
    if (table_unit_ <= 0) return;
    std::string numbers = number("(F14.4)", x_of(at, 0)) + number("(F14.4)", y_of(at, 0)) + number("(F14.4)", at.p[1]);
    if (at.with_angles)
      numbers += number("(F14.7)", at.angles[0] / DEGREE) + number("(F14.7)", at.angles[1] / DEGREE) +
                 number("(F14.7)", at.angles[2] / DEGREE);
    // Table rows are always 150 characters, cut or padded.
    std::string full = (lead + numbers).substr(0, 150);
    full.resize(150, ' ');
    p_.units.write_record(table_unit_, full);
    std::string csv(numbers.size() + 8, ' ');
    // CSV_TAB turns the blanks between the numbers into ";" and the points into ",": "   105.0000
    // 203.0000" gives "105,0000;203,0000".
    const int n = CSV_TAB(numbers, csv);
    // The label and tag come first as fields of their own. Without angles, three empty fields keep
    // the row at the header's eight.
    p_.units.write_record(csv_unit_, csv_text_field(label) + ";" + csv_text_field(tag) + ";" +
                                         csv.substr(0, static_cast<std::size_t>(std::max(n, 0))) +
                                         (at.with_angles ? "" : ";;;"));
  }
  // The single row has an empty tag and first_row has tag A. Further rows leave the name empty and
  // carry M, T or E.
  void single_row(const FloorPoint& at) { point_row(" \"" + quoted_label_ + " \"\" ", label_text(), "", at); }
  void first_row(const FloorPoint& at) { point_row(" \"" + quoted_label_ + " \"A\"", label_text(), "A", at); }
  void further_row(char tag, const FloorPoint& at) {
    point_row(" \"\"" + std::string(9, ' ') + "\"" + tag + "\"", "", std::string(1, tag), at);
  }
  std::string label_text() const { return std::string(used_part(label_.view())); }

  // --- the walk ---
  FloorPoint entry() const {
    const ElementPosition& r = p_.ELEMENT_POSITION;
    return {r.entry, {r.entry_azimuth, r.entry_elevation, r.entry_roll}, true};
  }
  FloorPoint exit() const {
    const ElementPosition& r = p_.ELEMENT_POSITION;
    return {r.exit, {r.exit_azimuth, r.exit_elevation, r.exit_roll}, true};
  }
  FloorPoint centre(bool with_angles) const {
    const ElementPosition& r = p_.ELEMENT_POSITION;
    // The centre point takes the exit angles.
    return {r.centre, {r.exit_azimuth, r.exit_elevation, r.exit_roll}, with_angles};
  }

  // Length, middle and end lines; rows A, M, E; the middle point.
  void three_points(const std::string& kind, double length, int colour) {
    // The group needs room for its length, middle and end lines, hence limit 2.
    break_before(left_, 2);
    label_over_next_line();
    FloorPoint e = entry();
    // The listing's entry and exit lines carry no angles; only the middle line does.
    e.with_angles = false;
    FloorPoint x = exit();
    x.with_angles = false;
    element_line(kind + ": " + std::string(20, ' ') + "L\xe4nge " + number("(F12.4)", length) + " mm" + std::string(9, ' ') +
                     "Anfang:",
                 e);
    element_line(std::string(63, ' ') + "Mitte:", centre(true));
    element_line(std::string(64, ' ') + "Ende:", x);
    // Row A has the entry position but the exit angles, like rows M and E.
    FloorPoint a = entry();  // the entry point with the exit angles
    a.angles = exit().angles;
    first_row(a);
    further_row('M', centre(true));
    further_row('E', exit());
    // The colour is set before iges_point, which only writes when the element gives points.
    s_.POINT_COLOUR = colour;
    iges_point(centre(true));
  }

  // One listing line at X: position, absolute position or middle; one row; the point X unless `no_point`.
  void one_point(const std::string& text, int limit, bool no_point) {
    break_before(left_, limit);
    label_over_next_line();
    element_line(text, exit());
    single_row(exit());
    if (!no_point) iges_point(exit());
  }

  void dipole() {
    const ElementTable& t = p_.ELEMENT_TABLE;
    break_before(left_, 2);
    label_over_next_line();
    // Parameter 4 is printed as the bend angle in degrees and parameter 5 as the radius in mm.
    line(std::string(5, ' ') + "Dipol: " + std::string(18, ' ') + " Winkel" + number("(F13.8)", t.param(i_, 4)) + " Grad");
    element_line(std::string(31, ' ') + "Radius" + number("(F13.4)", t.param(i_, 5)) + " mm" + std::string(9, ' ') + "Anfang:",
                 entry());
    // The tangent point is listed without angles.
    element_line(std::string(47, ' ') + "Tangentenschnittpunkt:", centre(false));
    element_line(std::string(64, ' ') + "Ende:", exit());
    first_row(entry());
    further_row('T', centre(false));
    further_row('E', exit());
    s_.POINT_COLOUR = 7;
    iges_point(entry());
    iges_point(centre(false));
    // The later build adds the exit as a third IGES point.
    if (!p_.earlier_build()) iges_point(exit());
  }

  static std::string kind_name(int type) {
    switch (type) {
      case 17: return " h-Schlitz";
      case 18: return " v-Schlitz";
      case 29: return "h-Prof-Git";
      case 30: return "v-Prof-Git";
      default: return "  Stripper";
    }
  }

  static std::string multipole_name(int type, int subtype) {
    // A negative subtype gives blanks. Otherwise the subtype's last digit picks the name, and type
    // 21 tells a horizontal steerer from a vertical one.
    if (subtype < 0) return std::string(10, ' ');
    switch (subtype % 10) {
      case 1: return type == 21 ? " h-Steerer" : " v-Steerer";
      case 2: return " Quadrupol";
      case 3: return "  Sextupol";
      case 4: return "   Oktupol";
      case 5: return "   Dekapol";
      default: return std::string(10, ' ');
    }
  }

  // Handles element i_ by its kind; false when the kind gives nothing (no exit point kept).
  bool handle(int type) {
    const ElementTable& t = p_.ELEMENT_TABLE;
    // The earlier build gives IGES points only at dipoles (entry and tangent point) and strippers.
    points_ = !p_.earlier_build() || type == 5 || type == 6 || type == 33;
    const bool own_label = !t.label(i_).is_blank();
    const std::string at = ": ";
    switch (type) {
      case 1:
        // A marker without its own label is skipped and keeps no exit.
        if (!own_label) return false;
        s_.POINT_COLOUR = 5;
        one_point("     Marke" + at + std::string(48, ' ') + "Position:", 0, false);
        return true;
      case 3:
      case 4: {
        // The sign of parameter 5 is flipped for a reversed calculation; a negative value gives
        // colour 2, otherwise 4.
        const double k = p_.CALC_CONTROL.CALL_REVERSED ? -t.param(i_, 5) : t.param(i_, 5);
        three_points(" Quadrupol", t.param(i_, 4), k < 0.0 ? 2 : 4);
        return true;
      }
      case 5:
      case 6: dipole(); return true;
      case 15: one_point(" HF-System" + at + std::string(51, ' ') + "Mitte:", 0, false); return true;
      case 16: {
        const int sub = std::abs(t.subtype(i_));
        // Only subtypes ±4 and ±5 with a label are taken. They are listed and tabled without an
        // IGES point and followed by a blank listing line.
        if ((sub != 4 && sub != 5) || !own_label) return false;
        one_point("     Punkt" + at + std::string(39, ' ') + "absolute Position:", 1, true);
        PS_SEITE_SKIP(p_, 1);
        return true;
      }
      case 17:
      case 18:
        // A slit of zero length gives one listing line and one row at its exit, but its IGES point
        // is the centre.
        if (t.param(i_, 4) == 0.0) {
          s_.POINT_COLOUR = 6;
          break_before(left_, 0);
          label_over_next_line();
          element_line(kind_name(type) + at + std::string(48, ' ') + "Position:", exit());
          single_row(exit());
          iges_point(centre(true));
        } else {
          three_points(kind_name(type), t.param(i_, 4), 6);
        }
        return true;
      case 21:
      case 22: one_point(multipole_name(type, t.subtype(i_)) + at + std::string(51, ' ') + "Mitte:", 0, false); return true;
      case 23: three_points("  Solenoid", t.param(i_, 4), 6); return true;
      case 29:
      case 30:
      case 33:
        s_.POINT_COLOUR = type == 33 ? 6 : 3;
        one_point(kind_name(type) + at + std::string(48, ' ') + "Position:", 0, false);
        return true;
      default: return false;
    }
  }

  static bool measures_distance(int type) {
    // The same types that handle takes, except 15 and 23, so no gap is reported before those two.
    switch (type) {
      case 1: case 3: case 4: case 5: case 6: case 16: case 17: case 18: case 21: case 22: case 29: case 30: case 33:
        return true;
      default: return false;
    }
  }

  void walk() {
    ElementTable& t = p_.ELEMENT_TABLE;
    // The line is walked PERIOD_COUNT times, at least once; NEXTEL giving 0 ends a pass.
    int passes = std::max<int>(p_.CALC_CONTROL.PERIOD_COUNT, 1);
    NEXTEL_START(p_, 1, t.count, 1, 1);
    ELPIS(p_, 0);
    s_.last_exit_set = false;
    for (;;) {
      i_ = NEXTEL(p_);
      if (i_ == 0) {
        if (--passes <= 0) break;
        NEXTEL_START(p_, 1, t.count, 1, 1);
        continue;
      }
      // The free lines are read before anything of this element is written.
      left_ = lines_left();
      const int type = t.type(i_);
      ELPIS(p_, i_);
      const ElementPosition& r = p_.ELEMENT_POSITION;
      if (s_.last_exit_set && measures_distance(type)) {
        // The gap from the last kept exit to this entry. It is printed negative when this exit
        // lies nearer the last exit than this entry does: d 3 with the exit 1 away gives -3.
        const double d = distance(s_.last_exit, r.entry);
        if (d != 0.0) {
          break_before(left_, 0);
          distance_line(distance(s_.last_exit, r.exit) < d ? -d : d);
          left_ = lines_left();
          // After a printed gap the last exit moves here, even if handle then gives nothing.
          s_.last_exit = r.exit;
          s_.last_exit_set = true;
        }
      }
      const std::string used(used_part(p_.ELEMENT_WALK.WALK_LABEL.view()));
      label_ = p_.ELEMENT_WALK.WALK_LABEL;
      // The label with its closing quote, padded to 17, for the table rows that carry the name.
      quoted_label_ = padded(used + "\"", 17);
      // Elements of negative type, or whose kind gives nothing, leave the last exit as it was, or
      // as a gap line just set it.
      if (type < 0 || !handle(type)) continue;
      s_.last_exit = r.exit;
      s_.last_exit_set = true;
    }
    // The exit of the last element the walk placed, listed as the system's end.
    const FloorPoint last = exit();
    if (s_.last_exit_set) {
      const double d = distance(s_.last_exit, last.p);
      if (d > 0.0) {
        break_before(lines_left(), 1);
        distance_line(d);
        s_.last_exit = last.p;
      }
    }
    break_before(lines_left(), 0);
    element_line(std::string(58, ' ') + "Systemende:", last);
    // The listing is closed before the end's table row and IGES point.
    GRAPH_CLOSE(p_, "PS4Q");
    point_row(" \"Ende\"" + std::string(5, ' ') + "\"E\"", "Ende", "E", last);
    label_ = "";
    // The end point gets a blank label; label_ is cleared to match.
    EINTRAG_PUNKT(p_, std::string(16, ' '), x_of(last, 0), y_of(last, 0), last.p[1], point_flag_);
    IGS_ZEILE(p_, 5);
  }

  Program& p_;
  IgesState& s_;
  int table_unit_, csv_unit_, mode_digit_;
  int point_flag_ = -1;
  bool points_ = true;  // the current element gives IGES points
  // The element being handled, as NEXTEL returned it.
  int i_ = 0;
  // Lines left on the listing page, read before each element and again after a gap line.
  int left_ = 0;
  FixedText<16> label_;
  std::string quoted_label_;
};

}  // namespace

void TABCSV(Program& p, std::string_view line, int table_unit, int csv_unit) {
  // The table record is the line cut or blank-padded to 150 characters. The CSV record is
  // converted from it and cut back to its converted length n.
  std::string full(line.substr(0, 150));
  full.resize(150, ' ');
  p.units.write_record(table_unit, full);
  std::string csv(150, ' ');
  const int n = CSV_TAB(full, csv);
  p.units.write_record(csv_unit, csv.substr(0, static_cast<std::size_t>(std::max(n, 0))));
}

int IGES(Program& p, int iges_unit, int /*listing_unit*/, int table_unit, int csv_unit, int mode) {
  // Runs one whole export and returns 0 in every case.
  Exporter(p, iges_unit, table_unit, csv_unit, mode).run();
  return 0;
}

}  // namespace tarvo
