// Packing and unpacking of the stored system record in the record buffer (RESULT_BUFFER), and the
// reading of one element of a stored system.
#include "store/system_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "common/crc32.h"
#include "interp/command_reader.h"
#include "interp/text_readers.h"
#include "interp/time_helpers.h"
#include "model/element_types.h"
#include "optics/ellipse_helpers.h"
#include "model/particle_kinematics.h"
#include "model/phase_display.h"
#include "plots/plot_settings.h"
#include "program/program.h"
#include "store/library_file.h"
#include "store/stored_texts.h"

namespace tarvo {

namespace {

// The first two words of the buffer hold the eight-character tag, so data word 1 is buffer word 3.
constexpr int TAG_WORDS = 2;

// Data word d (1..220190) of the record buffer.
struct Words {
  ResultBuffer& b;
  std::uint32_t u(int d) const { return b.word_bits(d + TAG_WORDS); }
  std::int32_t i(int d) const { return b.word_int(d + TAG_WORDS); }
  double r(int d) const { return static_cast<double>(b.word_float(d + TAG_WORDS)); }
  std::string_view t(int d) const {
    return {reinterpret_cast<const char*>(b.values.data()) + 4 * (d + TAG_WORDS - 1), 4};
  }
  // The two halves are read as signed 16-bit values. For example, the word 0x0003FFFF gives low −1
  // and high 3.
  std::int16_t low(int d) const { return static_cast<std::int16_t>(u(d) & 0xFFFFu); }
  std::int16_t high(int d) const { return static_cast<std::int16_t>(u(d) >> 16); }
  void set(int d, std::uint32_t v) { b.set_word(d + TAG_WORDS, v); }
  void set_i(int d, std::int32_t v) { set(d, static_cast<std::uint32_t>(v)); }
  void set_r(int d, double v) { set(d, std::bit_cast<std::uint32_t>(static_cast<float>(v))); }
  void set_t(int d, std::string_view text) {
    char four[4];
    assign_text(four, 4, text);
    std::uint32_t v = 0;
    std::memcpy(&v, four, 4);
    set(d, v);
  }
  // The library reads into and writes from this span, which starts at data word 1, so the tag in
  // front of it is never overwritten by record data.
  std::span<const unsigned char> data() { return b.bytes().subspan(4 * TAG_WORDS); }
  std::span<unsigned char> room() { return b.bytes().subspan(4 * TAG_WORDS); }
};

// Each value is cut to its low 16 bits. For example, halves(−1, 3) gives 0x0003FFFF, which low()
// and high() turn back into −1 and 3.
std::uint32_t halves(int low, int high) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(low))) |
         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16);
}
std::uint32_t with_byte(std::uint32_t word, int byte, bool flag) {
  // A whole byte (1..4, counted from the low end) becomes 0xFF or 0x00. For example, with_byte(0,
  // 3, true) gives 0x00FF0000, and byte_flag tests only the lowest bit of that byte.
  const int shift = 8 * (byte - 1);
  return (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(flag ? 0xFF : 0x00) << shift);
}
bool byte_flag(std::uint32_t word, int byte) { return ((word >> (8 * (byte - 1))) & 1u) != 0; }

int type_of(const ElementTable& t, int i) { return std::abs(t.type(i)); }
bool packs_codes(int type) { return type == 15 || type == 21 || type == 22 || type == 37 || type == 39; }
bool is_multipole(int type) { return type == 15 || type == 21 || type == 22; }

std::string_view second_text_part(const ElementTable& t, int i, int part) {
  // Part 0 is characters 1 to 4 of the second text and part 1 is characters 5 to 8; the record
  // never holds more of it.
  return t.ELEMENT_TEXT[static_cast<std::size_t>(i)].second_text.view().substr(static_cast<std::size_t>(4 * part), 4);
}
void set_second_text(ElementTable& t, int i, std::string_view first, std::string_view second) {
  t.ELEMENT_TEXT[static_cast<std::size_t>(i)].second_text = std::string(first) + std::string(second);
}

// The element numbers with a label worth storing (element 1 is never listed).
std::vector<int> labelled_elements(const Program& p) {
  const ElementTable& t = p.ELEMENT_TABLE;
  std::vector<int> list;
  // Element 1 is skipped. The rule for being listed must stay the same as in label_from_record of
  // the stored texts, or labels would be neither in the record nor beside it.
  for (int i = 2; i <= t.count; ++i) {
    const std::string_view label = t.label(i).view();
    const bool listed = p.earlier_build() ? label.substr(0, 8).find_first_not_of(' ') != std::string_view::npos
                                          : label.find_first_not_of(' ') != std::string_view::npos;
    if (listed) list.push_back(i);
  }
  return list;
}

