// UTIL: the frame, the message naming the protocol file, the label-blanking fragment and the
// fragment that sets device parameter names as extended labels.
#include "reports/utility_macros.h"

#include <string>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "online/device_names.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "interp/report_texts.h"

namespace tarvo {

namespace {

// Each fragment line is written as one record on the unit the fragment was built with.
struct Fragment {
  Program& p;
  int unit;
  void line(const std::string& text) const { p.units.write_record(unit, text); }
};

// The file name and a second message line are shown first. Then a "kele" block gets one line per
// element that has a non-blank label and a type above 0, and a "*" closes the block.
void blank_labels(Program& p, const Fragment& f, const std::string& file) {
  p.LINE_BUFFER.set_line(1, " " + file);
  p.LINE_BUFFER.set_line(2, fio::format_record(message_text(p, REPORTS_UTIL_BLANK_LABELS), {}));
  ZEISIG(p, 2, 0);
  // Labels are cut to 8 characters in an earlier build and to 16 otherwise, and they are written
  // at that width with trailing blanks kept.
  const std::size_t width = p.earlier_build() ? 8 : 16;
  const ElementTable& t = p.ELEMENT_TABLE;
  f.line("kele");
  for (int i = 1; i <= t.count; ++i) {
    const std::string label(t.label(i).view().substr(0, width));
    if (label.find_first_not_of(' ') == std::string::npos || t.type(i) <= 0) continue;
    if (label.find('\'') != std::string::npos) {
      // An apostrophe would end the quoted label early when the fragment runs: the element goes by number.
      show_message(p, REPORTS_UTIL_APOSTROPHE, {std::string_view(label), i - 1}, 0);
      const bool commented = t.type(i) == 38 || t.type(i) == 39;
      // The element table counts from 1, but the fragment numbers elements from 0, so table index
      // 7 is written as 6.
      f.line(fio::format_record(commented ? "('! ',I6,',0,''x'' ! Typ',I3)" : "(1X,I6,',0,'' '' ! Typ',I3)",
                                {static_cast<std::int32_t>(i - 1), t.type(i)}));
      continue;
    }
    // Types 38 and 39 get the text 'x' and their line starts with "!", so it is written but
    // commented out.
    if (t.type(i) == 38 || t.type(i) == 39) {
      f.line("! '" + label + "',0,'x'" + fio::format_record("(' ! Typ',I3)", {t.type(i)}));
    } else {
      f.line(" '" + label + "',0,' '" + fio::format_record("(' ! Typ',I3)", {t.type(i)}));
    }
  }
  f.line("*");
}

// The element argument of a line: the quoted label (with the partner offset behind it), or the
// element number when the label holds an apostrophe.
std::string element_field(const ElementTable& t, int i, std::size_t width, int offset, std::string& kind_gap) {
  const std::string label(t.label(i).view().substr(0, width));
  if (label.find('\'') != std::string::npos) {
    kind_gap = ",";
    return fio::format_record("(I6)", {static_cast<std::int32_t>(i + offset - 1)});
  }
  // With no offset the gap is ",  " instead of ",". This keeps the kind column where it would be
  // if an offset were appended.
  if (offset == 0) {
    kind_gap = ",  ";
    return "'" + label + "'";
  }
  kind_gap = ",";
  // For example, offset -2 on label "Q1" gives "'Q1      '-2" at width 8, with the gap ",".
  return "'" + label + "'" + (offset < 0 ? "-" : "+") + std::to_string(offset < 0 ? -offset : offset);
}

void device_names(Program& p, const Fragment& f, const std::string& file) {
  p.LINE_BUFFER.set_line(1, " " + file);
  p.LINE_BUFFER.set_line(2, fio::format_record(message_text(p, REPORTS_UTIL_DEVICE_NAMES), {}));
  ZEISIG(p, 2, 0);
  const std::size_t width = p.earlier_build() ? 8 : 16;
  const ElementTable& t = p.ELEMENT_TABLE;
  f.line("xlabel");
  for (int i = 1; i <= t.count; ++i) {
    const std::string label(t.label(i).view().substr(0, width));
    const std::size_t L = label.find_last_not_of(' ') + 1;  // 0 for a blank label
    if (L == 0 || t.type(i) <= 0) continue;
    const std::string used = label.substr(0, L);
    // This only shows the message. The element_field call then writes the element by number, so
    // the line is still written.
    if (label.find('\'') != std::string::npos)
      show_message(p, REPORTS_UTIL_APOSTROPHE, {std::string_view(used), i - 1}, 0);
    std::string gap;
    auto put = [&](int offset, int label_type, std::string_view text) {
      const std::string element = element_field(t, i, width, offset, gap);
      f.line(element + gap + std::to_string(label_type) + ", '" + std::string(text) + "'");
    };
    const int type = t.type(i);
    // Types 29 and 30 get a position name (label type 2) and a width name (label type 3) for their
    // own plane. When ELPART returns a partner other than the element itself, the other plane's
    // names follow, addressed by offset: partner 11 of element 10 is written as "'LABEL'+1".
    if (type == 29 || type == 30) {
      const char own = type == 29 ? 'X' : 'Y';
      const char other = type == 29 ? 'Y' : 'X';
      put(0, 2, std::string("Pos") + own + "_" + used);
      put(0, 3, std::string("Width") + own + "_" + used);
      const int j = ELPART(p, i, -1, 2);
      if (j == i) continue;
      put(j - i, 2, std::string("Pos") + other + "_" + used);
      put(j - i, 3, std::string("Width") + other + "_" + used);
      continue;
    }
    const std::string name = KONV_NOMEN2DVM(label, type);
    std::string head = name.substr(0, 8);
    head.resize(width, ' ');
    // Only the first 8 characters of the device name, padded to the label width, are compared with
    // the label. When they match, no line is written.
    if (head == label) continue;
    put(0, 2, name.substr(0, name.find_last_not_of(' ') + 1));
  }
  f.line("*");
}

}  // namespace

// The return value is always 0. A kind other than 1 or 2 writes only the frame: a blank line, the
// rule, the header, the rule and a blank line.
int UTIL(Program& p, int kind, int mode) {
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  if (!p.units.inquire(unit).opened) {
    show_message(p, REPORTS_UTIL_PROTOCOL_CLOSED, {}, 0);
    return 0;
  }
  const Fragment f{p, unit};
  const std::string rule = "!" + std::string(109, '=');
  f.line("");
  f.line(rule);
  f.line(fio::format_record(message_text(p, REPORTS_UTIL_HEADER), {kind, mode}));
  std::string name;
  int slot_unit = 0;
  INIT_GETNAME(p, SLOT_PROTOCOL, name, slot_unit);
  std::string folder = p.program_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The path is cut to 255 characters and trailing blanks are removed. It is used only in the
  // first message line.
  std::string file = (folder + name).substr(0, 255);
  file.erase(file.find_last_not_of(' ') + 1);
  if (kind == 1) blank_labels(p, f, file);
  if (kind == 2) device_names(p, f, file);
  f.line(rule);
  f.line("");
  return 0;
}

}  // namespace tarvo
