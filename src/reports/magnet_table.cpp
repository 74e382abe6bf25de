// The magnet table (export letter "Q"): a header block, a quadrupole section and a dipole section,
// each present only when it has a row. The CSV rows are the text rows compacted by CSVZ, with the
// label and second name as whole text fields in front.
#include "reports/magnet_table.h"

#include <cmath>
#include <string>
#include <vector>

#include "interp/time_helpers.h"
#include "model/attribute_sets.h"
#include "model/field_values.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "reports/csv_lines.h"

namespace tarvo {

namespace {

// In write_header the energy per mass unit is this value times γ − 1. A velocity entry of 10 gives
// β 0.1 and γ 1.0050378, so about 4.6927 MeV/u.
constexpr double MASS_UNIT = 931.494043;           // MeV
constexpr double RIGIDITY_FACTOR = 3.3356409519815204;  // Bρ [T·m] per GeV/c

// Columns 1–19 hold a blank, the label, two blanks and the name, as in the dipole format. Items 7
// and 9 (the A5 fields after minimum and maximum) carry the limit flags; in the dipole format
// these are items 10 and 12.
constexpr std::string_view QUAD_ROW = "(1X,A8,2X,A8,F11.4,F11.4,A5,F11.4,1X,F14.4,A5,2X,F14.4,A5,3X,F10.3,F10.3)";
constexpr std::string_view DIPOLE_ROW =
    "(1X,A8,2X,A8,F11.5,F12.4,A8,F11.4,5X,F11.5,F11.5,F10.5,F11.5,A5,F11.5,A5,3X,F10.3,F10.3)";

// A head block is written just before the first row of its section, so a section without rows
// leaves no head.
const std::vector<std::string> QUAD_HEAD = {
    "", "", " Quadrupole magnets:", " " + std::string(18, '='), "",
    " name      type     eff.length   gradient  focus  normalized  min.gradient <min    max.gradient >max   x-radius  y-radius",
    "                          [mm]      [T/m]           [1/m]          [T/m]                [T/m]              [mm]      [mm]",
    ""};
const std::vector<std::string> DIPOLE_HEAD = {
    "", "", " Dipole magnets:", " " + std::string(14, '='), "",
    " name      type          angle      radius  bend   arc length  entrance angle exit angle     field  min.field <min  "
    "max.field >max   half width  half gap",
    "                         [deg]        [mm]               [mm]           [deg]      [deg]       [T]        [T]       "
    "      [T]              [mm]      [mm]",
    ""};
// Both CSV heads name 16 columns. The quadrupole head ends in three empty ones, matched by the
// ";;;" that row appends to each quadrupole row.
const std::vector<std::string> QUAD_CSV_HEAD = {
    "type;name;properties;eff.length;gradient;focus;normalized;min.gradient;<min;max.gradient;>max;x-radius;y-radius;;;",
    ";;;[mm];[T/m];;[1/m];[T/m];;[T/m];;[mm];[mm];;;"};
const std::vector<std::string> DIPOLE_CSV_HEAD = {
    "type;name;properties;angle;radius;bend;arc length;entrance angle;exit angle;field;min.field;<min;max.field;>max;"
    "half width;half gap",
    ";;;[deg];[mm];;[mm];[deg];[deg];[T];[T];;[T];;[mm];[mm]"};

// Holds the units chosen by MAGTAB. A unit of −1 switches that form off everywhere, so one row
// call serves text only, CSV only or both.
struct Output {
  Program& p;
  int text_unit = -1;  // −1: no text table
  int csv_unit = -1;   // −1: no CSV table
  bool decimal_comma = false;
  // MAGTAB clears this before each section; row sets it once the heads are written.
  bool section_open = false;