int slot_of(const SystemLibraryDirectory& d, std::string_view name) {
  // A name matches only when all four characters are equal. The result is 0 when no slot holds the
  // name.
  for (int k = 1; k <= std::min(d.SLOT_COUNT, LIBRARY_SLOTS); ++k) {
    if (d.SYSTEM_NAMES[static_cast<std::size_t>(k)].view() == name) return k;
  }
  return 0;
}

// --- packing ---

void pack_header_words(Program& p, int version, int date) {
  CalcControl& c = p.CALC_CONTROL;
  // Only the words and halves that the system in memory owns are set. h[5], h[6], bytes 1 and 2 of
  // h[7] and the high half of h[11] keep what stored_header held before.
  std::array<std::uint32_t, SYSTEM_HEADER_WORDS>& h = p.SYSTEM_LIBRARY_DIRECTORY.stored_header;
  h[0] = static_cast<std::uint32_t>(c.PERIOD_FIRST);
  h[1] = static_cast<std::uint32_t>(c.PERIOD_LAST);
  h[2] = halves(c.SUPERPERIODS, c.RING_PERIODS);
  h[3] = halves(c.PERIOD_COUNT, c.COMPRESSION_STATE);
  h[4] = halves(c.SAVED_PERIOD_COUNT, c.COMPRESSED_END);
  h[7] = with_byte(with_byte(h[7], 3, c.INPUT_LISTING_SWITCH), 4, c.SEPARATE_PARTICLE);
  h[8] = halves(c.CALC_ORDER, version);
  h[9] = static_cast<std::uint32_t>(RPMOD_ENCODE(p));
  h[10] = halves(c.CALC_DIMENSION, c.END_ELEMENT);
  h[11] = (h[11] & 0xFFFF0000u) | static_cast<std::uint16_t>(date);
  // DATA_VERSION follows the version just packed, so the system in memory counts as being of the
  // version it is stored with.
  c.DATA_VERSION = static_cast<std::int16_t>(version);
}

void pack_elements(const Program& p, Words& w) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int N = t.count;
  for (int i = 1; i <= N; ++i) {
    // An element's four value words lie at 86 + 4(i − 1), and its code words follow after all
    // value words. For example, with N = 3, element 2 has value words 90..93 and code words
    // 102..105.
    const int pw = 86 + 4 * (i - 1);
    const int cw = 86 + 4 * N + 4 * (i - 1);
    const int type = type_of(t, i);
    // For type 14, the first two value words carry characters 1 to 8 of the second text instead of
    // slots 1 and 2.
    if (type == 14) {
      w.set_t(pw, second_text_part(t, i, 0));
      w.set_t(pw + 1, second_text_part(t, i, 1));
      w.set_r(pw + 2, t.slot(i, 3));
      w.set_r(pw + 3, t.slot(i, 4));
    } else if (is_multipole(type)) {
      w.set_r(pw, t.slot(i, 1));
      w.set_t(pw + 1, second_text_part(t, i, 0));
      w.set_t(pw + 2, second_text_part(t, i, 1));
      w.set_r(pw + 3, t.slot(i, 4));
    } else {
      for (int s = 1; s <= 4; ++s) w.set_r(pw + s - 1, t.slot(i, s));
    }
    for (int k = 1; k <= 4; ++k) w.set_i(cw + k - 1, t.code(i, k));
    if (packs_codes(type)) {
      // Codes 3 and 4 share code word 3 as 16-bit halves, which frees code word 4 for slot 3
      // (multipoles) or slot 5 (types 37 and 39). Codes outside the 16-bit range come back
      // changed.
      w.set(cw + 2, halves(t.code(i, 3), t.code(i, 4)));
      w.set_r(cw + 3, t.slot(i, is_multipole(type) ? 3 : 5));
    }
  }
}

// --- the record's check ---
//
// Header words 35 and 36 carry the record's check: a mark and the CRC-32 of all the record's words
// with word 36 taken as 0. Records written before the check have no mark there and are read on
// the consistency of their counts and lengths alone.

constexpr std::uint32_t CHECK_MARK = RECORD_CHECK_MARK;

std::uint32_t crc32_of_words(const Words& w, int length, int skipped) {
  std::uint32_t crc = CRC32_START;
  // The skipped word enters the sum as 0, so the sum does not depend on itself and the reader can
  // repeat the calculation over the stored words.
  for (int d = 1; d <= length; ++d) crc = crc32_add(crc, d == skipped ? 0u : w.u(d));
  return crc32_end(crc);
}

void write_check(Words& w, int E, int length) {
  const int mark = E + 62 + CHECK_MARK_HEADER_WORD, sum = E + 62 + CHECK_SUM_HEADER_WORD;
  // The mark is set before the sum is taken, because the sum covers the mark word too.
  w.set(mark, CHECK_MARK);
  w.set(sum, crc32_of_words(w, length, sum));
}

