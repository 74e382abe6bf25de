// EXPORTHTML and WRITELINEASHTML. Every text taken from the imported file is written with &, <, >
// and " as character references, so that a name from a file cannot open markup in the page; the
// fixed texts of the page are written as they stand (Latin-1, the degree sign as byte 176).
#include "batch/exchange_html.h"

#include <array>
#include <string>

#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The page opens with an eight-column header row. It matches the eight cells WRITELINEASHTML
// writes per row: nomenclature, variation, type, number and four parameters. The table is left
// open for those rows.
constexpr std::string_view HEADER[] = {
    "<html>",
    "<head>",
    " <title>Jix-File Beschreibung</title>",
    "\t<style type=\"text/css\">",
    "\t body  { color: black; background-color: #FFFFFF; font-family: sans-serif ; font-size: 10px; ",
    "  text-align: center; } ",
    "\t.block { color:black; border: solid #99C0E5 2px; background-color: #CEE3F6; padding: 20px;  ",
    "\t         margin: 40px; -moz-border-radius: 8px; -webkit-border-radius: 8px; text-align: center;} ",
    "\t.line { font-weight: bold; color:black; border: solid #99C0E5 1px; background-color: #A9D0F5; ",
    "\t        padding: 3px; -moz-border-radius: 8px; -webkit-border-radius: 8px; } ",
    "\ta.square:link {  color: black; font-weight: bold; text-decoration: none; width:100px ;",
    "\t                 padding-left: 15px; padding-right: 15px; border: 0px; ",
    "                  background-color: #ffffff;} ",
    "\ta.square:visited {  color: black; font-weight: bold; text-decoration: none; } ",
    "\ta.square:active {  color: black; font-weight: bold; text-decoration: none; } ",
    "\ta.square:hover {  color: black; font-weight: bold; text-decoration: none; border: solid black 1px; } ",
    "\ttable.devices {  border: solid #000000 1px; background-color: #ffffff; align: center; ",
    "\t                 padding: 3px; -moz-border-radius: 8px; -webkit-border-radius: 8px; margin: 50px;} ",
    "\ttable.devices td{ font-size: 11px; text-align: right; }",
    "\ttable.devices th{ font-size: 12px; border 0; background-color: #99C0E5; }",
    " </style>",
    "</head>",
    "<body>",
    " <h1>Jix-File</h1>",
    "  <div>",
    "   <table class=\"devices\">",
    "   <tr><th>nomenclature</th><th>variation code</th><th>device type</th><th>number</th>",
    "       <th>parameter 1</th><th>parameter 2</th><th>parameter 3</th><th>parameter 4</th></tr>",
};

// The footer closes the table, the div, the body and the page in the reverse of the order HEADER
// opened them.
constexpr std::string_view FOOTER[] = {"   </table>", "  </div>", "</body>", "</html>"};

// One entry per device type. name fills the title attributes, colour the background of the type
// cell, and description and unit the four parameter cells.
struct TypeEntry {
  std::string_view name, colour, description, unit;
};

// Per device type 1..40: the name, the cell colour, the parameter description and its unit.
constexpr std::array<TypeEntry, 40> TYPES = {{
    {"Thin Lens", "#aaaaaa", "not used", ""},  // 1
    {"Drift Space", "#ffffff", "the length", "mm"},  // 2
    {"Quadrupole", "#ff0000", "the effective length", "mm"},  // 3
    {"", "#ffffff", "not used", ""},  // 4
    {"Horizontal Dipole", "#00ffff", "the bending\\n angle", "\xB0"},  // 5
    {"Vertical Dipole", "#00ffff", "the bending angle", "\xB0"},  // 6
    {"Pole Face Rotation", "#ffffff", "rotation angle", "\xB0"},  // 7
    {"Pole Face Rotation", "#ffffff", "rotation angle", "\xB0"},  // 8
    {"x - Matrix", "#ffffff", "", ""},  // 9
    {"y - Matrix", "#ffffff", "", ""},  // 10
    {"x,y - Rotation", "#ffffff", "", ""},  // 11
    {"External Matrix", "#ffffff", "dummy length", "mm"},  // 12
    {"Block Definition", "#ffcccc", "", ""},  // 13
    {"Reference", "#ffcccc", "", ""},  // 14
    {"Buncher", "#aaaaaa", "function label", ".th function"},  // 15
    {"Position", "#00ff00", "total length of following", "mm"},  // 16
    {"Horizontal Slit", "#00ff00", "length of the slit", "mm"},  // 17
    {"Vertical Slit", "#00ff00", "length of the slit", "mm"},  // 18
    {"Hor. Misalignment", "#00ffff", "displacement of the following", "mm"},  // 19
    {"Vert. Misalignment", "#00ffff", "displacement of the following", "mm"},  // 20
    {"Normal Multipole", "#ff0000", "function label", ".th function"},  // 21
    {"Skew Multipole", "#ff0000", "function label", ".th function"},  // 22
    {"Solenoid", "#00ffff", "effective length", "mm"},  // 23
    {"", "#ffffff", "", ""},  // 24
    {"", "#ffffff", "", ""},  // 25
    {"", "#ffffff", "", ""},  // 26
    {"", "#ffffff", "", ""},  // 27
    {"", "#ffffff", "", ""},  // 28
    {"Hor. Beam Position", "#00ff00", "", ""},  // 29
    {"Vert. Beam Position", "#00ff00", "", ""},  // 30
    {"Definition Block", "#ffcccc", "", ""},  // 31
    {"", "#ffffff", "", ""},  // 32
    {"Stripper", "#aaaaaa", "effective length", "mm"},  // 33
    {"Straggling", "#aaaaaa", "", ""},  // 34
    {"", "#ffffff", "", ""},  // 35
    {"", "#ffffff", "", ""},  // 36
    {"Graphics", "#ffffff", "misc", "mode"},  // 37
    {"Element Attributes", "#ffcccc", "misc", ""},  // 38
    {"Function Generator", "#ffcccc", "active time", "ms"},  // 39
    {"", "#ffffff", "", ""},  // 40
}};

