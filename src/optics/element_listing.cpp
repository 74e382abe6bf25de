// Listings and records of engine runs: headers, the paged envelope listing of request mode 2, the
// slice and element records of request modes 1 and 6, and the closing records of a run.
#include "optics/element_listing.h"

#include <algorithm>
#include <cstdlib>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "model/field_values.h"
#include "optics/beam_transport.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Values of the current-values record that the request-mode-2 line shows, per listing kind 1..9.
constexpr int LIST_VALUE_COUNTS[10] = {0, 3, 3, 3, 2, 4, 2, 3, 1, 1};

// Heading over the request-mode-6 records of write_optics_record: path position, number, label,
// then two groups of four values.
constexpr std::string_view OPTICS_TITLE =
    "         z[mm]     nr   label      beta-h[m]     beta-h'   beta-v[m]     beta-v'           D-h[m]        D-h'"
    "      D-v[m]        D-v'";

// Title t (1..4) of listing kind k from text 46; blanks outside kinds 1..8.
std::string title(const Program& p, int k, int t) {
  // Text 46 holds 32 characters per kind and 8 per title, so k = 2, t = 3 starts at 48; a '~' ends
  // the title early, and the rest stays blank.
  const std::string_view text = message_text(p, 46);
  std::string out(8, ' ');
  if (k < 1 || k > 8) return out;
  const std::size_t start = static_cast<std::size_t>(32 * (k - 1) + 8 * (t - 1));
  for (std::size_t i = 0; i < 8 && start + i < text.size() && text[start + i] != '~'; ++i) out[i] = text[start + i];
  return out;
}

// Magnitudes of 100 or more are listed as 0, so 150 becomes 0 and -7 stays -7.
int clipped_code(int code) { return std::abs(code) >= 100 ? 0 : code; }

std::string number_text(int n) { return fio::format_record("(I6)", {n}); }

// The kind word of an external matrix: "EXTERNE " or, while the line is compressed, "KOMPRIM.".
std::string kind_word(const Program& p) {
  // The first 8 characters of text 47 are used, or the next 8 while COMPRESSION_STATE is 1; the
  // result is always 8 characters wide.
  const std::string_view text = message_text(p, 47);
  const std::size_t start = p.CALC_CONTROL.COMPRESSION_STATE == 1 ? 8 : 0;
  std::string out(8, ' ');
  for (std::size_t i = 0; i < 8 && start + i < text.size(); ++i) out[i] = text[start + i];
  return out;
}

// Request mode 1 writes z and two result slots; the other modes write the optics record with blank
// number and label.
void write_slice_record(Program& p) {
  const int unit = protocol_unit(p);
  if (p.CALC_CONTROL.REQUEST_MODE == 1) {
    p.units.write(unit, "(6X,F14.5,2F10.5)", {p.BEAM_STATE.path_position, result_slot(p, 1), result_slot(p, 2)});
    return;
  }
  write_optics_record(p, true);
}

// The fixed continuations of the rotation and shift lines (the same in both languages).
constexpr std::string_view ROTATION_LINE =
    "(6X,F14.5,2F10.5,I6,1X,A,'                   dz=',F10.2,' - dtheta=',F10.2,' Grad - dalpha=',F10.2,' Grad')";
constexpr std::string_view SHIFT_LINE =
    "(6X,F14.5,2F10.5,I6,1X,A,'                   dx=',F10.2,' - dy=',F10.2,' - dphi=',F10.2,' Grad')";
// Field line (with the element's field) and general line (10 blanks instead); the same columns.
constexpr std::string_view FIELD_LINE = "(6X,F14.5,2F10.5,I6,1X,A,I3,2X,A8,I3,F11.5,F20.12,3F10.5,I3)";
constexpr std::string_view GENERAL_LINE = "(6X,F14.5,2F10.5,I6,1X,A,I3,2X,A8,I3,F11.5,F20.12,2F10.5,10X,I3)";

// Types whose line carries the ELTES field value in FIELD_LINE instead of 10 blanks.
bool field_type(int t) {
  switch (t) {
    case 3: case 4: case 5: case 6: case 15: case 21: case 22: case 23: case 25: case 26: return true;
    default: return false;
  }
}

