// The element section of an exchange file: the formats its keyword line carries, and each record
// read into the element table by its kind (reference, matrix, attribute/graphics/generator,
// element with a label in its length field, ordinary element). A record that fails to read is
// reported with its file line and its element number taken by the next line; a line beyond the
// table's room refuses the whole import.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "exchange/text_line_reports.h"
#include "exchange/exchange_file.h"
#include "exchange/exchange_import.h"
#include "exchange/exchange_reader.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "model/element_types.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_NO_SUCH_TYPE = 2740;
constexpr int TEXT_NO_ROOM_IN_LINE = 2742;
constexpr int TEXT_OTHER_LAYOUT = 2746;

// The layouts of files of version 0 (and of the earlier build's own files).
constexpr std::string_view OLD_REFERENCE = "(3X,A8,2I4,4X,A)";
constexpr std::string_view OLD_MATRIX = "(3X,A8,4X,I4,4X,F12.5,F17.12,F10.6,F10.6)";
constexpr std::string_view OLD_TABLE = "(3X,A8,3I4,2X,2F12.3,F10.5,2F10.3,I4)";

std::string cut64(std::string_view s) { return std::string(s.substr(0, 64)); }

// The text field (first real field of format 8) of the line, columns start..end.
std::string field_text(const ImportState& s, const std::string& line) {
  const int a = std::max(s.first_real_start, 1);
  const int b = std::min(s.first_real_end, static_cast<int>(line.size()));
  if (b < a) return {};
  return line.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
}

std::string pad16(std::string_view s) {
  std::string r(s.substr(0, 16));
  r.resize(16, ' ');
  return r;
}

void drop_line(ImportState& s, ExchangeReadRun& run, int i) {
  --s.section_data_line;
  run.current = i - 1;
}

void report_and_drop(Program& p, ImportState& s, ExchangeReadRun& run, int i) {
  LESEFEHLER(p, run.line_number, run.work, STBL(run.work));
  drop_line(s, run, i);
}

// A type code that no element holds would make an element that every walk and the optics pass
// over and that the next export writes back: the line is reported as one that does not read.
void report_type_and_drop(Program& p, ImportState& s, ExchangeReadRun& run, int i, int code) {
  report_and_drop(p, s, run, i);
  show_message(p, TEXT_NO_SUCH_TYPE, {code}, 1);
}

// A label read with blanks in front (the merged drifts of the compact export write theirs to the
// right of the field) starts at its first character, as a label typed in does.
void left_align(FixedText<16>& label) {
  const std::string_view v = label.view();
  const std::size_t first = v.find_first_not_of(' ');
  if (first == 0 || first == std::string_view::npos) return;
  label = std::string(v.substr(first));
}

// Attribute records: a labelled record whose label an earlier attribute element carries is a
// repeat; a switched-off earlier set is switched on again with its continuation elements.
bool keep_attribute(Program& p, ImportState& s, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (t.label(i).is_blank()) return s.attribute_keep;
  s.attribute_keep = true;
  for (int j = 2; j < i; ++j) {
    if (std::abs(t.type(j)) != 38 || !(t.label(j) == t.label(i))) continue;
    s.attribute_keep = false;
    if (t.type(j) == -38) {
      t.type(j) = 38;
      for (int k = j + 1; k < i && std::abs(t.type(k)) == 38 && t.label(k).is_blank(); ++k) t.type(k) = 38;
    }
    break;
  }
  return s.attribute_keep;
}

// Full-record check, old-label rewrite and text-field columns of the main format (entry 8).
void check_element_format(Program& p) {
  ImportState& s = p.IMPORT_STATE;
  // Full-record check: a blank line read with all ten items of the current layout.
  const std::string blank(IMPORT_LINE_LENGTH, ' ');
  std::string label, nomen;
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  double v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  s.element_format_ok = read_exchange_items(p, blank, s.formats[8],
                                            {fio::SizedString{&label, 16}, &a, &b, &c, &v1, &v2, &v3, &v4, &d,
                                             fio::SizedString{&nomen, 16}}) == 0;
  // An unsized label descriptor marks a file of an old version; the label is eight characters.
  if (const std::size_t old = s.formats[8].find(",A,"); old != std::string::npos) {
    s.file_version = 0;
    s.formats[8] = cut64(s.formats[8].substr(0, old) + ",a8," + s.formats[8].substr(old + 3));
  }
  LABBER(s.formats[8], s.first_real_start, s.first_real_end);
}

