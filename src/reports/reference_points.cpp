// The reference-point table (REFP) with its PostScript pages and point set, and the IGES
// reference-point list (IGES_REFP) that drives it along the whole line.
#include "reports/reference_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "exchange/export_dispatcher.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/staged_files.h"
#include "interp/time_helpers.h"
#include "model/element_definition.h"
#include "model/element_walk.h"
#include "platform/fio/internal_file.h"
#include "platform/system/files.h"
#include "plotlib/eps_file_names.h"
#include "plotlib/plot_device.h"
#include "plotlib/text_pages.h"
#include "model/floor_plan.h"
#include "program/program.h"
#include "reports/csv_lines.h"
#include "interp/report_texts.h"

namespace tarvo {

namespace {

// Unit of the CSV file of a command-path list; open_list opens it and close_list, or the next
// open_list, closes it.
constexpr int CSV_UNIT = 27;
// Every text record is padded to this width, and it bounds both the list name (255 − 40 = 215
// characters) and the comment after the comment column.
constexpr int LINE_WIDTH = 255;
// The point set is written downwards from this slot: the cursor starts here, and the export takes
// slots cursor + 1 through 20000.
constexpr int TOP_SLOT = 20000;
constexpr const char* SHEET = "PS4Q";

// Only trailing blanks go; an empty or all-blank text gives an empty string.
std::string trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// One value in a Fortran edit descriptor, so "(F14.4)" always yields a 14-character field with
// four decimals.
std::string fixed(std::string_view format, double value) { return fio::format_record(format, {value}); }

// The result is always exactly `width` characters: longer text is cut and shorter text is filled
// with blanks.
std::string padded(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

// Radians to degrees, brought once into −180..180.
double WW(double radians) {
  // Example: 3.5 rad gives 200.54°, which becomes −159.46°.
  double d = radians * 180.0 / std::numbers::pi;
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

// This gives a comment column of 109 with the 8-character label or 117 with the 16-character one.
std::size_t label_width(const Program& p) { return p.earlier_build() ? 8 : 16; }

// The comment column begins after the label, the numbers and their blanks.
std::size_t comment_column(const Program& p) { return label_width(p) + 101; }

void write_line(Program& p, int unit, std::string_view text) { p.units.write_record(unit, padded(text, LINE_WIDTH)); }

// Trailing blanks are dropped so the page receives only the used part of the line and its length.
void ps_line(Program& p, std::string_view text) {
  const std::string used = trimmed(text);
  PS_SEITE_LINE(p, used, static_cast<int>(used.size()));
}

std::string heading_line(const RefpState& s) {
  return "----- " + trimmed(s.base_name) + " ----- " + s.date + " - " + s.time + " -----";
}

// The blanks before the column names cover the ten leading characters plus the label and the blank
// after it.
std::string column_head(const Program& p) {
  return std::string(10, ' ') + std::string(label_width(p) + 1, ' ') +
         "x[mm]         y[mm]         z[mm]       del[mm]      phi[Grad]  theta[Grad]  alpha[Grad]";
}

// The counter right-justified in three characters with at least two digits.
std::string counter_text(int counter) { return fio::format_record("(I3.2)", {counter}); }

// The name of PostScript file `counter` of the list: the first is the list's name with ".ps", each
// following one has its counter before the list's extension.
std::string page_file_name(const RefpState& s, int counter) {
  // Example: list "beam.txt" with extension_position 5 and counter 2 gives at = 4, so the name is
  // "beam" + " 02" + ".txt" + ".ps". With position 0 the counter goes at the end.
  const std::string name = trimmed(s.base_name);
  if (counter <= 1) return name + ".ps";
  const std::size_t at = s.extension_position > 0 ? static_cast<std::size_t>(s.extension_position - 1) : name.size();
  return name.substr(0, at) + counter_text(counter) + name.substr(at) + ".ps";
}

// Starts the PostScript file of the list (the first one, or with `next` the following one).
void start_postscript(Program& p, bool next) {
  RefpState& s = p.REFP_STATE;
  // Only a following file carries its counter in the page label; the first file keeps the fixed
  // label.
  std::string label = "Seite 000";
  if (next) {
    // The current file is closed and the counter is advanced before the new name is built, so the
    // name uses the new counter.
    GRAPH_CLOSE(p, SHEET);
    ++s.file_counter;
    label = "Seite 0" + counter_text(s.file_counter);
  }
  // The file name must be set before GRAPH_OPEN opens the sheet.
  EPS_SET_FILE_NAME(p, page_file_name(s, s.file_counter));
  GRAPH_OPEN(p, SHEET);
  PLOTSX(p, 0.0f, 0.0f);
  PS_SEITE_LAYOUT(p, SHEET, 2.5f, 2.5f, 0.0f, 2.0f, 2.0f, 1.0f, 0.0f);
  PS_SEITE_COLUMNS(p, label, 3, 9, 9);
  PS_SEITE_ROW(p, 1, 2, 0.3f, 1.0f);
  int lines = 0;
  PS_SEITE_RULE(p, 1, 1, 0.3f, 1.0f, lines);
  // The heading is passed with its negated length on both tabs; the column head then follows as
  // the first line of the page.
  const std::string heading = heading_line(s);
  const int n = static_cast<int>(heading.size());
  PS_SEITE_TABS(p, heading, -n, -n);
  PS_SEITE_REPEAT(p);
  ps_line(p, column_head(p));
  PS_SEITE_SKIP(p, 1);
}

// One record of the point set at the cursor; the set stops (with a message, once) before it
// would reach the elements of the beam line or the slot just above them, which the preparation
// pass uses.
void point_record(Program& p, std::string_view label, int type, int subtype, double p4, double p5 = 0.0,
                  double p6 = 0.0, double p7 = 0.0, double p8 = 0.0) {
  RefpState& s = p.REFP_STATE;
  // Once the set has stopped, every later record is dropped without a message.
  if (s.point_set_stopped) return;
  // Example: with 500 elements, records go down to slot 502; reaching slot 501 stops the set.
  if (s.cursor <= p.ELEMENT_TABLE.count + 1) {
    s.point_set_stopped = true;
    show_message(p, REPORTS_REFP_POINT_SET_FULL, {}, 1);
    return;
  }
  DEFELE8(p, s.cursor, label, 0, type, subtype, p4, p5, p6, p7, p8);
  // The cursor moves down after each record, so the next record takes the slot below.
  --s.cursor;
}

// Each point becomes two type-16 records: subtype 4 carries x, y and the first angle in degrees;
// subtype 5 carries z and the other two angles.
void floor_records(Program& p, const std::array<double, 6>& r) {
  point_record(p, "", 16, 4, r[0], r[1], WW(r[3]));
  point_record(p, "", 16, 5, r[2], WW(r[4]), WW(r[5]));
}

double distance(const std::array<double, 3>& a, const std::array<double, 6>& r) {
  // This is the straight-line distance over the three floor coordinates; the angles in r[3..5] are
  // ignored.
  return std::sqrt((r[0] - a[0]) * (r[0] - a[0]) + (r[1] - a[1]) * (r[1] - a[1]) + (r[2] - a[2]) * (r[2] - a[2]));
}

void open_list(Program& p, int unit, std::string_view label, std::string_view comment) {
  RefpState& s = p.REFP_STATE;
  if (s.open) {
    // A list left open ends before the new one starts.
    if (s.csv_open) p.units.close(CSV_UNIT);
    GRAPH_CLOSE(p, SHEET);
  }
  std::string base;
  // The CSV file counts as open only once the open below succeeds; the other path never opens one.
  s.csv_open = false;
  if (s.command_path) {
    std::string name;
    int slot_unit = 0;
    INIT_GETNAME(p, SLOT_OUTPUT_FILE, name, slot_unit);
    base = trimmed(name);
    // A ".txt" ending makes the list a continuation list and records the 1-based position of
    // ".txt". Example: "run.txt" gives position 4 and the CSV file "run.csv", while "run" gives
    // "run.csv" with no continuation.
    const bool txt = base.size() >= 4 && base.compare(base.size() - 4, 4, ".txt") == 0;
    s.continuation = txt;
    s.extension_position = txt ? static_cast<int>(base.find(".txt")) + 1 : 0;
    const std::string csv = (txt ? base.substr(0, base.size() - 4) : base) + ".csv";
    fio::OpenOptions o;
    o.file = csv;
    o.status = fio::FileStatus::Replace;
    s.csv_open = p.units.open(CSV_UNIT, o) == 0;
  } else {
    s.continuation = true;
    // Here the list name is the comment from column 9 on; IGES_REFP passes eight characters and
    // then its list name.
    base = comment.size() > 8 ? trimmed(comment.substr(8)) : std::string();
    const std::size_t igs = base.find(".igs");
    s.extension_position = igs == std::string::npos ? 0 : static_cast<int>(igs) + 1;
  }
  // Cutting the name also caps the extension position, so page_file_name never slices beyond the
  // name.
  const std::size_t room = LINE_WIDTH - 40;
  if (base.size() > room) {
    show_message(p, REPORTS_REFP_NAME_CUT, {static_cast<int>(room)}, 1);
    base.resize(room);
    s.extension_position = std::min(s.extension_position, static_cast<int>(room));
  }
  s.base_name = base;
  // Counter 1 makes the first PostScript file the plain name with ".ps".
  s.file_counter = 1;
  // Time and date must be read before start_postscript and the text heading, because both take
  // them from the state.
  UHRDAT(p, s.time, s.date);
  start_postscript(p, false);
  write_line(p, unit, heading_line(s));
  write_line(p, unit, "");
  write_line(p, unit, column_head(p));
  write_line(p, unit, "");
  // The leading ";" leaves the first CSV field for the label.
  if (s.csv_open) p.units.write_record(CSV_UNIT, ";x[mm];y[mm];z[mm];del[mm];phi[Grad];theta[Grad];alpha[Grad]");
  s.open = true;
  // With no previous point, the first point of a new list prints no distance, draws no drift and
  // gets no bend vertices.
  s.previous_point_set = false;
  s.bend = false;
  s.last_element = 0;
  s.cursor = TOP_SLOT;
  s.point_set_stopped = false;
  const std::string second(padded(comment, 8));
  // Every list begins its point set with these three records: the padded label, the first eight
  // characters of the comment, and a third type-37 record.
  point_record(p, padded(label, label_width(p)), 37, 3, 0.0, 180.0, 21.0, -1000.0, 600.0);
  point_record(p, second, 37, 3, 0.0, 0.0, 0.0, 1000.0, 600.0);
  point_record(p, "", 37, 11, 700.0, 700.0, 1.5);
}

// The bend vertices between the previous point and `element` (command path): the centre of every
// dipole that is switched on, unless an active floor-position element lies in that stretch.
void bend_vertices(Program& p, int element) {
  RefpState& s = p.REFP_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int from = s.last_element + 1, to = element - 1;
  // If the element directly follows the last listed one, there is no stretch between them to
  // search.
  if (from > to) return;
  NEXTEL_START(p, from, to, 1, 1);
  // This first pass only decides whether to go on: one active floor-position element (type 16,
  // subtype ±4 or ±5, coupling ≥ 0) means no vertices at all.
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    const int sub = std::abs(t.subtype(i));
    if (t.type(i) == 16 && (sub == 4 || sub == 5) && t.coupling(i) >= 0) return;
  }
  NEXTEL_START(p, from, to, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    // ELPIS runs for each element in the stretch, so the position has reached dipole i when LOCUS
    // with element 0 reads it.
    ELPIS(p, i);
    if (t.type(i) != 5 && t.type(i) != 6) continue;
    std::array<double, 6> r{};
    p.LOCUS_STATE.type = t.type(i);
    LOCUS(p, 0, 2, r);
    const double d = distance(s.previous_point, r);
    // Each vertex becomes the new previous point, so the drifts chain from one vertex to the next
    // and then to the listed point.
    s.previous_point = {r[0], r[1], r[2]};
    floor_records(p, r);
    point_record(p, "", 2, 1, -d);
    // The bend flag makes the next table line leave out the distance and the angles, and makes its
    // CSV line leave those fields empty.
    s.bend = true;
  }
}

std::string table_line(const Program& p, std::string_view label, const std::array<double, 6>& r,
                       std::string_view comment) {
  const RefpState& s = p.REFP_STATE;
  std::string line = padded(label, label_width(p)) + "  " + fixed("(F14.4)", r[0]) + fixed("(F14.4)", r[1]) +
                     fixed("(F14.4)", r[2]);
  // The distance appears only when it runs straight from the previous listed point, that is, with
  // no bend vertex in between.
  if (!s.bend && s.previous_point_set) line += fixed("(F14.4)", s.del);
  // Padding to label width + 58 aligns the angle columns whether or not a distance was printed.
  // With 16 characters: 16 + 2 + 3·14 = 60, and the distance brings it to 74.
  line = padded(line, label_width(p) + 58) + "  ";
  if (!s.bend) line += fixed("(F13.5)", WW(r[3])) + fixed("(F13.5)", WW(r[4])) + fixed("(F13.5)", WW(r[5]));
  return padded(line, comment_column(p)) + trimmed(comment);
}

// The CSV line of a point: label and comment one field each, the numbers with decimal commas.
std::string csv_line(const Program& p, std::string_view label, const std::array<double, 6>& r,
                     std::string_view comment) {
  const RefpState& s = p.REFP_STATE;
  std::string numbers = fixed("(F14.4)", r[0]) + fixed("(F14.4)", r[1]) + fixed("(F14.4)", r[2]);
  if (s.bend) {
    numbers += ";;;;";
  } else {
    // Without a previous point, the lone ";" keeps the distance field empty so the angles stay in
    // their columns.
    numbers += s.previous_point_set ? fixed("(F14.4)", s.del) : std::string(";");
    numbers += "  " + fixed("(F13.5)", WW(r[3])) + fixed("(F13.5)", WW(r[4])) + fixed("(F13.5)", WW(r[5]));
  }
  std::string csv(numbers.size() + 8, ' ');
  // CSV_TAB writes the fields into `csv` and returns their length; a negative length yields no
  // fields.
  const int n = CSV_TAB(numbers, csv);
  const std::string fields = csv.substr(0, static_cast<std::size_t>(std::max(n, 0)));
  // A blank label: the line begins "; " and then the x value.
  const std::string lead = trimmed(label).empty() ? std::string("; ") : csv_text_field(label) + ";";
  return lead + fields + ";" + csv_text_field(comment);
}

void point(Program& p, int unit, int element, std::string_view label, std::string_view comment) {
  RefpState& s = p.REFP_STATE;
  // A negative element writes nothing and leaves every part of the state unchanged.
  if (element < 0) return;
  if (s.command_path && s.previous_point_set) bend_vertices(p, element);
  std::array<double, 6> r{};
  // Kinds 1, 2 and 3 select LOCUS modes 3, 2 and 1.
  LOCUS(p, element, 4 - s.kind, r);
  // When bend vertices were written, the previous point is the last vertex, so this is the
  // distance from it.
  if (s.previous_point_set) s.del = distance(s.previous_point, r);
  std::string text(comment);
  // There is room for 138 comment characters with the 16-character label and 146 with the
  // 8-character one; a longer comment is cut with a message.
  const std::size_t room = LINE_WIDTH - comment_column(p);
  if (trimmed(text).size() > room) {
    show_message(p, REPORTS_REFP_COMMENT_CUT, {static_cast<int>(room)}, 1);
    text = trimmed(text).substr(0, room);
  }
  const std::string line = table_line(p, label, r, text);
  write_line(p, unit, line);
  ps_line(p, line);
  if (s.command_path && s.csv_open) p.units.write_record(CSV_UNIT, csv_line(p, label, r, text));
  // The bend flag is cleared only after the line is written, so it applies to exactly one point.
  s.bend = false;
  floor_records(p, r);
  if (s.label_marker) point_record(p, padded(label, label_width(p)), 1, 1, 0.0);
  // The drift record carries the distance as a negative length, the same form bend_vertices uses.
  if (s.previous_point_set && s.connecting_drift) point_record(p, "", 2, 1, -s.del);
  s.previous_point = {r[0], r[1], r[2]};
  s.previous_point_set = true;
  s.last_element = element;
}

void close_list(Program& p) {
  RefpState& s = p.REFP_STATE;
  if (s.csv_open) p.units.close(CSV_UNIT);
  s.csv_open = false;
  GRAPH_CLOSE(p, SHEET);
  s.open = false;
  // The files of a longer list written before under these names go with this list's files: the
  // list's pages are those it wrote.
  if (!s.continuation) return;
  // Only continuation lists do this. Numbered files beyond this list's last page are deleted in
  // order until the first missing one, up to counter 999.
  for (int counter = s.file_counter + 1; counter <= 999; ++counter) {
    const std::string older = page_file_name(s, counter);
    if (!sys::file_exists(older)) break;
    remove_with_open_set(p, older);
  }
}

}  // namespace

void REFP(Program& p, int unit, int mode, int element, std::string_view label, std::string_view comment) {
  RefpState& s = p.REFP_STATE;
  // The path is chosen again on every call, so the same list can be fed from either unit.
  s.command_path = unit == p.UNIT_TABLE[UNIT_OUTPUT_FILE];
  // An element number beyond the table is clamped to its last element.
  element = std::min(element, p.ELEMENT_TABLE.count);
  if (mode == 100) {
    // Mode 100 changes nothing else; in a list that is not a continuation list it does nothing.
    if (s.open && s.continuation) start_postscript(p, true);
    return;
  }
  if (mode < 0) {
    // A negative mode keeps the marker and drift choices of the last non-negative mode.
    s.kind = mode;
  } else {
    // Example: mode 12 gives kind 2 with no label marker and a drift; mode 2 gives both; mode 22
    // gives a marker and no drift; mode 31 gives kind 1 with neither.
    s.kind = mode % 10;
    const int t = mode / 10;
    s.label_marker = t % 2 == 0;
    s.connecting_drift = mode < 20;
  }
  // Modes such as −5 or 7 end here without any effect.
  if (s.kind < -3 || s.kind > 3) return;
  if (s.kind == -1) {
    open_list(p, unit, label, comment);
    return;
  }
  if (!s.open) {
    show_message(p, REPORTS_REFP_NOT_OPEN, {}, 1);
    return;
  }
  switch (s.kind) {
    case -2:
      // The point set is exported only when records lie below the top slot; the export covers
      // cursor + 1 through 20000.
      if (s.cursor < TOP_SLOT) EXPORT(p, trimmed(s.base_name) + ".jix", "M", -2, s.cursor + 1, TOP_SLOT);
      close_list(p);
      return;
    case -3: close_list(p); return;
    case 0:
      write_line(p, unit, "");
      PS_SEITE_SKIP(p, 1);
      if (s.command_path && s.csv_open) p.units.write_record(CSV_UNIT, " ");
      // A gap makes the next point start fresh: it gets no distance, no drift and no bend
      // vertices.
      s.previous_point_set = false;
      return;
    default: point(p, unit, element, label, comment); return;
  }
}

namespace {

// The points an element gives in the IGES reference-point list: code and text of each.
struct ListedPoint {
  // Codes 1, 2 and 3 are the REFP modes for entrance, centre and exit.
  int code;
  const char* text;
};

std::vector<ListedPoint> listed_points(int type, int subtype, bool labelled) {
  switch (type) {
    // Markers, profile monitors and strippers are listed only when they carry a label.
    case 1: return labelled ? std::vector<ListedPoint>{{2, "marker"}} : std::vector<ListedPoint>{};
    case 3:
    case 4: return {{2, "center of quadrupole magnet"}};
    case 5:
    case 6: return {{1, "entrance of dipole magnet"}, {2, "center of dipole magnet"}, {3, "exit of dipole magnet"}};
    case 15: return {{2, "center of rf system"}};
    case 17:
    case 18: return {{2, "location of slit"}};
    case 21:
    case 22: {
      // Example: subtype −23 gives order 3, a sextupole.
      const int order = std::abs(subtype) % 10;
      if (order == 1) return {{2, "center of steerer"}};
      if (order == 3) return {{2, "center of sextupole"}};
      return {{2, "center of multipole"}};
    }
    case 23: return {{2, "center of solenoid"}};
    case 29:
    case 30: return labelled ? std::vector<ListedPoint>{{2, "location of profile monitor"}} : std::vector<ListedPoint>{};
    case 33: return labelled ? std::vector<ListedPoint>{{2, "location of stripper"}} : std::vector<ListedPoint>{};
    default: return {};
  }
}

}  // namespace

int IGES_REFP(Program& p, int unit, int mode, std::string_view csv_name) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::string name = trimmed(csv_name);
  // Example: "beam.csv" gives "beam.txt"; a name of four characters or fewer gives just ".txt".
  const std::string list = name.substr(0, name.size() > 4 ? name.size() - 4 : 0) + ".txt";
  const std::string blank(label_width(p), ' ');
  REFP(p, unit, -1, 0, padded("labr", label_width(p)), "labl    " + list);
  // The element walk runs once for each period, and at least once.
  int passes = std::max<int>(p.CALC_CONTROL.PERIOD_COUNT, 1);
  NEXTEL_START(p, 1, t.count, 1, 1);
  ELPIS(p, 0);
  for (;;) {
    const int i = NEXTEL(p);
    if (i == 0) {
      if (--passes <= 0) break;
      NEXTEL_START(p, 1, t.count, 1, 1);
      continue;
    }
    ELPIS(p, i);
    // REFP is called with element 0, so the point comes from the position ELPIS has just reached,
    // read with this element's type.
    p.LOCUS_STATE.type = t.type(i);
    int left = 0;
    PS_SEITE_SET(p, left);
    // When the count PS_SEITE_SET gives back is below 3, the list moves on to its next PostScript
    // file before this element's points.
    if (left < 3) REFP(p, unit, 100, 0, blank, " ");
    const std::string label(t.label(i).view().substr(0, label_width(p)));
    const bool labelled = label.find_first_not_of(' ') != std::string::npos;
    for (const ListedPoint& at : listed_points(t.type(i), t.subtype(i), labelled))
      REFP(p, unit, at.code, 0, at.code == 2 ? std::string_view(label) : std::string_view(blank), at.text);
  }
  // A mode above 10 closes with −2, which also exports the point set.
  REFP(p, unit, mode > 10 ? -2 : -3, 0, blank, " ");
  return 0;
}

}  // namespace tarvo