// The earlier build writes the start, correction, rotation and shift lines with 40 blanks and a
// four-column element number in place of z, the two diagram values and the six-column number.
std::string control_format(const Program& p, std::string_view format) {
  // Only the first prefix found, in either letter case, is replaced; other builds keep the format
  // unchanged.
  std::string f(format);
  if (!p.earlier_build()) return f;
  for (std::string_view prefix : {"6x,f14.5,2f10.5,i6", "6X,F14.5,2F10.5,I6"}) {
    const std::size_t at = f.find(prefix);
    if (at != std::string::npos) return f.replace(at, prefix.size(), "40X,I4");
  }
  return f;
}

// The element line of a type-16 element by its subtype; subtypes without a line write nothing.
void write_control_record(Program& p, int i, double z, float q1, float q2, int number, std::string_view label) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int unit = protocol_unit(p);
  const int s = t.subtype(i);
  const double p4 = t.param(i, 4), p5 = t.param(i, 5), p6 = t.param(i, 6), p7 = t.param(i, 7);
  if (s == 1 || s == -1) {
    p.units.write(unit, message_text(p, s == 1 ? 38 : 39), {z, q1, q2, number, label, s});
    return;
  }
  std::string_view format;
  std::vector<fio::OutItem> values;
  switch (s) {
    case 2:
    case 3:
      format = message_text(p, 40);
      // Subtypes 2 and 3 share text 40 in the order p5, p4, p6; subtype 3 adds p7.
      values = {s, p5, p4, p6};
      if (s == 3) values.emplace_back(p7);
      break;
    case 4:
    case 5:
      format = message_text(p, s == 4 ? 41 : 42);
      values = {p4, p5, p6};
      break;
    case -5:
    case -15:
      format = ROTATION_LINE;
      values = {p4, p5, p6};
      break;
    case -4:
    case -14:
      format = SHIFT_LINE;
      values = {p4, p5, p6};
      break;
    default: return;
  }
  std::vector<fio::OutItem> items;
  // The earlier build leaves out z and both diagram values, because control_format replaces their
  // columns with 40 blanks.
  if (!p.earlier_build()) items = {z, q1, q2};
  items.emplace_back(number);
  items.emplace_back(label);
  items.insert(items.end(), values.begin(), values.end());
  p.units.write(unit, control_format(p, format), items);
}

// Request mode 6 writes the optics record. Otherwise, pair index 4 gives a two-line record, code
// 12 an external-matrix line, code 16 a control line, and every other code a field or general
// line.
void write_element_record(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (c.REQUEST_MODE == 6) {
    write_optics_record(p, false);
    return;
  }
  const int i = e.current_element;
  const int unit = protocol_unit(p);
  const double z = p.BEAM_STATE.path_position;
  const float q1 = result_slot(p, 1), q2 = result_slot(p, 2);
  const int number = c.LISTING_ELEMENT_NUMBER;
  const std::string_view label = e.list_label.view();
  if (e.pair_index == 4) {
    const std::string name = type_name(p, e.dispatch_code);
    p.units.write(unit, "(6X,F14.5,2F10.5,I6,1X,A,I3,2X,A8,8X,2F20.12,16X,I3/74X,2F20.12)",
                  {z, q1, q2, number, label, e.fit_code_1, std::string_view(name), t.slot(i, 2), t.slot(i, 3),
                   e.fit_code_2, t.slot(i, 1), t.slot(i, 4)});
    return;
  }
  if (e.dispatch_code == 12) {
    const int k = t.subtype(i);
    // Marks matrices 1..1000 so that write_run_closing lists each used matrix once after the run.
    if (k >= 1 && k <= 1000) e.external_matrix_marks[static_cast<std::size_t>(k)] = true;
    const std::string word = kind_word(p);
    p.units.write(unit, message_text(p, 43), {z, q1, q2, number, label, std::string_view(word), k, t.slot(i, 2)});
    return;
  }
  if (e.dispatch_code == 16) {
    write_control_record(p, i, z, q1, q2, number, label);
    return;
  }
  const int type = e.dispatch_code;
  const std::string name = type_name(p, type);
  // Pole faces (7, 8) list subtype 0.
  const bool faces = type == 7 || type == 8;
  const int subtype = faces ? 0 : t.subtype(i);
  // For a buncher the parameter-5 column shows the run's strength instead of the table value.
  const double p5 = type == 15 ? e.strength : t.param(i, 5);
  if (field_type(type)) {
    const double field = ELTES(p, i, p.ELEMENT_RECORD2[i].momentum);
    p.units.write(unit, FIELD_LINE,
                  {z, q1, q2, number, label, e.fit_code_1, std::string_view(name), subtype, t.param(i, 4), p5,
                   t.param(i, 6), t.param(i, 7), field, e.fit_code_2});
    return;
  }
  p.units.write(unit, GENERAL_LINE,
                {z, q1, q2, number, label, e.fit_code_1, std::string_view(name), subtype, t.param(i, 4), p5,
                 t.param(i, 6), t.param(i, 7), e.fit_code_2});
}

}  // namespace