// The check a record carries, if it carries one.
std::optional<std::uint32_t> record_check(const Words& w, int E, int length) {
  const int mark = E + 62 + CHECK_MARK_HEADER_WORD, sum = E + 62 + CHECK_SUM_HEADER_WORD;
  // A record too short to reach the sum word, or one without the mark, carries no check.
  if (length < sum || w.u(mark) != CHECK_MARK) return std::nullopt;
  return w.u(sum);
}

// False when the record carries the check and its words do not match it.
bool check_holds(const Words& w, int E, int length) {
  const int mark = E + 62 + CHECK_MARK_HEADER_WORD, sum = E + 62 + CHECK_SUM_HEADER_WORD;
  // Records without the mark pass, so that older records can still be read.
  if (length < sum || w.u(mark) != CHECK_MARK) return true;
  return w.u(sum) == crc32_of_words(w, length, sum);
}

// Every element's type code is one the element table holds.
bool type_codes_hold(const Words& w, int N) {
  for (int i = 1; i <= N; ++i)
    if (!type_code_accepted(w.i(86 + 4 * N + 4 * (i - 1)))) return false;
  return true;
}

// --- unpacking ---

int record_version(const Words& w, int N, int words_read) {
  // The version is the high half of header word 9 (h[8]), at E + 71 = 156 + 8N. A record that does
  // not reach that word reads as version 0.
  const int at = 156 + 8 * N;
  return words_read >= at ? w.high(at) : 0;
}

// The number of words a record of N elements and version V must hold, or −1 when its label count
// cannot be read. Records that end after the fit rows hold E + 60 words.
long long needed_words(const Words& w, int N, int V, int words_read) {
  // For example, take N = 10 and V = 616: E = 165, need = 165 + 98 + 7 = 270, label count word
  // 271, and with 2 labels need = 277, then + 6 = 283 and + 19 = 302, which is exactly the number
  // of words ORKOUT writes.
  const long long E = 85 + 8LL * N;
  if (words_read == E + 60) return E + 60;
  long long need = E + 98 + (V >= 616 ? 7 : 6);
  if (V >= 510) {
    // When the label count word was not read, the result asks for one word more than was read, so
    // the caller refuses the record.
    if (words_read < need + 1) return need + 1;
    const int L = w.i(static_cast<int>(need + 1));
    // A negative label count adds no label words.
    need += 1 + 3LL * std::max(L, 0);
  }
  if (V >= 514) need += 6;
  if (V >= 613) need += 19;
  return need;
}

void unpack_beam(Program& p, const Words& w) {
  BeamState& b = p.BEAM_STATE;
  b.charge_state = w.r(2);
  b.mass_number = w.r(3);
  b.momentum_per_charge = w.r(4);
  if (b.charge_state != 0.0) {
    double rigidity = 0.0;
    double energy = 0.0;
    double deviation = 0.0;
    // The stored particle is the reference particle, whatever the separate-particle switch of the
    // system shown before: it fills the reference record (the second record follows at the end).
    SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity, rigidity,
           b.momentum_per_charge, energy, deviation, GIVEN_MOMENTUM, 0);
    p.DESIGN_VALUES.kinetic_energy = energy;
  }
  // With charge state 0 the call is skipped, and the velocity keeps its earlier magnitude with the
  // stored sign.
  b.velocity = w.r(1) < 0.0 ? -std::abs(b.velocity) : std::abs(b.velocity);
  b.BEAM_CURRENT = w.r(5);
  b.space_charge_factor = w.r(6);
  b.horizontal_emittance = w.r(7);
  b.vertical_emittance = w.r(8);
  for (int k = 1; k <= 20; ++k) p.SYSTEM_TITLE.set_word(k, w.t(8 + k));
  for (int k = 0; k < 49; ++k) b.BEAM_MATRIX[static_cast<std::size_t>(k)] = w.r(29 + k);
  // The coupling test runs after the full beam matrix has been set.
  p.RUN_FLAGS.coupling = KOPPTEST(p);
  PlotRangeSet& a = p.PLOT_RANGE_SET;
  for (int k = 0; k < 6; ++k) a.ACCEPTANCE_VALUES[static_cast<std::size_t>(k)] = w.r(78 + k);
  const std::uint32_t flags = w.u(84);
  a.ACCEPTANCE_PRESENT = byte_flag(flags, 1);
  a.ACCEPTANCE_DEFINED[0] = byte_flag(flags, 2);
  a.ACCEPTANCE_DEFINED[1] = byte_flag(flags, 3);
  a.TARGET_POINT_DEFINED = byte_flag(flags, 4);
}