  void text(const std::string& line) const { p.units.write_record(text_unit, line); }
  void lines(int unit, const std::vector<std::string>& block) const {
    for (const std::string& l : block) p.units.write_record(unit, l);
  }
  // One magnet: the text row (with text flags) and the CSV row (with CSV flags).
  void row(int i, char kind, std::string_view format, std::vector<fio::OutItem> items, std::size_t low, std::size_t high,
           bool low_flag, bool high_flag, const std::vector<std::string>& head, const std::vector<std::string>& csv_head) {
    if (!section_open) {
      if (text_unit >= 0) lines(text_unit, head);
      if (csv_unit >= 0) lines(csv_unit, csv_head);
      section_open = true;
    }
    const ElementTable& t = p.ELEMENT_TABLE;
    if (text_unit >= 0) {
      // In text, a flag column shows "!" or a blank.
      items[low] = std::string_view(low_flag ? "!" : " ");
      items[high] = std::string_view(high_flag ? "!" : " ");
      text(fio::format_record(format, items));
    }
    if (csv_unit >= 0) {
      // In CSV, an unflagged column is "?" instead of a blank. CSVZ drops the "?" but lets it end
      // a run of blanks, so the column survives as an empty field ("100.0000;;200.0000") instead
      // of merging with its neighbours.
      items[low] = std::string_view(low_flag ? "!" : "?");
      items[high] = std::string_view(high_flag ? "!" : "?");
      // Label and second name are whole fields; the numbers follow from column 20 of the row.
      std::string numbers = " " + fio::format_record(format, items).substr(19);
      // The leading blank becomes the ";" after the name field. Characters of `numbers` past
      // position n are left over from the compaction, so only the first n are used.
      const int n = CSVZ(numbers, decimal_comma);
      std::string row = std::string(1, kind) + ";" + csv_text_field(t.label(i).view()) + ";" +
                        csv_text_field(t.ELEMENT_NOMEN[i].view().substr(0, 8)) + numbers.substr(0, static_cast<std::size_t>(n));
      if (kind == 'Q') row += ";;;";
      p.units.write_record(csv_unit, row);
    }
  }
};

// Writes only to the text unit, so MAGTAB calls it only when a text table is requested.
void write_header(Program& p, const Output& out) {
  const BeamState& b = p.BEAM_STATE;
  std::string time;
  std::string date;
  UHRDAT(p, time, date);
  // velocity is read as a percentage of c.
  const double beta = b.velocity / 100.0;
  const double energy = MASS_UNIT * (1.0 / std::sqrt(1.0 - beta * beta) - 1.0);
  out.text(" Table of all magnets of the beamline " + std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + ":");
  out.text(" " + std::string(41, '='));
  // The title is cut to 76 characters with trailing blanks removed. A blank title gives an empty
  // string, since npos + 1 is 0.
  std::string title(p.SYSTEM_TITLE.title.view().substr(0, 76));
  title.erase(title.find_last_not_of(' ') + 1);
  out.lines(out.text_unit, {"", "", " " + date + " - " + time + "   -   " + title, "", ""});
  constexpr std::string_view caption = "(A19,F12.5,A)";
  out.text(fio::format_record(caption, {std::string_view("              mass:"), b.mass_number, std::string_view(" mass units")}));
  out.text(fio::format_record(caption, {std::string_view("            charge:"), b.charge_state, std::string_view(" ")}));
  out.text(fio::format_record(caption, {std::string_view("            energy:"), energy, std::string_view(" MeV/u")}));
  out.text(fio::format_record(caption, {std::string_view(" magnetic rigidity:"), RIGIDITY_FACTOR * b.momentum_per_charge,
                                        std::string_view(" Tm")}));
}

// The field limits of element i's attribute set (which stays the current set).
void limits(Program& p, int i, double& bmin, double& bmax) {
  // GET_ATTR makes the element's set the current one, and both limits are read from it.
  GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i]);
  bmin = p.ATTRIBUTE_SETS.current()[A_Bmin];
  bmax = p.ATTRIBUTE_SETS.current()[A_Bmax];
}

void quadrupole(Program& p, Output& out, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double g = std::abs(ELTES(p, i, p.ELEMENT_RECORD2[i].momentum));
  double bmin = 0.0;
  double bmax = 0.0;
  limits(p, i, bmin, bmax);
  const double s = t.param(i, 5);
  // Squaring param 5 drops its sign, so the normalized value takes its sign from param 4 alone.
  // The sign of param 5 chooses "F" or "D" instead.
  const double normalized = s * s * t.param(i, 4) * 1000.0;
  const std::string label(t.label(i).view());
  const std::string name(t.ELEMENT_NOMEN[i].view());
  // A lower-limit flag is never set with the default minimum of 0, since g is a magnitude. The
  // upper flag needs bmax > 0, so a zero maximum means no upper check.
  out.row(i, 'Q', QUAD_ROW,
          {std::string_view(label), std::string_view(name), t.param(i, 4), g, std::string_view(s < 0.0 ? "F" : "D"),
           normalized, bmin, std::string_view(), bmax, std::string_view(), t.param(i, 6), t.param(i, 7)},
          7, 9, g < bmin, bmax > 0.0 && g > bmax, QUAD_HEAD, QUAD_CSV_HEAD);
}