int protocol_unit(const Program& p) { return p.UNIT_TABLE[UNIT_PROTOCOL]; }

std::string type_name(const Program& p, int t) {
  const std::string_view text = message_text(p, 45);
  std::string out(8, ' ');
  if (t < 1) return out;
  const std::size_t start = static_cast<std::size_t>(8 * (t - 1));
  for (std::size_t i = 0; i < 8 && start + i < text.size() && text[start + i] != '~'; ++i) out[i] = text[start + i];
  return out;
}

void write_run_header(Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  const int unit = protocol_unit(p);
  const int k = c.DIAGRAM_KIND;
  switch (c.REQUEST_MODE) {
    case 1: {
      const std::string t1 = title(p, k, 1), t2 = title(p, k, 2);
      p.units.write(unit, message_text(p, 35), {std::string_view(t1), std::string_view(t2)});
      return;
    }
    case 2: {
      const std::string t1 = title(p, k, 1), t2 = title(p, k, 2), t3 = title(p, k, 3), t4 = title(p, k, 4);
      p.LINE_BUFFER.set_line(1, "");
      fio::InternalFile line1{p.LINE_BUFFER.line_data(1), LINE_BUFFER_WIDTH, 1};
      p.OUTPUT_PATH.IO_STATUS = fio::write_internal(
          line1, message_text(p, 36),
          {std::string_view(t1), std::string_view(t2), std::string_view(t3), std::string_view(t4)}, nullptr,
          &p.units.format_cache());
      ZEILIM(p, 1);
      ZEISIG(p, 1, 0);
      if (p.RUN_FLAGS.protocol_on()) {
        // The listing range is echoed one lower than stored, together with the diagram kind.
        p.units.write(unit, "(1X,2I5,A,I2)",
                      {c.LISTING_FIRST - 1, c.LISTING_LAST - 1, std::string_view(" pmod"), static_cast<int>(k)});
        p.units.write(unit, "(1X,A)", {p.LINE_BUFFER.line(1)});
      }
      return;
    }
    case 6:
      p.units.write(unit, "(/,/,5X,A,/)", {OPTICS_TITLE});
      return;
    default:
      return;
  }
}

// Sets both fit codes and the label. single_element_call is a one-shot flag, cleared here; it
// takes the label of the walk's caller, found at the depth clamped to WALK_LEVELS, or a blank
// label when no valid caller exists.
void prepare_label(Program& p, int element) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const ElementWalk& w = p.ELEMENT_WALK;
  e.fit_code_1 = clipped_code(t.coupling(element));
  e.fit_code_2 = clipped_code(t.link(element));
  if (e.single_element_call) {
    e.single_element_call = false;
    if (w.WALK_DEPTH < 1) {
      e.list_label.clear();
    } else {
      const int caller = w.WALK_LEVEL_END[static_cast<std::size_t>(std::min(w.WALK_DEPTH, WALK_LEVELS))];
      if (caller >= 1 && caller <= MAX_ELEMENTS)
        e.list_label = t.label(caller);
      else
        e.list_label.clear();
    }
    return;
  }
  e.list_label = t.label(element);
  // Inside a walk a non-blank label is replaced by the reference label; a blank label stays blank.
  if (!e.list_label.is_blank() && w.WALK_DEPTH > 0) e.list_label = e.reference_label;
}