// The second particle's record, which the info box shows beside the reference particle: the
// separate particle when this run has defined one, else the reference particle itself (as the
// exchange file names it), from its velocity as every calculation takes it, so that the two records
// agree to the last digit. The space-charge factor and rest energy stay those of the system.
void fill_beam_particle(Program& p) {
  BeamState& b = p.BEAM_STATE;
  ParticleSet s = b.SEPARATE_PARTICLE;
  const bool defined = s.charge_state != 0.0 && std::isfinite(s.charge_state);
  // When neither particle has a charge, the reference record is copied, because no calculation is
  // possible.
  if (!defined && b.charge_state == 0.0) {
    b.beam_particle_record = b.reference_record;
    return;
  }
  const double factor = b.space_charge_factor;
  const double rest = p.ELEMENT_AUX.rest_energy_per_charge;
  double rigidity = 0.0, momentum = 0.0, deviation = 0.0;
  if (defined) {
    SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, s.velocity, rigidity,
           momentum, s.energy, deviation, GIVEN_ENERGY, 1);
  } else {
    double velocity = b.velocity, energy = 0.0;
    SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, velocity, rigidity, momentum,
           energy, deviation, GIVEN_VELOCITY, 1);
    // The record describes the reference particle itself, so its relative entries are zero.
    for (const int k : {PR_REL_MOMENTUM, PR_REL_CHARGE, PR_REL_MASS}) b.beam_particle_record[k] = 0.0;
  }
  // The factor and the rest energy are saved before the calls and put back here, so the system's
  // values stand whatever the calls do to them.
  b.space_charge_factor = factor;
  p.ELEMENT_AUX.rest_energy_per_charge = rest;
}

void unpack_elements(Program& p, const Words& w, int N, int V) {
  ElementTable& t = p.ELEMENT_TABLE;
  // The count is set first, because the slot and code accessors below work on elements 1..N.
  t.count = N;
  for (int i = 1; i <= N; ++i) {
    const int pw = 86 + 4 * (i - 1);
    const int cw = 86 + 4 * N + 4 * (i - 1);
    // Every value word is first read as a float. The branches below replace the slots whose words
    // actually held text or another slot.
    for (int s = 1; s <= 4; ++s) t.slot(i, s) = w.r(pw + s - 1);
    for (int k = 1; k <= 4; ++k) t.code(i, k) = w.i(cw + k - 1);
    const int type = type_of(t, i);
    if (type == 14) {
      // The words of slots 1 and 2 carry text: the slots come back empty.
      set_second_text(t, i, w.t(pw), w.t(pw + 1));
      t.slot(i, 1) = 0.0;
      t.slot(i, 2) = 0.0;
    } else if (type == 37 || type == 39 || (is_multipole(type) && V >= 611)) {
      if (is_multipole(type)) {
        set_second_text(t, i, w.t(pw + 1), w.t(pw + 2));
        t.slot(i, 2) = 0.0;
        t.slot(i, 3) = w.r(cw + 3);
      } else {
        t.slot(i, 5) = w.r(cw + 3);
      }
      // Codes 3 and 4 come back sign-extended from their 16-bit halves.
      t.code(i, 3) = w.low(cw + 2);
      t.code(i, 4) = w.high(cw + 2);
    }
  }
}

void unpack_fit(Program& p, const Words& w, int E) {
  FitConstraints& f = p.FIT_CONSTRAINTS;
  for (int r = 1; r <= FIT_ROWS; ++r) {
    const auto k = static_cast<std::size_t>(r);
    // The fit block spans words E + 1 to E + 60: targets at E + 1..6, other targets at E + 7..12,
    // weight pairs at E + 13..24, and six row words per row from E + 25. For example, row 2 uses E
    // + 31..36.
    f.TARGET[k] = w.r(E + r);
    f.OTHER_TARGET[k] = w.r(E + 6 + r);
    f.WEIGHT[k] = w.r(E + 12 + 2 * r - 1);
    f.WEIGHT[k + 6] = w.r(E + 12 + 2 * r);
    const int base = E + 24 + 6 * (r - 1);
    FitRow& row = f.row[k];
    row.variable_slot = w.i(base + 1);
    row.variable_element = w.i(base + 2);
    row.CODE_I = w.i(base + 3);
    row.CODE_J = w.i(base + 4);
    row.OTHER_CODE_I = w.i(base + 5);
    row.OTHER_CODE_J = w.i(base + 6);
  }
}

