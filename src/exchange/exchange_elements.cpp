// The element section of the exchange file: its keyword line with the three record layouts, the
// column rulers, one record per element in the order the export mode walks the line, the merged
// drifts of the compact export, the attribute and function-generator lists and the summary line.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/exchange_file.h"
#include "exchange/exchange_records.h"
#include "model/element_queries.h"
#include "model/element_types.h"
#include "model/element_walk.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "listing/info_box.h"

namespace tarvo {

namespace {

constexpr std::string_view BLANK16 = "                ";

// The digits in front of the point of |v| written with three decimals (at least 1).
int integer_digits(double v) {
  const double rounded = std::abs(v) + 0.0005;
  if (!(rounded >= 10.0)) return 1;
  return std::min(300, static_cast<int>(std::floor(std::log10(rounded))) + 1);
}

// Column rulers (Latin-1: "ß" is one byte).
constexpr std::string_view RULERS[] = {
    "!                    alle Typen au\xDF" "er                           9,10                     37,38,39",
    "!  <--------------><--><--><--><-----------.---><-----.---------><-------.--><-------.--><-->  "
    "<-------------->    alle Typen",
    "!  <-------------->    <-->    <--------.------><--------.------><--------.------><--------.------>"
    "                Typ 9,10",
    "!  <--------------><--><--><--><--------.------><--------.------><--------.------><--------.------>"
    "<--------.------><-->    Typ 37,38,39",
};

// A record being composed: its format and its items, in field order.
struct Record {
  std::string format = "(3X";
  std::vector<fio::OutItem> items;

  void text(std::string_view t) { format += ",A16"; items.emplace_back(t); }
  void a(std::string_view t) { format += ",A"; items.emplace_back(t); }
  void i4(int v) { format += ",I4"; items.emplace_back(static_cast<std::int32_t>(v)); }
  void fixed(int w, int d, double v) {
    format += ",F" + std::to_string(w) + "." + std::to_string(d);
    items.emplace_back(v);
  }
  void exponent(int w, int d, double v) {
    format += ",E" + std::to_string(w) + "." + std::to_string(d);
    items.emplace_back(v);
  }
  void skip(int n) { format += "," + std::to_string(n) + "X"; }
  void tail_text(std::string_view t) { format += ",A"; items.emplace_back(t); }
};

// Who supplies which part of a record: i the element, j its label element, k its name source.
struct Sources {
  int i = 0;
  std::string_view label;  // label of the label element
  int k = 0;
  bool reversed = false;   // strengths of the walk's reversed block change sign
  bool backward = false;   // the walk passes a mirrored block from its end to its start
};

class ElementWriter {
public:
  ElementWriter(Program& p, ExchangeExport& x) : p_(p), x_(x), t_(p.ELEMENT_TABLE) {
    const int s = p.CALC_CONTROL.ACTIVE_FIT_SET == 2 ? 2 : 1;
    fit1_word_ = 2 + s;
    fit2_word_ = 5 - s;
  }

  void run();

private:
  bool walk_mode() const { return x_.mode == 2 || x_.mode == 3 || x_.mode == 8; }
  std::string_view ref_label(int k) const { return x_.names_from_first ? BLANK16 : t_.second_text(k).view(); }
  int field_radius_source(const Sources& s) const;

  void element(const Sources& s);
  void element_earlier(const Sources& s, int type);
  void layout1_front(Record& r, const Sources& s, bool with_subtype);
  void layout1_back(Record& r, const Sources& s);
  void layout3(int i, std::string_view label, std::string_view fit_note = {});
  void flush_drift();
  void list(int type, std::string_view heading);
  void finish(const Record& r) { put_trimmed_record(p_, x_, r.format + ")", r.items); }

