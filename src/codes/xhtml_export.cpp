// The XHTML element table: a page with a style sheet, the system title with the export time, and
// one table row per element the line passes through (the shared walk of the lattice writers), in
// the order the beam meets them, numbered as the element listing numbers them and its type cell
// coloured by type.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "codes/lattice_expansion.h"
#include "codes/madx_text.h"
#include "codes/markup_text.h"
#include "codes/xml_export.h"
#include "interp/output_path.h"
#include "model/element_types.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_EXPORT_FINISHED = 2910;  // " export finished" in the dialog language

constexpr std::array<std::string_view, 17> STYLE_RULES = {
    "body { margin:0px; padding: 40px; background-color:white; font-family:Arial,Verdana,Helvitica,sans-serif; "
    "font-size:11px; text-align:center; }",
    "table { font-family:Arial,Verdana,Helvitica,sans-serif; font-size:11px; align: center; border-radius 7px; "
    "-moz-border-radius: 7px; -webkit-border-radius: 7px; border:1px solid silver; background-color: gainsboro; "
    "width: 100%; }",
    "table th { border-radius 7px; -moz-border-radius: 7px 7px 7px 7px; -webkit-border-radius: 7px 7px 7px 7px; "
    "border:1px solid silver; background-color: silver; font-weight:bold; text-align: left; padding: 0px 5px 0px "
    "5px;}",
    "table td { text-align: left; padding: 0px 2px 0px 2px; border-bottom:1px solid silver;}",
    "table td.right { text-align: right; padding: 0px 2px 0px 2px; }",
    "table td.typ02 { background-color:white; }",
    "table td.typ03 { background-color:red; }",
    "table td.typ04 { background-color:red; }",
    "table td.typ05 { background-color:cyan; }",
    "table td.typ06 { background-color:cyan; }",
    "table td.typ07 { background-color:lightcyan; }",
    "table td.typ21 { background-color:lightpink; }",
    "table td.typ22 { background-color:lightpink; }",
    "table td.typ29 { background-color:lightgreen; }",
    "table td.typ30 { background-color:lightgreen; }",
    "table td.red   { background-color:red; color: white; }",
    "table td.blue  { background-color:blue; color: white; }",
};

// Named entities need the DTD, which an offline reader never loads: numeric references instead.
constexpr std::string_view NBSP_CELL = "<td class=\"right\">&#160;</td>";

std::string fixed(double value, std::string_view format) { return fio::format_record(format, {value}); }

// Type 3 skips the typNN classes and is coloured by the sign of its strength: a negative norm
// gives the "red" class, zero or positive gives "blue". Other types get "typ" plus the type as two
// zero-padded digits, so type 5 becomes "typ05"; a type with no rule in STYLE_RULES gets no
// colour.
std::string type_cell(const ElementView& v) {
  const std::string name = std::string(type_long_name(v.type).view());
  if (v.type == 3) return std::string(v.norm < 0.0 ? "<td class=\"red\">" : "<td class=\"blue\">") + name + "</td>";
  std::string cell = "<td class=\"typ" + fio::format_record("(I2.2)", {v.type}) + "\">" + name;
  if (v.type == 21 || v.type == 22) {
    static constexpr std::array<std::string_view, 6> KINDS = {" (Dipole)",  " (Quadrupole)", " (Sextupole)",
                                                              " (Octupole)", " (Decapole)",   " (Dodecapole)"};
    // Only orders 0 to 5 name a kind; any other value leaves the cell with just the type name.
    const int m = multipole_order(v.subtype);
    if (m >= 0 && m < static_cast<int>(KINDS.size())) cell += KINDS[static_cast<std::size_t>(m)];
  }
  return cell + "</td>";
}

// A strength in fixed point when that shows it to four places, else in exponent form.
std::string strength_number(double value) {
  const double a = std::fabs(value);
  if (a == 0.0 || (a >= 0.01 && a < 9999.0)) return fixed(value, "(F10.4)");
  return fixed(value, "(1PE11.4)");
}

// In a reversed call parameter 5 changes sign.
std::string strength_cell(const Program& p, const ElementView& v, bool reversed) {
  // The multipole strength is read again from parameter 5 of the element table rather than from
  // the view, so reversing it here is separate from reverse_strengths in row.
  if (v.type == 21 || v.type == 22) {
    // The integrated strength of the multipole's own order, as the MAD-X file writes it.
    const int m = multipole_order(v.subtype);
    // A subtype with no multipole order gives an empty right-aligned cell.
    if (m < 0) return std::string(NBSP_CELL);
    const double p5 = p.ELEMENT_TABLE.param(v.number, 5);
    const double knl = multipole_knl(reversed ? 0.0 - p5 : p5, m);
    // The unit carries the order, so order 2 prints as rad⋅m^-2; &#8901; is the dot operator as a
    // numeric reference.
    return "<td class=\"right\">" + strength_number(knl) + " rad&#8901;m^-" + std::to_string(m) + "</td>";
  }
  // Types 3 and 4 show the view's norm, which row has already sign-changed for a reversed call.
  if (v.type == 3 || v.type == 4) return "<td class=\"right\">" + fixed(v.norm, "(F10.4)") + " m^-1</td>";
  return std::string(NBSP_CELL);
}