// Cuts text, or pads it with blanks, to exactly width. For example, "Drift Space" at width 64
// becomes 11 characters and 53 blanks, so the titles carry trailing blanks.
std::string padded(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

// Each call writes one record on the unit, so one table row spans many records.
void record(Program& p, int unit, std::string_view text) { p.units.write_record(unit, text); }

std::string i4(int v) { return fio::format_record("(I4)", {v}); }
std::string f10(float v) { return fio::format_record("(F10.2)", {v}); }

}  // namespace

// A single pass over the characters. An ampersand produced by a replacement is never seen again,
// so nothing is escaped twice: "a<b&c" becomes "a&lt;b&amp;c".
std::string html_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

void WRITELINEASHTML(Program& p, int unit, std::string_view format, std::string_view line) {
  std::string nomenclature(8, ' '), text(8, ' ');
  std::int32_t variation = 0, type = 0, number = 0, extra = 0;
  std::array<float, 4> v{};
  // The fields are read in a fixed order through the format taken from the $ELEMENTE line: an
  // 8-character nomenclature, variation, type, number, four parameters, extra and an 8-character
  // text. extra and text reach no cell.
  const int status = fio::read_internal(line, format,
                                        {fio::SizedString{&nomenclature, 8}, &variation, &type, &number, &v[0],
                                         &v[1], &v[2], &v[3], &extra, fio::SizedString{&text, 8}});
  // A line the format cannot read, or a device type without an entry, gives no row.
  if (status > 0 || type < 1 || type > 40) return;
  // Type codes start at 1 and the table at 0, so type 5 takes TYPES[4].
  const TypeEntry& t = TYPES[static_cast<std::size_t>(type - 1)];
  // The padded type name serves as the title of the variation, type and number cells.
  const std::string name = padded(t.name, 64);
  record(p, unit, "<tr>");
  // The nomenclature is the only text from the line that reaches the page. It passes html_escaped;
  // the other cells show numbers through i4 or f10, or texts of TYPES.
  record(p, unit, "<td>" + html_escaped(nomenclature) + "</td>");
  record(p, unit, "<td><a class=\"square\" href=\"javascript:alert('ha\\nllo')\" ");
  record(p, unit, "title=\"" + name + "\"> " + i4(variation) + " </a></td>");
  // The cell colour is padded to 32 characters inside the style attribute.
  record(p, unit, "<td><a class=\"square\" href=\"\" style=\"background-color: " + padded(t.colour, 32) +
                      ";\" title=\"Element: ");
  record(p, unit, name + "\"> ");
  record(p, unit, i4(type));
  record(p, unit, "</a></td>");
  record(p, unit, "<td><a class=\"square\" href=\"\" title=\"" + name + "\"> " + i4(number) + " </a></td>");
  // Each of the four parameter cells carries the same description and unit of its type.
  for (const float value : v) {
    record(p, unit, "<td><a class=\"square\" href=\"\" title=\"description:");
    record(p, unit, padded(t.description, 32) + "\"> ");
    record(p, unit, f10(value));
    record(p, unit, " " + padded(t.unit, 16) + "</a></td>");
  }
  record(p, unit, "   </tr>");
}

void EXPORTHTML(Program& p, int unit) {
  // The header is always written, so a file without an element section still gives a page with an
  // empty table.
  for (const std::string_view h : HEADER) record(p, unit, h);
  const ImportTextBuffer& b = p.IMPORT_STATE.text;
  bool in_elements = false;
  std::string format;
  // The line count is bounded by the vector's size, so a count larger than the stored lines never
  // reads past it.
  const int count = std::min<int>(b.count, static_cast<int>(b.lines.size()));
  for (int k = 0; k < count; ++k) {
    const std::string& line = b.lines[static_cast<std::size_t>(k)];
    // A "$ELEMENTE" line opens the element section; the rest of the line, trimmed at both ends, is
    // the read format. For example, "$ELEMENTE (A8)" has its last non-blank at 13, takes
    // substr(9,5) = " (A8)", and then "(A8)".
    if (line.compare(0, 9, "$ELEMENTE") == 0) {
      const std::size_t end = line.find_last_not_of(' ');
      // Nothing after column 9 leaves the format empty, and the element lines of that section are
      // then skipped.
      format = end == std::string::npos || end < 9 ? std::string() : line.substr(9, end - 8);
      const std::size_t first = format.find_first_not_of(' ');
      format = first == std::string::npos ? std::string() : format.substr(first);
      in_elements = true;
    } else if (!line.empty() && line[0] == '$') {
      in_elements = false;
    } else if (!line.empty() && line[0] == '!') {
      continue;
    } else if (in_elements && !format.empty()) {
      const std::size_t end = line.find_last_not_of(' ');
      // Trailing blanks are dropped before the read; an all-blank line is passed as an empty view.
      WRITELINEASHTML(p, unit, format, end == std::string::npos ? std::string_view() : std::string_view(line).substr(0, end + 1));
    }
  }
  for (const std::string_view f : FOOTER) record(p, unit, f);
}

}  // namespace tarvo
