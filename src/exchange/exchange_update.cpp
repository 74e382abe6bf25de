// The update of the last imported exchange file (export mode 10): the length and strength fields
// of its element records are set to the values of the element table, in the notation each field
// shows, and the file is written anew with the old one kept as "<file>.bak". The kept text changes
// only when the new file is written whole.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/exchange_import.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/staged_files.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "exchange/number_fields.h"

namespace tarvo {

namespace {

constexpr int TEXT_OTHER_COUNT = 2744;

bool in(int t, std::initializer_list<std::pair<int, int>> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [t](const auto& r) { return t >= r.first && t <= r.second; });
}
bool has_length_field(int t) {
  return in(t, {{2, 10}, {12, 12}, {16, 20}, {23, 23}, {25, 28}, {32, 33}, {35, 36}});
}
bool has_strength_field(int t) {
  return in(t, {{1, 1}, {3, 10}, {12, 12}, {15, 23}, {25, 30}, {32, 36}});
}

// The lines written through a temporary file, with the old file kept as "<path>.bak": both take
// their places together, with the other files of the export.
bool write_back(Program& p, const std::string& path, const std::vector<std::string>& lines) {
  constexpr int unit = 24;
  StagedFiles files(p);
  int status = files.open(unit, path);
  for (std::size_t n = 0; status == 0 && n < lines.size(); ++n)
    status = p.units.write_record(unit, std::string(used_part(lines[n])) + "\r");
  if (status != 0) {
    files.discard();
    show_message(p, 1903, {std::string_view(path)}, 1);
    return false;
  }
  if (!files.keep_old(path, path + ".bak")) return files.commit(true);
  return files.commit();
}

}  // namespace

void update_imported_file(Program& p, const std::string& path) {
  ImportTextBuffer& text = p.IMPORT_STATE.text;
  if (!text.stored) {
    ERRMESS(p, 1900);
    return;
  }
  const auto& start = text.section_start;
  const int first = start[8] + 1;
  // Up to the next keyword line, or the end of a file without its end line; no records without a
  // "$ELEMENTE" section.
  int last = start[8] > 0 ? text.count : 0;
  for (int k = 1; k <= 17; ++k)
    if (start[static_cast<std::size_t>(k)] >= first) last = std::min(last, start[static_cast<std::size_t>(k)] - 1);

  // The columns of the length and strength fields in the file's own element layout.
  int a1 = 0, b1 = 0, a2 = 0, b2 = 0;
  FORMICA(text.element_format, 4, a1, b1);
  FORMICA(text.element_format, 5, a2, b2);
  if (a1 < 1 || b1 < a1 || a2 < 1 || b2 < a2) {
    a1 = 32, b1 = 48, a2 = 49, b2 = 65;
  }

  // The file's element records pair with the elements from element 2 on, one by one: a line with
  // more or fewer elements than the file would be written back in part, so the file is not written.
  int records = 0;
  for (int i = first; i <= last; ++i)
    if (text.lines[static_cast<std::size_t>(i - 1)][0] != '!') ++records;
  const int elements = std::max(p.ELEMENT_TABLE.count - 1, 0);
  const auto other_count = [&] { show_message(p, TEXT_OTHER_COUNT, {records, elements}, 1); };

  std::vector<std::string> lines = text.lines;
  const int protocol = p.UNIT_TABLE[UNIT_PROTOCOL];
  const bool trace = p.units.inquire(protocol).opened;
  const ElementTable& t = p.ELEMENT_TABLE;
  bool changed = false;
  int n = 2;
  for (int i = first; i <= last; ++i) {
    std::string& line = lines[static_cast<std::size_t>(i - 1)];
    if (line[0] == '!') continue;
    std::string label;
    std::int32_t code = 0, type = 0;
    const int status = fio::read_internal(std::string_view(line), text.element_format,
                                          {fio::SizedString{&label, 16}, &code, &type});
    if (n > t.count) {
      other_count();
      return;
    }
    const int expected = t.type_or_none(n);
    if (status != 0 || type != expected) {
      show_message(p, 335, {i, type, expected}, 1);
      return;
    }
    const auto update = [&](int a, int b, double value) {
      std::string field = line.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
      if (ZAHL_MOD(field, value) != 1) return;
      line.replace(static_cast<std::size_t>(a - 1), field.size(), field);
      changed = true;
      if (!trace) return;
      p.units.write_record(protocol, " " + std::string(used_part(line)));
      p.units.write_record(protocol, std::string(18, ' ') + " \"" + field + "\"");
    };
    if (has_length_field(type)) update(a1, b1, t.param(n, 4));
    if (has_strength_field(type)) update(a2, b2, t.param(n, 5));
    ++n;
  }
  if (n - 1 != t.count) {
    other_count();
    return;
  }
  if (!changed) {
    ERRMESS(p, 334);
    return;
  }
  if (!write_back(p, path, lines)) return;
  text.lines = std::move(lines);
  text.changed = true;
  ERRMESS(p, 333);
}

}  // namespace tarvo