void take_header(Program& p, const std::array<std::uint32_t, SYSTEM_HEADER_WORDS>& h, int N, int V) {
  CalcControl& c = p.CALC_CONTROL;
  c.PERIOD_FIRST = static_cast<std::int32_t>(h[0]);
  c.PERIOD_LAST = static_cast<std::int32_t>(h[1]);
  c.SUPERPERIODS = static_cast<std::int16_t>(h[2] & 0xFFFFu);
  c.RING_PERIODS = static_cast<std::int16_t>(h[2] >> 16);
  c.PERIOD_COUNT = static_cast<std::int16_t>(h[3] & 0xFFFFu);
  c.COMPRESSION_STATE = static_cast<std::int16_t>(h[3] >> 16);
  c.SAVED_PERIOD_COUNT = static_cast<std::int16_t>(h[4] & 0xFFFFu);
  c.COMPRESSED_END = static_cast<std::int16_t>(h[4] >> 16);
  c.CALC_ORDER = static_cast<std::int16_t>(h[8] & 0xFFFFu);
  c.INPUT_LISTING_SWITCH = byte_flag(h[7], 3);
  c.SEPARATE_PARTICLE = byte_flag(h[7], 4);
  // The user's choice starts out equal to the stored switch.
  c.SEPARATE_PARTICLE_CHOICE = c.SEPARATE_PARTICLE;
  c.DATA_VERSION = static_cast<std::int16_t>(V);
  // Records before version 502 have no dimension or end-element half words, so the defaults are 4
  // and the last element.
  if (V < 502) {
    c.CALC_DIMENSION = 4;
    c.END_ELEMENT = N;
  } else {
    c.CALC_DIMENSION = static_cast<std::int16_t>(h[10] & 0xFFFFu);
    c.END_ELEMENT = static_cast<std::int16_t>(h[10] >> 16);
  }
}

// Steps after the fit rows: fringe integrals, header, plot settings, labels, start vector and the
// phase-plane words. Returns 0, or 99 when the record lists more labels than elements.
int unpack_tail(Program& p, const Words& w, int E, int N, int V) {
  p.BEAM_STATE.FRINGE_INTEGRALS[0] = w.r(E + 61);
  p.BEAM_STATE.FRINGE_INTEGRALS[1] = w.r(E + 62);
  std::array<std::uint32_t, SYSTEM_HEADER_WORDS>& h = p.SYSTEM_LIBRARY_DIRECTORY.stored_header;
  // Header word n lies at E + 62 + n, which is also where write_check and record_check look for
  // the mark and the sum.
  for (int k = 0; k < SYSTEM_HEADER_WORDS; ++k) h[static_cast<std::size_t>(k)] = w.u(E + 63 + k);
  PlotSettings& s = p.PLOT_SETTINGS;
  const int scales = V >= 616 ? 7 : 6;
  for (int k = 1; k <= scales; ++k) s.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = std::bit_cast<float>(w.u(E + 98 + k));
  // Older records hold six scales; the seventh then gets 100.
  if (scales == 6) s.PLOT_SCALE_VALUES[7] = 100.0f;
  int next = E + 99 + scales;
  fill_window_scales(s);
  // The header is taken only after stored_header holds this record's words, since take_header
  // reads them from there.
  take_header(p, h, N, V);
  if (V < 507) p.PLOT_RANGE_SET.TARGET_POINT_DEFINED = false;
  p.DESIGN_VALUES.mass_number = p.BEAM_STATE.mass_number;
  p.DESIGN_VALUES.charge_state = p.BEAM_STATE.charge_state;
  ElementTable& t = p.ELEMENT_TABLE;
  // Labels and nomenclature are cleared for all N elements, so an element the record does not list
  // ends with a blank label.
  for (int i = 1; i <= N; ++i) {
    t.label(i).clear();
    t.ELEMENT_NOMEN[static_cast<std::size_t>(i)].clear();
  }
  if (V >= 510) {
    const int L = w.i(next++);
    // This return comes before any label, start vector or phase word is set, and ORKIN then skips
    // the stored texts because the status is not 0.
    if (L > N) return LABELS_BEYOND_COUNT;
    for (int e = 0; e < L; ++e, next += 3) {
      const int i = w.i(next);
      if (i < 1 || i > N) continue;  // the writer never lists such an entry
      t.label(i) = std::string(w.t(next + 1)) + std::string(w.t(next + 2));
    }
  }
  // Records before version 514 have no start vector, so it is set to zero.
  for (int k = 0; k < 6; ++k) p.BEAM_STATE.start_trajectory[static_cast<std::size_t>(k)] = V >= 514 ? w.r(next + k) : 0.0;
  if (V >= 514) next += 6;
  for (int i = 1; i <= N; ++i) {
    const int type = type_of(t, i);
    if (V < 611 && is_multipole(type)) t.ELEMENT_TEXT[static_cast<std::size_t>(i)].second_text.clear();
    if (V < 615 && type == 33) t.slot(i, 2) = 0.0;
    if (V < 615 && type == 14) t.code(i, 3) = 0;
  }
  PhaseDisplay& d = s.PHASE_DISPLAY;
  if (V >= 613) {
    // Earlier builds take the stored window count and all six window positions. Otherwise the
    // count is fixed at 4 and only the first two positions are taken; the rest of the stored words
    // are skipped.
    d.window_count = p.earlier_build() ? static_cast<std::int16_t>(w.i(next)) : 4;
    const int restored = p.earlier_build() ? 6 : 2;
    for (int win = 1; win <= 6; ++win) {
      d.window_grid[static_cast<std::size_t>(win)][0] = 1;
      if (win > restored) continue;
      d.window_coord[static_cast<std::size_t>(win)][0] = w.i(next + 2 * win - 1);
      d.window_coord[static_cast<std::size_t>(win)][1] = w.i(next + 2 * win);
    }
    // The resonance values follow the count word and the twelve coordinate words, at next + 13 to
    // next + 18.
    for (int k = 1; k <= 6; ++k) s.RESONANCE_CHART.value(k) = std::bit_cast<float>(w.u(next + 12 + k));
  } else {
    // Records before version 613 have no phase-plane words, so the display is set from header word
    // 10, which the writer packs with RPMOD_ENCODE.
    RPMOD(p, static_cast<std::int32_t>(h[9]));
  }
  return 0;
}

}  // namespace