// listing_not_begun latches: once false it stays false. With LISTING_FIRST = 5 and a zero marker,
// elements 1..4 are skipped and listing starts at 5; afterwards elements beyond LISTING_LAST are
// skipped only while the marker is zero.
bool in_listing_range(Program& p, int element) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const int marker = p.ELEMENT_WALK.WALK_MATRIX_REF_LEVEL;
  // A first element of 2 or less starts the listing at element 1.
  const int first = c.LISTING_FIRST <= 2 ? 1 : c.LISTING_FIRST;
  const int last = std::min(c.LISTING_LAST, p.ELEMENT_TABLE.count);
  e.listing_not_begun = e.listing_not_begun && (marker != 0 || element < first);
  if (e.listing_not_begun) return false;
  return !(marker == 0 && element > last);
}

// Kind 1 lists three values, the last in F12.3; the other kinds list up to four in F10.5. A false
// return, when ZEILIM gives -1, is passed on by list_slice.
bool show_listing_line(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const int kind = c.DIAGRAM_KIND;
  const int n = (kind >= 1 && kind <= 9) ? LIST_VALUE_COUNTS[kind] : 0;
  const std::string_view format = kind == 1 ? "(1X,I5,1X,A9,1X,F12.4,2F10.5,F12.3)" : "(1X,I5,1X,A9,1X,F12.4,4F10.5)";
  std::vector<fio::OutItem> items{c.LISTING_ELEMENT_NUMBER, e.list_label.view(), p.BEAM_STATE.path_position};
  for (int k = 1; k <= n; ++k) items.emplace_back(result_slot(p, k));
  fio::InternalFile line1{p.LINE_BUFFER.line_data(1), LINE_BUFFER_WIDTH, 1};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(line1, format, items, nullptr, &p.units.format_cache());
  if (ZEILIM(p, 1) == -1) return false;
  ZEISIG(p, 1, 0);
  return true;
}

// The result slots are written in two groups, 1, 2, 4, 5 and 6, 7, 9, 10; a blank record has a
// single space for the number and the label, and labels are cut to 8 characters.
void write_optics_record(Program& p, bool blank) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const std::string number = blank ? std::string(" ") : number_text(p.CALC_CONTROL.LISTING_ELEMENT_NUMBER);
  const std::string label = blank ? std::string(" ") : std::string(e.list_label.view().substr(0, 8));
  p.units.write(protocol_unit(p), "(5X,F15.5,A6,3X,A8,4F12.5,5X,4F12.5)",
                {p.BEAM_STATE.path_position, std::string_view(number), std::string_view(label), result_slot(p, 1),
                 result_slot(p, 2), result_slot(p, 4), result_slot(p, 5), result_slot(p, 6), result_slot(p, 7),
                 result_slot(p, 9), result_slot(p, 10)});
}

// Only request modes 1, 2 and 6 list. With space charge and several slices, only slice indices
// divisible by 6 list. In modes 1 and 6, element 1 and every slice before the last give slice
// records, and the last slice gives the element record.
bool list_slice(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const int request = c.REQUEST_MODE;
  if (request != 1 && request != 2 && request != 6) return true;
  if (c.SPACE_CHARGE && e.slice_count > 1 && e.slice_index % 6 != 0) return true;
  const int i = e.current_element;
  prepare_label(p, i);
  if (request == 2) {
    if (!in_listing_range(p, i)) return true;
    return show_listing_line(p);
  }
  if (i == 1 || e.slice_index < e.slice_count)
    write_slice_record(p);
  else
    write_element_record(p);
  return true;
}

void write_run_closing(Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  const int unit = protocol_unit(p);
  if (c.REQUEST_MODE == 1) {
    const std::string word = kind_word(p);
    for (int k = 1; k <= 1000; ++k) {
      if (!p.ENGINE_RUN_STATE.external_matrix_marks[static_cast<std::size_t>(k)]) continue;
      p.units.write(unit, message_text(p, 44), {std::string_view(word), k});
      for (int i = 1; i <= 6; ++i) {
        std::vector<fio::OutItem> row;
        for (int j = 1; j <= 7; ++j) row.emplace_back(p.EXTERNAL_MATRICES.at(k, i, j));
        p.units.write(unit, "(1X,7F17.10)", row);
      }
    }
    return;
  }
  if (c.REQUEST_MODE == 2 && p.RUN_FLAGS.protocol_on()) p.units.write(unit, "(1X,A)", {p.LINE_BUFFER.line(1)});
}

}  // namespace tarvo