// The main format reads label, code, type and subtype from a blank line and has a first real field.
bool element_format_usable(Program& p) {
  const ImportState& s = p.IMPORT_STATE;
  if (s.first_real_start == 0) return false;
  const std::string blank(IMPORT_LINE_LENGTH, ' ');
  std::string label;
  std::int32_t a = 0, b = 0, c = 0;
  return read_exchange_items(p, blank, s.formats[8], {fio::SizedString{&label, 16}, &a, &b, &c}) == 0;
}

}  // namespace

void LABBER(std::string_view format, int& star_pos, int& trial_length) {
  int status = 0;
  std::string record = fio::format_record(format, {std::string_view("        "), std::int32_t{0}, std::int32_t{0},
                                                   std::int32_t{0}, 3.33e33},
                                          &status);
  record = record.substr(0, record.find('\n'));
  const std::size_t star = record.find('*');
  star_pos = star == std::string::npos ? 0 : static_cast<int>(star) + 1;
  trial_length = STBL(record);
  if (star_pos == 0) trial_length = 0;
}

void take_element_formats(Program& p, const std::string& line) {
  ImportState& s = p.IMPORT_STATE;
  const std::size_t q = line.find('(');
  if (q == std::string::npos) {
    // No format on the line: the current layout, with a warning.
    s.formats[8] = std::string(EXCHANGE_FORMAT_DEFAULT(p, 8));
    if (!p.earlier_build()) {
      s.formats[19] = std::string(EXCHANGE_FORMAT_DEFAULT(p, 19));
      s.formats[20] = std::string(EXCHANGE_FORMAT_DEFAULT(p, 20));
    }
    show_message(p, 2005, {}, 1);
  } else if (p.earlier_build()) {
    s.formats[8] = cut64(std::string_view(line).substr(q));
  } else {
    std::string work = line;
    const int n = STBL(work);
    const auto next_part = [&](std::size_t from) {
      const std::size_t semi = work.find(';', from);
      if (semi == std::string::npos || static_cast<int>(semi) >= n) return static_cast<std::size_t>(n);
      work[semi] = ' ';
      return semi;
    };
    std::size_t end = next_part(q);
    s.formats[8] = cut64(std::string_view(work).substr(q, end - q));
    for (int j : {19, 20}) {
      const std::size_t start = end + 1;
      if (static_cast<int>(start) >= n) {
        s.formats[static_cast<std::size_t>(j)] = std::string(EXCHANGE_FORMAT_DEFAULT(p, j));
        end = start;
        continue;
      }
      end = next_part(start);
      s.formats[static_cast<std::size_t>(j)] = cut64(std::string_view(work).substr(start, end - start));
    }
  }

  check_element_format(p);
  // A main format that cannot read the fields every record has, or that shows no first real field
  // to cut names from, would reject every element line: the current layout reads the section.
  if (q != std::string::npos && !element_format_usable(p)) {
    s.formats[8] = std::string(EXCHANGE_FORMAT_DEFAULT(p, 8));
    check_element_format(p);
    show_message(p, 2005, {}, 1);
  }
  if (s.first_real_start == 0) {
    s.first_real_start = 32;
    s.first_real_end = 48;
  }
}