int record_version_word(const Program& p) {
  if (p.earlier_build()) return 10501;
  // The digits of the version text after "Version" form major × 10000 + minor × 100 + patch.
  const std::string_view title = p.PROGRAM_TITLE.text.view();
  const std::size_t at = title.find("Version");
  int number = 0;
  int digits = 0;
  // Digits are collected after "Version" with dots skipped, and collecting stops at six digits or
  // at the first other character after a digit. For example, "Version 7.02.05" gives 70205, and
  // the return is 10205.
  for (std::size_t i = at == std::string_view::npos ? 0 : at + 7; i < title.size() && digits < 6; ++i) {
    if (title[i] >= '0' && title[i] <= '9') {
      number = 10 * number + (title[i] - '0');
      ++digits;
    } else if (digits > 0 && title[i] != '.') {
      break;
    }
  }
  return static_cast<std::int16_t>(number - 60000);
}

int record_date_word(int dd, int mm, int yyyy) {
  // The two-digit year, month and day give values from −31968 to 5231, which always fits the
  // 16-bit low half of h[11].
  return static_cast<std::int16_t>(((yyyy % 100) * 12 + mm) * 31 + dd - 32000);
}

void ORKOUT(Program& p, int& status) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int N = t.count;
  const std::vector<int> labelled = labelled_elements(p);
  // The total is what the record will take: 216 + 8N words plus 3 per label. For example, N = 10
  // with 2 labels gives 302, as traced in needed_words.
  const long long total = 216 + 8LL * N + 3LL * static_cast<long long>(labelled.size());
  if (N < 0 || total > RECORD_ROOM) {
    status = LIB_BAD_REQUEST;
    return;
  }
  std::string time;
  std::string date;
  UHRDAT(p, time, date);
  // The date text is read at characters 1–2, 4–5 and 7–10; atoi gives 0 for a field that is not a
  // number.
  const int day = std::atoi(date.substr(0, 2).c_str());
  const int month = std::atoi(date.substr(3, 2).c_str());
  const int year = std::atoi(date.substr(6, 4).c_str());
  pack_header_words(p, record_version_word(p), record_date_word(day, month, year));

  ResultBuffer& b = p.RESULT_BUFFER;
  // The tag marks the buffer as holding a saved record, so other users of the buffer overwrite it.
  b.set_tag("SAVE    ");
  Words w{b};
  const BeamState& beam = p.BEAM_STATE;
  w.set_r(1, beam.velocity);
  w.set_r(2, beam.charge_state);
  w.set_r(3, beam.mass_number);
  w.set_r(4, beam.momentum_per_charge);
  w.set_r(5, beam.BEAM_CURRENT);
  w.set_r(6, beam.space_charge_factor);
  w.set_r(7, beam.horizontal_emittance);
  w.set_r(8, beam.vertical_emittance);
  for (int k = 1; k <= 20; ++k) w.set_t(8 + k, p.SYSTEM_TITLE.word(k));
  for (int k = 0; k < 49; ++k) w.set_r(29 + k, beam.BEAM_MATRIX[static_cast<std::size_t>(k)]);
  const PlotRangeSet& a = p.PLOT_RANGE_SET;
  for (int k = 0; k < 6; ++k) w.set_r(78 + k, a.ACCEPTANCE_VALUES[static_cast<std::size_t>(k)]);
  std::uint32_t flags = 0;
  flags = with_byte(flags, 1, a.ACCEPTANCE_PRESENT);
  flags = with_byte(flags, 2, a.ACCEPTANCE_DEFINED[0]);
  flags = with_byte(flags, 3, a.ACCEPTANCE_DEFINED[1]);
  flags = with_byte(flags, 4, a.TARGET_POINT_DEFINED);
  w.set(84, flags);
  // Word 85 is the element count, which every reader checks first.
  w.set_i(85, N);
  pack_elements(p, w);

  const int E = 85 + 8 * N;
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  for (int r = 1; r <= FIT_ROWS; ++r) {
    const auto k = static_cast<std::size_t>(r);
    w.set_r(E + r, f.TARGET[k]);
    w.set_r(E + 6 + r, f.OTHER_TARGET[k]);
    w.set_r(E + 12 + 2 * r - 1, f.WEIGHT[k]);
    w.set_r(E + 12 + 2 * r, f.WEIGHT[k + 6]);
    const FitRow& row = f.row[k];
    const int base = E + 24 + 6 * (r - 1);
    w.set_i(base + 1, row.variable_slot);
    w.set_i(base + 2, row.variable_element);
    w.set_i(base + 3, row.CODE_I);
    w.set_i(base + 4, row.CODE_J);
    w.set_i(base + 5, row.OTHER_CODE_I);
    w.set_i(base + 6, row.OTHER_CODE_J);
  }
  w.set_r(E + 61, p.BEAM_STATE.FRINGE_INTEGRALS[0]);
  w.set_r(E + 62, p.BEAM_STATE.FRINGE_INTEGRALS[1]);
  const auto& h = p.SYSTEM_LIBRARY_DIRECTORY.stored_header;
  for (int k = 0; k < SYSTEM_HEADER_WORDS; ++k) w.set(E + 63 + k, h[static_cast<std::size_t>(k)]);
  const PlotSettings& s = p.PLOT_SETTINGS;
  for (int k = 1; k <= 7; ++k) w.set(E + 98 + k, std::bit_cast<std::uint32_t>(s.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)]));
  // The scales take E + 99 to E + 105, so the label count is word E + 106.
  int next = E + 106;
  w.set_i(next++, static_cast<std::int32_t>(labelled.size()));
  for (const int i : labelled) {
    w.set_i(next, i);
    w.set_t(next + 1, t.label(i).view().substr(0, 4));
    w.set_t(next + 2, t.label(i).view().substr(4, 4));
    next += 3;
  }
  for (int k = 0; k < 6; ++k) w.set_r(next++, beam.start_trajectory[static_cast<std::size_t>(k)]);
  const PhaseDisplay& d = s.PHASE_DISPLAY;
  w.set_i(next++, d.window_count);
  for (int win = 1; win <= 6; ++win) {
    w.set_i(next++, d.window_coord[static_cast<std::size_t>(win)][0]);
    w.set_i(next++, d.window_coord[static_cast<std::size_t>(win)][1]);
  }
  for (int k = 1; k <= 6; ++k) w.set(next++, std::bit_cast<std::uint32_t>(s.RESONANCE_CHART.value(k)));
  // The check is written last and covers data words 1 to next − 1, the whole record.
  write_check(w, E, next - 1);
  // The texts the record cuts go first: a record stored without them would be read with cut labels.
  const int set = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET;
  const int slot = (set - 82) / 20;
  // Texts are stored only when the current set is the system set of a slot in range; any other set
  // gets the record alone.
  if (set == system_set(slot) && slot >= 1 && slot <= LIBRARY_SLOTS) {
    // The check handed over is the sum just written, so the reader will match this set with this
    // record.
    status = store_texts(p, slot, texts_to_store(p, *record_check(w, E, next - 1)));
    // If the texts cannot be stored, the record is not written, and status keeps the failure.
    if (status != LIB_DONE) return;
  }
  RAMDAT_PUT(p, set, w.data(), next - 1, status);
}