void dipole(Program& p, Output& out, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(i);
  const double field = std::abs(ELTES(p, i, p.ELEMENT_RECORD2[i].momentum));
  double bmin = 0.0;
  double bmax = 0.0;
  limits(p, i, bmin, bmax);
  // An element of type type + 2 directly before or after the dipole supplies its entrance or exit
  // angle, and without one the angle is 0. The index checks keep both look-ups within 1..count.
  double entrance = i > 1 && t.type(i - 1) == type + 2 ? t.param(i - 1, 4) : 0.0;
  double exit = i < t.count && t.type(i + 1) == type + 2 ? t.param(i + 1, 4) : 0.0;
  const double radius = t.param(i, 5);
  std::string direction = type == 5 ? "  right " : "  down  ";
  // A negative radius flips both edge angles and turns type 5 from right to left and type 6 from
  // down to up. Angle and radius themselves are printed as magnitudes.
  if (radius < 0.0) {
    entrance = -entrance;
    exit = -exit;
    direction = type == 5 ? "  left  " : "  up    ";
  }
  // The arc keeps the sign of radius × angle, unlike the printed angle and radius.
  const double arc = radius * t.param(i, 4) * p.BEAM_STATE.degree_factor;
  const std::string label(t.label(i).view());
  const std::string name(t.ELEMENT_NOMEN[i].view());
  out.row(i, 'B', DIPOLE_ROW,
          {std::string_view(label), std::string_view(name), std::abs(t.param(i, 4)), std::abs(radius),
           std::string_view(direction), arc, entrance, exit, field, bmin, std::string_view(), bmax, std::string_view(),
           t.param(i, 6), t.param(i, 7)},
          10, 12, field < bmin, bmax > 0.0 && field > bmax, DIPOLE_HEAD, DIPOLE_CSV_HEAD);
}

}  // namespace

// Compacts a fixed-width row in place. Each run of blanks becomes one ";", "?" is dropped but lets
// the next run give a ";", and "." becomes "," under decimal_comma. For example "  1.5   ?  2"
// becomes ";1.5;;2".
int CSVZ(std::string& line, bool decimal_comma) {
  const std::size_t used = line.find_last_not_of(' ') + 1;  // npos + 1 = 0 for a blank line
  std::size_t k = 0;
  bool allowed = true;
  for (std::size_t j = 0; j < used; ++j) {
    const char c = line[j];
    if (c == ' ') {
      if (allowed) line[k++] = ';';
      allowed = false;
    } else if (c == '.') {
      line[k++] = decimal_comma ? ',' : '.';
    } else if (c == '?') {
      allowed = true;
    } else {
      line[k++] = c;
      allowed = true;
    }
  }
  // The length of the compacted text; characters past it keep their old content. Trailing blanks
  // are never read, and a blank line gives 0.
  return static_cast<int>(k);
}

int MAGTAB(Program& p, int unit1, int unit2, int mode) {
  // Modes outside 1..5 write nothing.
  if (mode < 1 || mode > 5) return 0;
  Output out{p};
  bool& comma = p.MAGNET_TABLE_STATE.decimal_comma;
  // Modes 2 and 3 choose decimal commas, 4 and 5 points. The choice is kept in MAGNET_TABLE_STATE,
  // so mode 1, which writes no CSV, leaves it unchanged.
  if (mode == 2 || mode == 3) comma = true;
  if (mode == 4 || mode == 5) comma = false;
  out.decimal_comma = comma;
  // Mode 1 writes text on unit1; modes 2 and 4 write CSV on unit1; modes 3 and 5 write text on
  // unit1 and CSV on unit2.
  if (mode == 1 || mode == 3 || mode == 5) out.text_unit = unit1;
  if (mode == 2 || mode == 4) out.csv_unit = unit1;
  if (mode == 3 || mode == 5) out.csv_unit = unit2;
  if (out.text_unit >= 0) write_header(p, out);
  const ElementTable& t = p.ELEMENT_TABLE;
  out.section_open = false;
  // Element 1 is never listed. Quadrupoles (type 3) and then dipoles (types 5 and 6) follow in
  // element order.
  for (int i = 2; i <= t.count; ++i) {
    if (t.type(i) == 3) quadrupole(p, out, i);
  }
  out.section_open = false;
  for (int i = 2; i <= t.count; ++i) {
    if (t.type(i) == 5 || t.type(i) == 6) dipole(p, out, i);
  }
  return 0;
}

}  // namespace tarvo