  Program& p_;
  ExchangeExport& x_;
  const ElementTable& t_;
  int fit1_word_ = 3;
  int fit2_word_ = 4;
};

// The element whose parameter 5 a pole face writes as its field radius, or 0 when the face writes
// none. The record read back carries the field on the face in front of the dipole, from which the
// preparation pass names it again. In table order and on a forward walk that is the entrance face of
// the table, which names itself. On the backward pass of a mirrored block the faces change places:
// the face the table has behind its dipole now stands in front of it and carries the field radius
// of the face it names, as the engine takes it on that pass; the table's entrance face becomes the
// exit face and writes none.
int ElementWriter::field_radius_source(const Sources& s) const {
  const int i = s.i;
  if (!s.backward) return t_.subtype(i) == i ? i : 0;
  const int dipole_type = std::abs(t_.type(i)) - 2;
  if (t_.subtype(i) < 1 || t_.type_or_none(i - 1) != dipole_type) return 0;
  return std::min(t_.subtype(i), MAX_ELEMENTS);
}

void ElementWriter::layout1_front(Record& r, const Sources& s, bool with_subtype) {
  r.text(s.label);
  r.i4(t_.code(s.i, fit1_word_));
  r.i4(t_.type(s.i));
  if (with_subtype) {
    r.i4(t_.subtype(s.i));
  } else {
    r.skip(4);
  }
}

void ElementWriter::layout1_back(Record& r, const Sources& s) {
  r.i4(t_.code(s.i, fit2_word_));
  r.skip(2);
  r.text(t_.ELEMENT_NOMEN[static_cast<std::size_t>(s.k)].view());
}

void ElementWriter::layout3(int i, std::string_view label, std::string_view) {
  Record r;
  r.text(label);
  r.i4(t_.code(i, fit1_word_));
  r.i4(t_.type(i));
  r.i4(t_.subtype(i));
  for (int par = 4; par <= 8; ++par) r.fixed(17, 7, t_.param(i, par));
  r.i4(t_.code(i, fit2_word_));
  finish(r);
}

void ElementWriter::flush_drift() {
  if (x_.pending_drift_length == 0.0) return;
  Record r;
  const std::string label = std::string(8, ' ') + x_.pending_drift_label;
  if (p_.earlier_build()) {
    r.a(x_.pending_drift_label);
  } else {
    r.text(label);
  }
  r.i4(0);
  r.i4(2);
  r.i4(1);
  r.fixed(p_.earlier_build() ? 12 : 17, 4, x_.pending_drift_length);
  r.skip(p_.earlier_build() ? 37 : 41);
  r.i4(0);
  finish(r);
  x_.pending_drift_length = 0.0;
  x_.pending_drift_label = std::string(8, ' ');
}

void ElementWriter::element(const Sources& s) {
  const int i = s.i;
  const int code = t_.type(i);
  // The type the code stands for, parked or switched off; 0 takes the fallback case.
  const int type = element_type_of_code(code);

  if (x_.mode == 3 && code != 2) flush_drift();
  if (x_.mode == 3 && type == 2) {
    x_.pending_drift_length += t_.param(i, 4);
    if (s.label.find_first_not_of(' ') != std::string_view::npos) x_.pending_drift_label = std::string(s.label.substr(0, 8));
    return;
  }

  if (p_.earlier_build()) {
    // The earlier build has no record of its own for type 40: it takes the fallback case.
    element_earlier(s, type == 40 ? 0 : type);
    return;
  }
  const double p4 = t_.param(i, 4), p5 = t_.param(i, 5), p6 = t_.param(i, 6), p7 = t_.param(i, 7);
  const double sign = s.reversed ? -1.0 : 1.0;
  Record r;
  switch (type) {
    case 1:
      layout1_front(r, s, false);
      r.skip(17);
      r.fixed(17, 10, p5);
      r.fixed(12, 3, p6);
      r.fixed(12, 3, p7);
      layout1_back(r, s);
      break;
    case 2:
      layout1_front(r, s, true);
      r.fixed(17, 4, p4);
      r.skip(41);
      layout1_back(r, s);
      break;
    case 3:
    case 4:
      layout1_front(r, s, true);
      r.fixed(17, 4, p4);
      r.fixed(17, 10, sign * p5);
      r.fixed(12, 3, p6);
      r.fixed(12, 3, p7);
      layout1_back(r, s);
      break;
    case 5:
    case 6:
    case 25:
    case 26:
      layout1_front(r, s, true);
      r.fixed(17, std::abs(p4) < 99.99999 ? 8 : 7, p4);
      r.fixed(17, 8, p5);
      r.fixed(12, 3, p6);
      r.fixed(12, 3, p7);
      layout1_back(r, s);
      break;
    case 7:
    case 8:
    case 27:
    case 28:
      layout1_front(r, s, false);
      r.fixed(17, 8, p4);
      if (const int k = field_radius_source(s); k > 0) {
        r.fixed(17, 8, t_.param(k, 5));
      } else {
        r.skip(17);
      }
      r.skip(12);
      r.fixed(12, 3, p7);
      layout1_back(r, s);
      break;
    case 9:
    case 10:
      r.text(s.label);
      r.skip(4);
      r.i4(code);
      r.skip(4);
      for (double v : {p4, p5, p6, p7}) r.fixed(17, 7, v);
      r.skip(5);
      r.tail_text(type == 9 ? "! Reihenfolge:M11,M21,M12,M22!" : "! Reihenfolge:M33,M43,M34,M44!");
      break;
    case 11:
      layout1_front(r, s, false);
      r.skip(17);
      r.fixed(17, 10, p5);
      r.skip(24);
      layout1_back(r, s);
      break;
    case 12:
    case 32:
      layout1_front(r, s, true);
      r.fixed(17, 4, p4);
      r.fixed(17, 8, p5);
      r.fixed(12, 3, p6);
      r.fixed(12, 3, p7);
      layout1_back(r, s);
      // A matrix number outside the store sets no mark.
      if (type == 12 && t_.subtype(i) >= 1 && t_.subtype(i) <= EXTERNAL_MATRIX_COUNT)
        x_.matrix_marks[static_cast<std::size_t>(t_.subtype(i))] = true;
      if (type == 32 && t_.subtype(i) >= 1 && t_.subtype(i) <= HIGHER_ORDER_SLOTS)
        x_.tmatrix_marks[static_cast<std::size_t>(t_.subtype(i))] = true;
      break;
    case 13:
      r.text(s.label);
      r.skip(4);
      r.i4(code);
      r.i4(t_.subtype(i));
      break;
    case 14:
      r.text(s.label);
      r.i4(t_.coupling(i));
      r.i4(code);
      if (t_.subtype(i) != 0) {
        r.i4(t_.subtype(i));
      } else {
        r.skip(5);
        r.text(t_.second_text(i).view());
      }
      break;
    case 15:
      layout1_front(r, s, false);
      r.skip(1);
      r.text(ref_label(s.k));
      r.fixed(17, 10, p5);
      r.fixed(12, 3, p6);
      r.fixed(12, 4, p7);
      layout1_back(r, s);
      break;
    case 16:
      layout1_front(r, s, true);
      r.fixed(17, 4, p4);
      r.fixed(17, 8, p5);
      r.fixed(12, 5, p6);
      r.fixed(12, 3, p7);
      layout1_back(r, s);
      break;
    case 17:
    case 18:
    case 23:
    case 24:
    case 33:
    case 40:  // no parameters of its own: the general record, which the import reads
    case 19:
    case 20:
    case 35:
    case 36: {
      const int d7 = (type == 19 || type == 20 || type == 35 || type == 36) ? 7 : 3;
      layout1_front(r, s, true);
      r.fixed(17, 4, p4);
      r.fixed(17, 10, p5);
      r.fixed(12, (type == 35 || type == 36) ? 7 : 3, p6);
      r.fixed(12, d7, p7);
      layout1_back(r, s);
      break;
    }
    case 21:
    case 22: {
      const double strength = sign * p5;
      layout1_front(r, s, true);
      if (std::abs(code) == 21 && t_.subtype(i) == 9) {
        r.fixed(17, 4, p4);
        r.exponent(17, 10, strength);
        r.fixed(12, 3, p6);
        r.fixed(12, 3, p7);
      } else {
        r.skip(1);
        r.text(ref_label(s.k));
        r.exponent(17, 10, strength);
        if (t_.coupling(i) == 101) {
          r.exponent(12, 5, p6);
          r.exponent(12, 5, p7);
        } else {
          r.fixed(12, 3, p6);
          r.fixed(12, 3, p7);
        }
      }
      layout1_back(r, s);
      break;
    }
    case 29:
    case 30:
      r.text(s.label);
      r.skip(4);
      r.i4(code);
      r.skip(4 + 17);
      r.fixed(17, 10, p5);
      r.fixed(12, 3, p6);
      r.fixed(12, 3, p7);
      r.skip(4 + 2);
      r.text(t_.ELEMENT_NOMEN[static_cast<std::size_t>(s.k)].view());
      break;
    case 31:
      r.text("----------------");
      r.skip(4);
      r.i4(code);
      r.i4(t_.subtype(i));
      break;
    case 34:
      layout1_front(r, s, false);
      r.skip(17);
      r.fixed(17, 8, p5);
      r.fixed(12, 7, p6);
      r.fixed(12, 7, p7);
      layout1_back(r, s);
      break;
    default:  // 37, 38, 39 and type codes without a case
      if (type == 0) TYPFEL(p_, std::abs(code), "EXPORT", 6);
      if (x_.names_from_first) return;
      layout3(i, s.label);
      return;
  }
  finish(r);
}

// The earlier build: an 8-character label, each type with a format of its own, the device name in
// eight characters.
void ElementWriter::element_earlier(const Sources& s, int type) {
  const int i = s.i;
  const int code = t_.type(i);
  const double p4 = t_.param(i, 4), p5 = t_.param(i, 5), p6 = t_.param(i, 6), p7 = t_.param(i, 7);
  const double sign = s.reversed ? -1.0 : 1.0;
  const std::string_view name = t_.ELEMENT_NOMEN[static_cast<std::size_t>(s.k)].view().substr(0, 8);
  Record r;
  r.a(s.label.substr(0, 8));
  const auto codes = [&](bool subtype) {
    r.i4(t_.code(i, fit1_word_));
    r.i4(code);
    if (subtype) {
      r.i4(t_.subtype(i));
    } else {
      r.skip(4);
    }
  };
  const auto back = [&] {
    r.i4(t_.code(i, fit2_word_));
    r.skip(2);
    r.a(name);
  };
  const auto values = [&](int d4, int d5, int d6, int d7, double v5) {
    r.fixed(12, d4, p4);
    r.fixed(17, d5, v5);
    r.fixed(10, d6, p6);
    r.fixed(10, d7, p7);
  };
  switch (type) {
    case 1:
    case 11:
      codes(false);
      r.skip(12);
      r.fixed(17, 10, p5);
      if (type == 1) {
        r.fixed(10, 2, p6);
        r.fixed(10, 2, p7);
      } else {
        r.skip(20);
      }
      back();
      break;
    case 2:
      codes(true);
      r.fixed(12, 4, p4);
      r.skip(37);
      back();
      break;
    case 3:
    case 4:
      codes(true);
      values(4, 10, 2, 2, sign * p5);
      back();
      break;
    case 5:
    case 6:
    case 25:
    case 26:
      codes(true);
      values(std::abs(p4) < 99.99999 ? 8 : 7, 8, 2, 2, p5);
      back();
      break;
    case 7:
    case 8:
    case 27:
    case 28:
      codes(false);
      r.fixed(12, 8, p4);
      if (const int k = field_radius_source(s); k > 0) {
        r.fixed(17, 8, t_.param(k, 5));
      } else {
        r.skip(17);
      }
      r.skip(10);
      r.fixed(10, 2, p7);
      back();
      break;
    case 9:
    case 10:
      r.skip(4);
      r.i4(code);
      r.skip(4);
      values(4, 10, 2, 2, p5);
      r.skip(5);
      r.a(type == 9 ? "! Reihenfolge:M11,M21,M12,M22!" : "! Reihenfolge:M33,M43,M34,M44!");
      break;
    case 12:
    case 32:
    case 16:
      codes(true);
      values(4, 8, type == 16 ? 5 : 2, 2, p5);
      back();
      if (type == 12 && t_.subtype(i) >= 1 && t_.subtype(i) <= EXTERNAL_MATRIX_COUNT)
        x_.matrix_marks[static_cast<std::size_t>(t_.subtype(i))] = true;
      if (type == 32 && t_.subtype(i) >= 1 && t_.subtype(i) <= HIGHER_ORDER_SLOTS)
        x_.tmatrix_marks[static_cast<std::size_t>(t_.subtype(i))] = true;
      break;
    case 13:
    case 31:
      r.skip(4);
      r.i4(code);
      r.i4(t_.subtype(i));
      break;
    case 14:
      r.i4(t_.coupling(i));
      r.i4(code);
      if (t_.subtype(i) == 0) {
        r.skip(4);
        r.a(t_.second_text(i).view().substr(0, 8));
      } else {
        r.i4(t_.subtype(i));
      }
      break;
    case 15:
      codes(false);
      r.skip(12);
      r.fixed(17, 10, p5);
      r.fixed(10, 2, p6);
      r.fixed(10, 4, p7);
      back();
      break;
    case 17:
    case 18:
    case 23:
    case 33:
    case 19:
    case 20:
      codes(true);
      values(4, 10, 2, (type == 19 || type == 20) ? 7 : 2, p5);
      back();
      break;
    case 21:
    case 22:
      codes(true);
      if (std::abs(code) == 21 && t_.subtype(i) == 9) {
        r.fixed(12, 4, p4);
      } else {
        r.skip(12);
      }
      r.exponent(17, 10, sign * p5);
      r.fixed(10, 2, p6);
      r.fixed(10, 2, p7);
      back();
      break;
    case 24:
      return;
    case 29:
    case 30:
      r.skip(4);
      r.i4(code);
      r.skip(4 + 12);
      r.fixed(17, 10, p5);
      r.fixed(10, 2, p6);
      r.fixed(10, 2, p7);
      r.skip(4 + 2);
      r.a(name);
      break;
    case 34:
      codes(false);
      r.skip(12);
      r.fixed(17, 8, p5);
      r.fixed(10, 7, p6);
      r.fixed(10, 7, p7);
      back();
      break;
    case 35:
    case 36:
      codes(true);
      r.skip(12);
      r.fixed(17, 10, p5);
      r.fixed(10, 3, p6);
      r.fixed(10, 7, p7);
      back();
      break;
    default:  // 37, 38, 39 and type codes without a case
      if (type == 0) TYPFEL(p_, std::abs(code), "EXPORT", 6);
      if (x_.names_from_first) return;
      codes(true);
      r.skip(2);
      r.fixed(12, 3, p4);
      r.fixed(12, 3, p5);
      r.fixed(10, 5, p6);
      r.fixed(10, 3, p7);
      r.fixed(10, 3, t_.param(i, 8));
      back();
      break;
  }
  finish(r);
}

void ElementWriter::list(int type, std::string_view heading) {
  bool headed = false;
  for (int i = 2; i <= t_.count; ++i) {
    if (std::abs(t_.type(i)) != type) continue;
    if (!headed) put_line(x_, heading);
    headed = true;
    if (p_.earlier_build()) {
      Record r;
      r.a(t_.label(i).view().substr(0, 8));
      r.i4(t_.code(i, fit1_word_));
      r.i4(t_.type(i));
      r.i4(t_.subtype(i));
      r.skip(2);
      r.fixed(12, 3, t_.param(i, 4));
      r.fixed(12, 3, t_.param(i, 5));
      for (int par = 6; par <= 8; ++par) r.fixed(10, 3, t_.param(i, par));
      r.i4(t_.code(i, fit2_word_));
      finish(r);
      continue;
    }
    layout3(i, t_.label(i).view());
  }
}

void ElementWriter::run() {
  const int nel = t_.count;
  // Element heading: the three layouts, always the defaults of the build.
  const std::string f8(used_part(EXCHANGE_FORMAT_DEFAULT(p_, 8)));
  if (p_.earlier_build()) {
    put_record(p_, x_, "(A,4X,A)", {EXCHANGE_SECTION_KEYWORD(p_, 8), std::string_view(f8)});
  } else {
    const std::string list = f8 + ";" + std::string(used_part(EXCHANGE_FORMAT_DEFAULT(p_, 19))) + ";" +
                             std::string(used_part(EXCHANGE_FORMAT_DEFAULT(p_, 20)));
    put_record(p_, x_, "(A,4X,A)", {EXCHANGE_SECTION_KEYWORD(p_, 8), std::string_view(list)});
    for (std::string_view ruler : RULERS) put_line(x_, ruler);
  }

  x_.matrix_marks.fill(false);
  x_.tmatrix_marks.fill(false);
  x_.walk_count = 0;
  x_.walk_length = 0.0;
  const auto deliver = [&](const Sources& s) {
    ++x_.walk_count;
    x_.walk_length += ELNG(p_, s.i);
    element(s);
  };

  if (walk_mode()) {
    // Path order with blocks expanded; mode 8 over a range.
    int from = 2;
    int to = nel;
    if (x_.mode == 8) {
      // Element 1 is the start of the table, no element of the line: a range from below starts at 2.
      from = std::clamp(x_.from, 2, std::max(nel, 2));
      to = x_.to > nel ? nel : x_.to;
    }
    NEXTEL_START(p_, from, to, 1, 1);
    for (int i = NEXTEL(p_); i > 0 && x_.status == 0; i = NEXTEL(p_)) {
      const std::string label = p_.ELEMENT_WALK.WALK_LABEL.str();
      deliver({i, label, x_.names_from_first ? 1 : i, p_.CALC_CONTROL.CALL_REVERSED, p_.ELEMENT_WALK.WALK_STEP < 0});
    }
    if (x_.mode == 3) flush_drift();
    if (!x_.names_from_first) {
      list(38, "! ----- Attributliste(n): ------------------------------------------");
      list(39, "! ----- Funktionsgeneratore(n): ------------------------------------------");
    }
  } else if (x_.mode == -2) {
    // Table order backwards over the range, whatever the element count: the reference-point set
    // lies in the top slots, above the line.
    const int from = std::max(x_.from, 1);
    const int to = std::min(x_.to, MAX_ELEMENTS);
    for (int i = to; i >= from && x_.status == 0; --i) deliver({i, t_.label(i).view(), i, false});
  } else {
    // Table order: mode 1 (and 6) from element 2, mode 4 over its range clamped to the line. The
    // reverse flag belongs to the walking modes: here every strength keeps its sign.
    int from = 2;
    int to = nel;
    if (x_.mode == 4) {
      from = std::max(x_.from, 2);
      to = std::min(x_.to, nel);
    }
    for (int i = from; i <= to && x_.status == 0; ++i) deliver({i, t_.label(i).view(), i, false});
  }

  // The count and the length take wider fields where the usual ones are too narrow: a comment
  // line, which the import passes over, has no field the import would refuse.
  const int count_width = std::max(4, integer_digits(x_.walk_count));
  const int length_needed = integer_digits(x_.walk_length) + 4 + (x_.walk_length < 0.0 ? 1 : 0);
  const int length_width = length_needed <= 12 ? 12 : length_needed + 1;  // a wider field keeps a blank after "="
  put_record(p_, x_, "(A,I" + std::to_string(count_width) + ",A,F" + std::to_string(length_width) + ".3,A)",
             {std::string_view("! "), static_cast<std::int32_t>(x_.walk_count),
              std::string_view(" Elemente, Gesamtl\xE4nge ="), x_.walk_length, std::string_view(" mm")});
}

}  // namespace

void write_element_section(Program& p, ExchangeExport& x) {
  ElementWriter writer(p, x);
  writer.run();
}

}  // namespace tarvo