void read_element_line(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  ElementTable& t = p.ELEMENT_TABLE;
  run.elements_read = true;
  ++s.section_data_line;
  const int i = run.mode == 3 ? t.count + s.section_data_line - 1 : s.section_data_line;
  if (i > MAX_ELEMENTS) {
    // The file does not fit into the table: nothing of it is taken.
    show_message(p, TEXT_NO_ROOM_IN_LINE, {run.line_number}, 1);
    s.section_data_line = 0;
    run.current = i - 1;
    run.refused = true;
    return;
  }
  run.current = i;
  // An element filled from a file starts empty: nothing of the line it replaces survives.
  t.clear_element(i);
  const std::string& line = run.work;
  std::int32_t type_read = 0, subtype_read = 0;
  if (read_exchange_items(p, line, s.formats[8],
                          {fio::text_ref(t.label(i)), &t.code(i, run.fit1_word), &type_read, &subtype_read}) != 0) {
    report_and_drop(p, s, run, i);
    return;
  }
  // The layout of the record follows the type the code stands for, parked or not.
  const int type = element_type_of_code(type_read);
  if (type == 0) {
    report_type_and_drop(p, s, run, i, type_read);
    return;
  }
  const bool old = s.file_version == 0;
  int status = 0;
  if (type == 14 && subtype_read == 0) {
    if (old) {
      status = read_exchange_items(p, line, OLD_REFERENCE,
                                   {fio::text_ref(t.label(i)), &t.code(i, 3), &t.type(i), fio::text_ref(t.second_text(i))});
    } else {
      status = read_exchange_items(p, line, s.formats[8],
                                   {fio::text_ref(t.label(i)), &t.code(i, 3), &t.type(i), &t.subtype(i)});
      std::string f = field_text(s, line);
      if (!f.empty() && f.front() == ' ') f.erase(0, 1);
      t.second_text(i) = pad16(f);
    }
    t.subtype(i) = 0;
  } else if (type == 9 || type == 10) {
    status = read_exchange_items(p, line, old ? OLD_MATRIX : std::string_view(s.formats[19]),
                                 {fio::text_ref(t.label(i)), &t.type(i), &t.param(i, 4), &t.param(i, 5), &t.param(i, 6),
                                  &t.param(i, 7)});
  } else if (type >= 37 && type <= 39) {
    status = read_exchange_items(p, line, old ? OLD_TABLE : std::string_view(s.formats[20]),
                                 {fio::text_ref(t.label(i)), &t.code(i, run.fit1_word), &t.type(i), &t.subtype(i),
                                  &t.param(i, 4), &t.param(i, 5), &t.param(i, 6), &t.param(i, 7), &t.param(i, 8),
                                  &t.code(i, run.fit2_word)});
    left_align(t.label(i));
    if (type == 38 && !keep_attribute(p, s, i)) {
      if (status != 0) LESEFEHLER(p, run.line_number, line, STBL(line));
      drop_line(s, run, i);
      return;
    }
  } else {
    std::string work = line;
    const bool named = type == 22 || type == 15 || (type == 21 && subtype_read != 9);
    std::string name(16, ' ');
    if (named) {
      const std::string f = field_text(s, work);
      if (f.find_first_not_of(' ') != std::string::npos) {
        const int from = (type == 15 && old) ? s.first_real_start : s.first_real_start + 1;
        name = pad16(type == 15 && old ? std::string_view(f) : std::string_view(f).substr(1));
        for (int c = from; c <= s.first_real_end && c <= static_cast<int>(work.size()); ++c)
          work[static_cast<std::size_t>(c - 1)] = ' ';
      }
    }
    if (s.element_format_ok) {
      status = read_exchange_items(p, work, s.formats[8],
                                   {fio::text_ref(t.label(i)), &t.code(i, run.fit1_word), &t.type(i), &t.subtype(i),
                                    &t.param(i, 4), &t.param(i, 5), &t.param(i, 6), &t.param(i, 7),
                                    &t.code(i, run.fit2_word), fio::text_ref(t.ELEMENT_NOMEN[i])});
      if (status != 0) t.ELEMENT_NOMEN[i].clear();
    } else {
      status = read_exchange_items(p, work, s.formats[8],
                                   {fio::text_ref(t.label(i)), &t.code(i, run.fit1_word), &t.type(i), &t.subtype(i),
                                    &t.param(i, 4), &t.param(i, 5), &t.param(i, 6), &t.param(i, 7),
                                    &t.code(i, run.fit2_word)});
    }
    if (named) t.second_text(i) = name;
    // Position markers of type 16: both fit sets carry the marker code, or neither.
    const int f1 = t.code(i, run.fit1_word);
    if (type == 16 && (std::abs(t.subtype(i)) == 4 || std::abs(t.subtype(i)) == 5) && (f1 == -1 || f1 == -2)) {
      if (run.mode2 == 1) {
        t.code(i, run.fit2_word) = f1;
      } else {
        t.code(i, run.fit1_word) = 0;
        t.code(i, run.fit2_word) = 0;
      }
    }
  }
  if (status != 0) {
    report_and_drop(p, s, run, i);
    return;
  }
  // A record whose own layout reads another type than its type field holds is laid out as this
  // build does not read it (the earlier build meets the layouts of a later version so): said, and
  // left out rather than taken as an element that no walk and no optics would see.
  if (t.type(i) != type_read) {
    report_and_drop(p, s, run, i);
    show_message(p, TEXT_OTHER_LAYOUT, {}, 1);
    return;
  }
  left_align(t.label(i));
}

}  // namespace tarvo
