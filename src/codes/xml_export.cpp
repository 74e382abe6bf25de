// The XML save file: the export date, the reference ion and one tag line per element the line
// passes through (the shared walk of the lattice writers), in the order the beam meets them.
#include "codes/xml_export.h"

#include <cmath>
#include <string>
#include <string_view>

#include "codes/lattice_expansion.h"
#include "codes/markup_text.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_EXPORT_FINISHED = 2910;  // " export finished" in the dialog language

// 0.dddd times ten to the exponent, eleven characters.
std::string number(double value) { return fio::format_record("(E11.4)", {value}); }

struct Tag {
  std::string line;
  explicit Tag(std::string_view tag) : line("  <") { line += tag; }
  Tag& attribute(std::string_view name, std::string_view value) {
    line += ' ';
    line += name;
    line += "=\"";
    line += value;
    line += '"';
    return *this;
  }
  Tag& attribute(std::string_view name, double value) { return attribute(name, number(value)); }
};

// The tag line of one element, empty for the kinds the file leaves out. Unlabelled elements are
// named by the numbers the element listing shows. A dipole passed backward (the return half of a
// mirrored block) meets its exit pole face first; in a reversed call the strengths change sign.
std::string element_line(const Program& p, const ElementView& view, bool backward, bool reversed) {
  ElementView v = view;
  if (reversed) reverse_strengths(v);
  const std::string name = markup_escaped(listed_identifier(p, v.number).trimmed());
  const double edge_in = backward ? v.edge_out : v.edge_in;
  const double edge_out = backward ? v.edge_in : v.edge_out;
  auto tag = [&](std::string_view t) {
    Tag line(t);
    line.attribute("name", name);
    return line;
  };
  auto sized = [&](std::string_view t) {
    Tag line = tag(t);
    line.attribute("length", v.length).attribute("width", v.width).attribute("height", v.height);
    return line;
  };
  auto multipole = [&](std::string_view t) {
    Tag line = tag(t);
    line.attribute("order", fio::format_record("(I1)", {v.subtype - 1}));
    line.attribute("width", v.width).attribute("height", v.height).attribute("kxl", v.norm);
    return line;
  };
  auto dipole = [&](std::string_view t) {
    Tag line = tag(t);
    line.attribute("angle_rad", v.angle).attribute("length", v.length).attribute("width", v.width);
    line.attribute("height", v.height).attribute("edge_rad_in", edge_in).attribute("edge_rad_out", edge_out);
    return line;
  };
  auto slit = [&](std::string_view t) {
    Tag line = tag(t);
    line.attribute("length", v.length).attribute("slope_rad", v.slope);
    line.attribute("position_left", v.width).attribute("position_right", v.height);
    return line;
  };
  auto monitor = [&](std::string_view t) {
    Tag line = tag(t);
    line.attribute("width", v.width).attribute("height", v.height);
    return line;
  };
  Tag line("");
  switch (v.type) {
    case 2: line = sized("drift"); break;
    case 3: line = sized("quadrupole"); break;
    case 4: line = sized("skew_quadrupole").attribute("kl", v.norm); break;
    case 5: line = dipole("dipole"); break;
    case 6: line = dipole("skew_dipole"); break;
    case 17: line = slit("h_slit"); break;
    case 18: line = slit("v_slit"); break;
    case 21: line = multipole("multipole"); break;
    case 22: line = multipole("skew_multipole"); break;
    case 23: line = sized("solenoid").attribute("kl", 0.0); break;
    case 29: line = monitor("h_monitor"); break;
    case 30: line = monitor("v_monitor"); break;
    default: return {};
  }
  return line.line + " />";
}

LatticeExpansion::Writer xml_writer(Program& p, int unit) {
  return [&p, unit](const ElementView& v, bool backward, bool reversed) {
    const std::string line = element_line(p, v, backward, reversed);
    if (!line.empty()) p.units.write_record(unit, line);
  };
}

}  // namespace

void XHTMLEXPORT(Program& p, int unit, int mode) {
  if (mode == 2) {
    XMLEXPORT(p, unit);
  } else {
    HTMLEXPORT(p, unit);
  }
}

void XMLEXPORT(Program& p, int unit) {
  const sys::LocalDateTime now = p.clock.local();
  const double v = p.BEAM_STATE.velocity;
  const double gamma = 1.0 / std::sqrt(1.0 - v * v * 0.0001);
  const double energy = (gamma - 1.0) * 931.494043;  // MeV/u
  const std::string date = fio::format_record("(I4.4,2I2.2)", {now.year, now.month, now.day}) + "  ";
  const std::string time =
      fio::format_record("(3I2.2,'.',I3.3)", {now.hour, now.minute, now.second, now.millisecond});
  p.units.write_record(unit, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
  p.units.write_record(unit, "<tarvo_save date=\"" + date + "\" time=\"" + time + "\" version=\"" +
                                 markup_escaped(p.PROGRAM_TITLE.text.view()) + "\" >");
  p.units.write_record(unit, " <ion atom_mass=\"" + number(p.BEAM_STATE.mass_number) + "\" charge=\"" +
                                 number(p.BEAM_STATE.charge_state) + "\" specific_energy=\"" + number(energy) +
                                 "\" />");
  p.units.write_record(unit, " <lattice>");
  LatticeExpansion(p, xml_writer(p, unit)).expand_line();
  p.units.write_record(unit, " </lattice>");
  p.units.write_record(unit, "</tarvo_save>");
  show_message(p, TEXT_EXPORT_FINISHED, {}, 0);
}

void XMLEXPORT_ELEMENT(Program& p, int unit, int n) { LatticeExpansion(p, xml_writer(p, unit)).expand_element(n, false); }

void XMLEXPORT_BLOCK(Program& p, int unit, int first, int last, int count) {
  if (count < 1 && count != -1) return;
  LatticeExpansion(p, xml_writer(p, unit)).walk_body(first, last, count, false);
}

}  // namespace tarvo