void ORKIN(Program& p, std::string_view name, int& status) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  ResultBuffer& b = p.RESULT_BUFFER;
  Words w{b};
  // A blank name reads the directory instead of a system. A directory longer than the room still
  // gives its first length words.
  if (name.find_first_not_of(' ') == std::string_view::npos) {
    int length = DIRECTORY_WORDS;
    RAMDAT_GET(p, DIRECTORY_SET, w.room(), length, status);
    if (status == LIB_DONE || status == LIB_TOO_LONG) take_directory_words(p, w.data(), length);
    return;
  }
  const int k = slot_of(d, FixedText<4>(name).view());
  if (k == 0) {
    // The status is −1 for a name with no slot.
    status = -1;
    return;
  }
  // CURRENT_SET names this slot's set before the read, so it stays changed even when the record is
  // then refused.
  d.CURRENT_SET = system_set(k);
  // The blank tag tells other users that the buffer no longer holds reusable data of theirs.
  b.set_tag("        ");
  int length = RECORD_ROOM;
  RAMDAT_GET(p, d.CURRENT_SET, w.room(), length, status);
  if (status != LIB_DONE) return;

  // A record that does not hold what its element count and version announce changes nothing.
  const int N = length >= 85 ? w.i(85) : -1;
  // The shortest acceptable record ends after the fit rows: E + 60 = 145 + 8N words.
  if (N < 0 || N > MAX_ELEMENTS || length < 145 + 8 * N) {
    status = RECORD_DAMAGED;
    return;
  }
  const int V = record_version(w, N, length);
  // All three tests pass before anything in memory changes, so a refused record leaves the system
  // shown before intact.
  if (length < needed_words(w, N, V, length) || !check_holds(w, 85 + 8 * N, length) || !type_codes_hold(w, N)) {
    status = RECORD_DAMAGED;
    return;
  }
  const int E = 85 + 8 * N;
  unpack_beam(p, w);
  unpack_elements(p, w, N, V);
  unpack_fit(p, w, E);
  GETANW_SEEK(p, 68);
  // Header word 10 stays zero for a record that ends after the fit rows; otherwise unpack_tail
  // overwrites it.
  d.stored_header[9] = 0;
  // A record of exactly E + 60 words skips the tail and counts as read.
  status = length == E + 60 ? 0 : unpack_tail(p, w, E, N, V);
  // The whole labels, second texts and extended labels, and the dipole model, where they were
  // stored beside this very record; the extended labels of the system shown before go in any case.
  const std::optional<std::uint32_t> check = record_check(w, E, length);
  std::optional<StoredTexts> texts;
  // Stored texts are looked for only when the tail was read without fault and the record carries a
  // check.
  if (status == 0 && check) texts = stored_texts(p, k, *check, N);
  apply_texts(p, texts, N);
  // The second particle is filled last, once the beam values and the header are in place.
  fill_beam_particle(p);
}

