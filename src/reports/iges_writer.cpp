// The IGES record writer. Start and Global records and the two directory records of every entity
// go straight to the export's output unit; parameter records and the group lines are kept until
// the file is finished, then follow in the order entity records, group records, Terminate.
// Records break only at a delimiter outside a Hollerith string; a string that must be split is cut
// at the full width of the record, so that a reader joining the data columns gets it back whole.
#include "reports/iges_writer.h"

#include <array>
#include <cmath>
#include <vector>

#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "exchange/number_fields.h"

namespace tarvo {

namespace {

std::string number(long long v, int width) { return fio::format_record("(I" + std::to_string(width) + ")", {static_cast<std::int64_t>(v)}); }

std::string padded(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The used part of IGES_TEXT (at least one character).
std::string used_text(const IgesState& s) {
  const std::size_t n = static_cast<std::size_t>(STBL(s.IGES_TEXT));
  return s.IGES_TEXT.substr(0, std::min(n, s.IGES_TEXT.size()));
}

void write(Program& p, const std::string& record) {
  IgesState& s = p.IGES_STATE;
  const int status = p.units.write_record(s.unit, record);
  if (s.io_status == 0) s.io_status = status;
}

// Breaks `text` into data pieces of at most `width` columns, each ending after the last delimiter
// of its window (or at the full width when the window holds none). The closing "," of the text
// becomes ";".
std::vector<std::string> pieces(std::string text, std::size_t width) {
  if (!text.empty() && text.back() == ',') text.back() = ';';
  const std::string mask = delimiter_mask(text);
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t end = std::min(p + width, text.size());
    if (end < text.size()) {
      std::size_t k = end;
      while (k > p && mask[k - 1] != 'd') --k;
      if (k > p) end = k;
    }
    out.push_back(text.substr(p, end - p));
    p = end;
  }
  return out;
}

std::string section_tail(char letter, int count) { return std::string(1, letter) + number(count, 7); }

void write_directory(Program& p, int pointer) {
  const DeFields& d = p.IGES_STATE.DE_FIELDS;
  std::string r1;
  for (int v : {d.type, d.parameter_pointer, d.structure, d.line_font, d.level, d.view, d.matrix, d.label_display})
    r1 += number(v, 8);
  r1 += padded(d.status, 8) + section_tail('D', pointer);
  const std::string label(d.label.substr(0, static_cast<std::size_t>(STBL(d.label))));
  const bool blank = d.label.find_first_not_of(' ') == std::string::npos;
  std::string r2;
  for (int v : {d.type, d.line_weight, d.colour, d.line_count, d.form}) r2 += number(v, 8);
  r2 += std::string(8, ' ');  // field 16; a label of more than 8 characters reaches into field 17
  std::string label_columns(16, ' ');
  if (!blank) label_columns.replace(16 - label.size(), label.size(), label);
  r2 += label_columns + number(blank ? 0 : d.subscript, 8) + section_tail('D', pointer + 1);
  write(p, r1);
  write(p, r2);
}

void flush_group_line(IgesState& s) {
  s.group_spool.push_back(s.GROUP_LINE);
  s.GROUP_LINE.clear();
}

}  // namespace

std::string delimiter_mask(std::string_view text) {
  std::string mask(text.size(), ' ');
  std::size_t k = 0;
  bool at_start = true;
  while (k < text.size()) {
    if (at_start) {
      // A parameter that is digits followed by "H" is a Hollerith string of that many characters.
      std::size_t j = k;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      if (j > k && j < text.size() && text[j] == 'H') {
        const std::size_t n = std::stoul(std::string(text.substr(k, j - k)));
        k = std::min(text.size(), j + 1 + n);
        at_start = false;
        continue;
      }
    }
    at_start = text[k] == ',' || text[k] == ';';
    if (at_start) mask[k] = 'd';
    ++k;
  }
  return mask;
}

void DE_PREP(Program& p, int type, int structure, int line_font, int level, int view, int matrix, int label_display,
             std::string_view status, int line_weight, int colour, int form, std::string_view label, int subscript) {
  DeFields& d = p.IGES_STATE.DE_FIELDS;
  d.type = type;
  d.structure = structure;
  d.line_font = line_font;
  d.level = level;
  d.view = view;
  d.matrix = matrix;
  d.label_display = label_display;
  d.status = padded(status, 8);
  d.line_weight = line_weight;
  d.colour = colour;
  d.form = form;
  d.label = padded(label, 16);
  d.subscript = subscript;
}

void IGS_ZEILE(Program& p, int code) {
  IgesState& s = p.IGES_STATE;
  const std::string text = used_text(s);
  switch (code) {
    case 1:
      for (std::size_t k = 0; k < text.size(); k += 72) write(p, padded(text.substr(k, 72), 72) + section_tail('S', ++s.S));
      return;
    case 2:
      for (const std::string& piece : pieces(text, 72)) {
        if (s.G >= 8) break;
        write(p, padded(piece, 72) + section_tail('G', ++s.G));
      }
      return;
    case 4: {
      if (s.P == 0 && s.D == 0) {
        s.param_spool.clear();
        s.group_spool.clear();
        s.GROUP_LINE = "402,xxxxx,";
        s.group_members = 0;
      }
      const int pointer = s.D + 1;
      const std::vector<std::string> records = pieces(text, 64);
      DeFields& d = s.DE_FIELDS;
      d.parameter_pointer = s.P + 1;
      d.line_count = static_cast<int>(records.size());
      for (const std::string& r : records) s.param_spool.push_back(padded(r, 64) + number(pointer, 8) + section_tail('P', ++s.P));
      write_directory(p, pointer);
      if (d.type == 212 || d.type == 110 || d.type == 116) {
        const std::string t = std::to_string(pointer) + ",";
        if (s.GROUP_LINE.size() + t.size() > 64) flush_group_line(s);
        s.GROUP_LINE += t;
        ++s.group_members;
      }
      s.D += 2;
      return;
    }
    case 5: {
      if (s.P == 0 && s.D == 0) s.GROUP_LINE = "402,xxxxx,";
      if (s.GROUP_LINE.size() + 4 > 64) flush_group_line(s);
      s.GROUP_LINE += "0,0;";
      flush_group_line(s);
      DE_PREP(p, 402, 0, 0, 0, 0, 0, 0, "00000301", 0, 0, 7, "Menge", 0);
      s.DE_FIELDS.parameter_pointer = s.P + 1;
      s.DE_FIELDS.line_count = static_cast<int>(s.group_spool.size());
      const int group = s.D + 1;
      write_directory(p, group);
      s.D += 2;
      for (const std::string& r : s.param_spool) write(p, r);
      for (std::string line : s.group_spool) {
        if (line.compare(4, 5, "xxxxx") == 0) line.replace(4, 5, number(s.group_members, 5));
        write(p, padded(line, 64) + number(group, 8) + section_tail('P', ++s.P));
      }
      write(p, section_tail('S', s.S) + section_tail('G', s.G) + section_tail('D', s.D) + section_tail('P', s.P) +
                   std::string(40, ' ') + "T      1");
      s.S = s.G = s.D = s.P = 0;
      s.param_spool.clear();
      s.group_spool.clear();
      s.GROUP_LINE.clear();
      return;
    }
    default:
      return;
  }
}

void EINTRAG_PUNKT(Program& p, std::string_view label, double x, double y, double z, int& flag) {
  IgesState& s = p.IGES_STATE;
  const bool labelled = std::string_view(label).find_first_not_of(' ') != std::string_view::npos;
  if (flag == -1) s.LABEL_COUNT = 0;
  if (labelled) ++s.LABEL_COUNT;
  auto text = [](double v) {
    int n = 0;
    return P_QUETSCH(v, "(f16.4)", n).substr(0, static_cast<std::size_t>(std::min(n, 16)));
  };
  const std::array<std::string, 3> t = {text(x), text(y), text(z)};
  s.IGES_TEXT = "116," + t[0] + "," + t[1] + "," + t[2] + ",0,0,0,";
  DE_PREP(p, 116, 0, 1, 0, 0, 0, 0, "00020001", 0, s.POINT_COLOUR, 0, label, s.LABEL_COUNT);
  IGS_ZEILE(p, 4);
  if (flag > 0 && t != s.PREVIOUS_POINT) {
    const std::array<std::string, 3>& q = s.PREVIOUS_POINT;
    s.IGES_TEXT = "110," + q[0] + "," + q[1] + "," + q[2] + "," + t[0] + "," + t[1] + "," + t[2] + ",0,0,";
    DE_PREP(p, 110, 0, 1, 0, 0, 0, 0, "01020001", 250, 8, 0, "", s.LABEL_COUNT);
    IGS_ZEILE(p, 4);
  }
  s.PREVIOUS_POINT = t;
  flag = 1;
  if (!labelled) return;
  const std::string used(label.substr(0, static_cast<std::size_t>(STBL(label))));
  const int L = static_cast<int>(used.size());
  const double H = s.NOTE_HEIGHT;
  const double phi = (s.entry_phi + s.exit_phi) / 2.0;
  const double a = 90.0 * (std::acos(-1.0) / 180.0) - phi;
  const std::string c = std::to_string(L + 1);
  s.IGES_TEXT = "212,1," + c + "," + text((L + 1) * H) + "," + text(H) + ",19,," + text(a) + ",0,0," + t[0] + "," + t[1] +
                "," + t[2] + "," + c + "H " + used + ",0,0,";
  DE_PREP(p, 212, 0, 1, 0, 0, 0, 0, "01020001", 0, 8, 0, "", s.LABEL_COUNT);
  IGS_ZEILE(p, 4);
}

}  // namespace tarvo