std::string angle_cell(const Program& p, const ElementView& v) {
  // Only types 5 to 8 have an angle cell: parameter 4 with a degree sign; all other types get an
  // empty cell.
  if (v.type < 5 || v.type > 8) return std::string(NBSP_CELL);
  return "<td class=\"right\">" + fixed(p.ELEMENT_TABLE.param(v.number, 4), "(F10.4)") + " &#176;</td>";
}

// The view is copied so that reverse_strengths changes only this row. The number cell shows
// v.number - 1, so element 2 is listed as 1.
std::string row(const Program& p, const ElementView& view, bool reversed) {
  ElementView v = view;
  if (reversed) reverse_strengths(v);
  std::string line = "    <tr class=\"right\">";
  line += "<td>" + fio::format_record("(I4)", {v.number - 1}) + "</td>";
  line += "<td>" + markup_escaped(v.label.view()) + "</td>";
  line += type_cell(v);
  line += "<td class=\"right\">" + fixed(v.length, "(F10.2)") + " m</td>";
  line += "<td class=\"right\">" + fixed(v.width, "(F10.2)") + " m</td>";
  line += "<td class=\"right\">" + fixed(v.height, "(F10.2)") + " m</td>";
  line += strength_cell(p, v, reversed);
  line += angle_cell(p, v);
  return line + "</tr>";
}

// The writer keeps a reference to p and a copy of unit, so p must outlive the expansion that calls
// it. The backward flag is ignored because the table has no pole-face columns.
LatticeExpansion::Writer xhtml_writer(Program& p, int unit) {
  return [&p, unit](const ElementView& v, bool, bool reversed) {
    // Switched-off elements get no row.
    if (v.type > 0) p.units.write_record(unit, row(p, v, reversed));
  };
}

}  // namespace

void HTMLEXPORT(Program& p, int unit) {
  // The date is written day.month.year and the time hours:minutes, both zero-padded.
  const sys::LocalDateTime now = p.clock.local();
  // The title is escaped once and used for both the head title and the h1 heading.
  const std::string title = markup_escaped(p.SYSTEM_TITLE.title.view());
  const std::string date = fio::format_record("(I2.2,'.',I2.2,'.',I4.4)", {now.day, now.month, now.year});
  const std::string time = fio::format_record("(I2.2,':',I2.2)", {now.hour, now.minute});
  auto put = [&](std::string_view line) { p.units.write_record(unit, line); };
  put("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
  put("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
  put("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
  put(" <head>");
  put("  <title>");
  put("   " + title);
  put("  </title>");
  put("   <style type=\"text/css\">");
  put("<!--");
  // The rules are wrapped in an XML comment inside the style element, so the style text is never
  // parsed as markup.
  for (std::string_view rule : STYLE_RULES) put(rule);
  put("-->");
  put("  </style>");
  put(" </head>");
  put(" <body>");
  put("  <div id=\"head\">");
  put("   <h1>" + title + "</h1>");
  put("   <h3>(exported on " + date + " at " + time + " with " + markup_escaped(p.PROGRAM_TITLE.text.trimmed()) +
      ")</h3>");
  put("  </div>");
  put("  <div id=\"table\">");
  put("   <table>");
  put("    <tr><th>Nr.</th><th>Id</th><th>Type</th><th>Length</th><th>Width</th><th>Height</th><th>Strength</th>"
      "<th>Angle</th></tr>");
  // All element rows go between the header row and the closing table tag; the page frame is
  // written only here.
  LatticeExpansion(p, xhtml_writer(p, unit)).expand_line();
  put("   </table>");
  put("  </div>");
  put(" </body>");
  put("</html>");
  // The finished message is shown only after the closing html tag is written.
  show_message(p, TEXT_EXPORT_FINISHED, {}, 0);
}

void HTMLEXPORT_ELEMENT(Program& p, int unit, int n) {
  // Writes only the rows of element n, with no page frame around them.
  LatticeExpansion(p, xhtml_writer(p, unit)).expand_element(n, false);
}

void HTMLEXPORT_BLOCK(Program& p, int unit, int first, int last, int count) {
  // A count below 1 writes nothing, except -1, which is passed on to walk_body unchanged.
  if (count < 1 && count != -1) return;
  LatticeExpansion(p, xhtml_writer(p, unit)).walk_body(first, last, count, false);
}

}  // namespace tarvo