int GETELE(Program& p, std::string_view name, int n, FixedText<16>& label, std::span<double, 7> values) {
  FixedText<4> wanted(name.substr(0, std::min<std::size_t>(4, name.size())));
  KLGR(wanted, 4);
  // A negative element number is taken as 0, which means a search by label.
  if (n < 0) n = 0;
  const int k = slot_of(p.SYSTEM_LIBRARY_DIRECTORY, wanted.view());
  // The return is 123 for a name with no slot, 1 for an unreadable record, 2 when the label is not
  // found or the record is older than 510, and 3 for an element number out of range.
  if (k == 0) return 123;
  ResultBuffer& b = p.RESULT_BUFFER;
  Words w{b};
  b.set_tag("        ");
  int length = RECORD_ROOM;
  int status = 0;
  RAMDAT_GET(p, system_set(k), w.room(), length, status);
  if (status != LIB_DONE || length < 85) return 1;
  const int M = w.i(85);
  // Only the value and code words are needed here, so the bound is lower than in ORKIN.
  if (M < 0 || M > MAX_ELEMENTS || length < 85 + 8 * M) return 1;
  int element = n;
  if (n == 0) {
    const int V = record_version(w, M, length);
    if (V < 510) return 2;
    // The label count word follows the scales, so it moves by one word from version 616 on.
    const int count_word = V >= 616 ? 191 + 8 * M : 190 + 8 * M;
    if (count_word > length) return 2;
    const int L = w.i(count_word);
    const std::string key = label.str();
    element = 0;
    // The whole labels stored beside the record come first; the record's eight characters count
    // for the elements whose label they hold whole.
    std::optional<StoredTexts> texts;
    // The stored texts are used only for a record with a check, and only when the set matches that
    // check and the element count.
    if (const std::optional<std::uint32_t> check = record_check(w, 85 + 8 * M, length)) texts = stored_texts(p, k, *check, M);
    const auto whole_label_stored = [&](int i) {
      return texts && std::any_of(texts->entries.begin(), texts->entries.end(),
                                  [i](const StoredTextEntry& e) { return e.element == i && e.label; });
    };
    if (texts) {
      for (const StoredTextEntry& e : texts->entries) {
        // A whole stored label must equal the 16-character key exactly; the first match wins.
        if (e.label && *e.label == key) {
          element = e.element;
          break;
        }
      }
    }
    // The bound stops at entries whose three words were not all read.
    for (int e = 0; e < L && count_word + 3 * (e + 1) <= length && element == 0; ++e) {
      const int at = count_word + 1 + 3 * e;
      // A record label is eight characters padded with eight blanks. It is skipped for an element
      // whose whole label is stored, because there the eight characters are only a cut of a longer
      // label.
      if (std::string(w.t(at + 1)) + std::string(w.t(at + 2)) + "        " == key && !whole_label_stored(w.i(at))) element = w.i(at);
    }
    if (element == 0) return 2;
  }
  // The element number is checked against the system just read.
  if (element < 1 || element > M) return 3;
  const int pw = 86 + 4 * (element - 1);
  const int cw = 86 + 4 * M + 4 * (element - 1);
  // The order is code 3, code 1, code 2, then value words 2, 1, 3 and 4, each taken as raw record
  // words.
  values[0] = w.i(cw + 2);
  values[1] = w.i(cw);
  values[2] = w.i(cw + 1);
  values[3] = w.r(pw + 1);
  values[4] = w.r(pw);
  values[5] = w.r(pw + 2);
  values[6] = w.r(pw + 3);
  return 0;
}

}  // namespace tarvo
