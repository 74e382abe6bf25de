// The reader of the program's own exchange file: the line loop with the kept text, the section
// scanner, the readers of the head, beam, matrix, fit, stored-setting and higher-order sections,
// and the acceptance: a file is taken whole or not at all. Everything the reading changes is kept
// aside first and put back when a line refuses the file; the new job, the library settings and the
// command lines (run only when the user agrees) act only once the file is accepted. The element
// records are in exchange_element_reader.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "exchange/text_line_reports.h"
#include "exchange/exchange_file.h"
#include "exchange/exchange_import.h"
#include "exchange/exchange_reader.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/status_step.h"
#include "interp/text_readers.h"
#include "ring/compression.h"
#include "model/preparation_pass.h"
#include "optics/beam_definition.h"
#include "optics/ellipse_helpers.h"
#include "optics/fit_sets.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "model/undo_journal.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "store/library_file.h"
#include "store/system_selection.h"

namespace tarvo {

namespace {

constexpr int END_SECTION = 17;
constexpr int TEXT_SECTION_ENDS_EARLY = 2741;
constexpr int TEXT_NEGATIVE_ENERGY = 2743;

// Reads a data line of a section; a line that does not read refuses the import.
bool read_items(Program& p, ExchangeReadRun& run, std::string_view format, std::span<const fio::InItem> items) {
  if (read_exchange_items(p, run.work, format, items) == 0) return true;
  refuse_line(p, run);
  return false;
}
bool read_items(Program& p, ExchangeReadRun& run, std::string_view format, std::initializer_list<fio::InItem> items) {
  return read_items(p, run, format, std::span<const fio::InItem>(items.begin(), items.size()));
}

std::string padded(std::string_view text) {
  std::string line(text.substr(0, IMPORT_LINE_LENGTH));
  line.resize(IMPORT_LINE_LENGTH, ' ');
  return line;
}

// Section number of a keyword line's first word; 0 when it is no keyword of the build.
int keyword_section(const Program& p, std::string_view line) {
  const std::string_view word = line.substr(0, line.find(' '));
  if (word.empty() || word.size() > 16) return 0;
  for (int k = 1; k <= END_SECTION; ++k) {
    if (p.earlier_build() && k == 16) continue;  // the earlier build has no version line
    if (used_part(EXCHANGE_SECTION_KEYWORD(p, k)) == word) return k;
  }
  return 0;
}

// --- head and beam ---

// The name of the first line and the title of the second make the job that the accepted file
// starts (`start_job`).
void read_head(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  if (s.section_data_line == 1) {
    FixedText<16> name;
    if (!read_items(p, run, s.formats[2], {fio::text_ref(name)})) return;
    run.deferred.emplace_back(DeferredHead{name, {}});
    s.section_data_line = 2;
    return;
  }
  std::string title;
  if (!read_items(p, run, s.formats[2], {fio::SizedString{&title, 72}})) return;
  title.resize(80, ' ');
  std::get<DeferredHead>(run.deferred.back()).title = title;
  s.section_data_line = 0;
}

void read_particles(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  BeamState& b = p.BEAM_STATE;
  double a = 0, q = 0, z = 0, e = 0;
  if (!read_items(p, run, s.formats[3], {&a, &q, &z, &e})) return;
  const bool first = s.section_data_line == 1;
  s.section_data_line = first ? 2 : 0;
  if (q == 0.0) {
    // A particle without a charge has no kinematics: reported, the particle stays as it was.
    show_message(p, 2007, {run.line_number}, 1);
    return;
  }
  if (a == 0.0) e /= (0.0 - q * ELECTRON_MASS_U);
  if (e < 0.0) {
    // No particle has a negative kinetic energy: the kinematics would leave none.
    refuse_line(p, run);
    show_message(p, TEXT_NEGATIVE_ENERGY, {e}, 1);
    return;
  }
  double rigidity = 0, deviation = 0;
  ParticleSet& sep = b.SEPARATE_PARTICLE;
  if (first) {
    b.mass_number = a;
    b.charge_state = q;
    b.reference_record[1] = z;
    double energy = e;
    SOLTAU(p, b.reference_record, b.beam_particle_record, a, q, b.velocity, rigidity, b.momentum_per_charge, energy,
           deviation, GIVEN_ENERGY, 0);
    b.beam_particle_record = b.reference_record;
    sep.mass_number = a;
    sep.charge_state = q;
    sep.energy = e;
  } else {
    sep.mass_number = a;
    sep.charge_state = q;
    sep.energy = e;
  }
  double scratch = 0;
  SOLTAU(p, b.reference_record, b.beam_particle_record, sep.mass_number, sep.charge_state, sep.velocity, rigidity,
         scratch, sep.energy, deviation, GIVEN_ENERGY, 1);
  if (first) return;
  b.beam_particle_record[1] = z;
  if (p.CALC_CONTROL.SEPARATE_PARTICLE) {
    b.start_trajectory[5] = std::abs(deviation) < 1e-12 ? 0.0 : deviation;
    s.orbit_value_count = 5;
  }
}

void read_emittances(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  BeamState& b = p.BEAM_STATE;
  double ex = 0, ey = 0;
  if (!read_items(p, run, s.formats[4], {&ex, &ey})) return;
  if (b.horizontal_emittance <= 0.0) b.horizontal_emittance = ex;
  if (b.vertical_emittance <= 0.0) b.vertical_emittance = ey;
  KEMI(p, ex, ey);
  s.section_data_line = 0;
}

void read_ellipsoid(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  BeamState& b = p.BEAM_STATE;
  const int l = s.section_data_line;
  std::vector<fio::InItem> column, row;
  for (int r = 1; r <= l; ++r) {
    column.emplace_back(&b.S(r, l));
    row.emplace_back(&b.S(l, r));
  }
  if (!read_items(p, run, s.formats[5], column) || !read_items(p, run, s.formats[5], row)) return;
  s.section_data_line = (l + 1) % 7;
  if (l == 6) {
    const int from[7][2] = {{1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {5, 6}};
    for (int k = 0; k < 7; ++k) b.S(k + 1, 7) = b.S(from[k][0], from[k][1]);
    const double dx = b.S(1, 1) * b.S(2, 2) - b.S(2, 1) * b.S(2, 1);
    const double dy = b.S(3, 3) * b.S(4, 4) - b.S(4, 3) * b.S(4, 3);
    if (dx < 0.0 || dy < 0.0) {
      // No real emittance: reported; the matrix stands, the emittances stay as they were.
      show_message(p, 2008, {run.line_number}, 1);
    } else {
      b.horizontal_emittance = 1000.0 * std::sqrt(dx);
      b.vertical_emittance = 1000.0 * std::sqrt(dy);
    }
  }
  p.RUN_FLAGS.coupling = KOPPTEST(p);
}

void read_orbit(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  std::vector<fio::InItem> items;
  for (int k = 0; k < s.orbit_value_count; ++k) items.emplace_back(&p.BEAM_STATE.start_trajectory[static_cast<std::size_t>(k)]);
  if (!read_items(p, run, s.formats[6], items)) return;
  s.section_data_line = 0;
}

void read_single_particle(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  std::vector<fio::InItem> items;
  for (int j = 1; j <= 6; ++j) items.emplace_back(&p.BEAM_STATE.S(7, j));
  if (!read_items(p, run, s.formats[7], items)) return;
  s.section_data_line = 0;
}

// --- matrices, fit table, stored settings, higher orders ---

void read_matrix_row(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  const int k = s.keyword_number;
  if (k < 1 || k > EXTERNAL_MATRIX_COUNT) return;
  const int r = s.section_data_line;
  std::vector<fio::InItem> items;
  for (int j = 1; j <= 7; ++j) items.emplace_back(&p.EXTERNAL_MATRICES.at(k, r, j));
  if (!read_items(p, run, s.formats[9], items)) return;
  s.section_data_line = (r + 1) % 7;
}

void read_fit_row(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  FitConstraints& f = p.FIT_CONSTRAINTS;
  const int r = s.section_data_line;
  FitRow& row = f.row[r];
  const bool read = p.CALC_CONTROL.ACTIVE_FIT_SET != 2
                        ? read_items(p, run, s.formats[10], {&row.CODE_I, &row.CODE_J, &f.TARGET[r], &f.WEIGHT[r],
                                                             &row.OTHER_CODE_I, &row.OTHER_CODE_J, &f.OTHER_TARGET[r],
                                                             &f.WEIGHT[r + 6]})
                        : read_items(p, run, s.formats[10], {&row.OTHER_CODE_I, &row.OTHER_CODE_J, &f.OTHER_TARGET[r],
                                                             &f.WEIGHT[r + 6], &row.CODE_I, &row.CODE_J, &f.TARGET[r],
                                                             &f.WEIGHT[r]});
  if (!read) return;
  s.section_data_line = (r + 1) % 7;
}

// One value of a stored setting; the complete block becomes a data set of the current system
// once the file is accepted (`store_setting`).
void read_stored_setting(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  std::vector<float>& values = run.setting;
  const int l = s.section_data_line;
  if (l == 1) values.clear();
  double value = 0;
  std::int32_t n = 0;
  if (!read_items(p, run, s.formats[11], {&value, &n})) return;
  const int k = s.keyword_number;
  if (k < 1 || k > 18 || n < 1 || n > MAX_ELEMENTS || l > n) {
    show_message(p, 2009, {k, n, run.line_number}, 1);
    s.section_data_line = 0;
    return;
  }
  values.push_back(static_cast<float>(value));
  run.setting_count = n;
  if (l < n) {
    s.section_data_line = l + 1;
    return;
  }
  run.deferred.emplace_back(DeferredSetting{k, values});
  s.section_data_line = 0;
}

int pair_slot(int a, int b) {
  for (int n = 0; n < SECOND_ORDER_PAIRS; ++n)
    if (PAIR_TABLE[static_cast<std::size_t>(n)].j == a && PAIR_TABLE[static_cast<std::size_t>(n)].k == b) return n + 1;
  return 0;
}
int triple_slot(int a, int b, int c) {
  for (int n = 0; n < THIRD_ORDER_TRIPLES; ++n) {
    const IndexTriple& t = TRIPLE_TABLE[static_cast<std::size_t>(n)];
    if (t.j == a && t.k == b && t.l == c) return n + 1;
  }
  return 0;
}

// A line of index words and values. A pair that names no coefficient of the store (a map outside
// 1..10, digits out of range, a word without its value) is reported and skipped.
void read_higher_order_line(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  HigherOrder& h = p.HIGHER_ORDER;
  const int k = s.keyword_number;
  if (k < 1 || k > HIGHER_ORDER_SLOTS) {
    show_message(p, 2011, {run.line_number, std::string_view("$TMATRIX")}, 1);
    s.section_data_line = 0;
    return;
  }
  if (s.section_data_line == 1) {
    s.pair_counter = 0;
    s.triple_counter = 0;
    s.section_data_line = 2;
    h.SLOT_ORDER[k] = 0;
  }
  std::vector<std::string> words;
  for (std::size_t pos = run.work.find_first_not_of(' '); pos != std::string::npos;) {
    const std::size_t end = run.work.find(' ', pos);
    words.push_back(run.work.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end == std::string::npos ? end : run.work.find_first_not_of(' ', end);
  }
  bool bad = words.size() % 2 != 0;
  for (std::size_t w = 0; w + 1 < words.size(); w += 2) {
    const std::string& code = words[w];
    double value = 0;
    if (code.size() != 4 || code.find_first_not_of("0123456789") != std::string::npos || RREAD(words[w + 1], value) != 0 ||
        !std::isfinite(value)) {
      bad = true;
      continue;
    }
    const int i = code[0] - '0', j = code[1] - '0', a = code[2] - '0', c = code[3] - '0';
    if (i != 0) {
      const int slot = i <= 4 ? triple_slot(j, a, c) : 0;
      if (slot == 0) {
        bad = true;
        continue;
      }
      h.U(k, i, slot) = value;
      h.SLOT_ORDER[k] = std::max(h.SLOT_ORDER[k], 3);
    } else if (j != 0) {
      const int slot = j <= 5 ? pair_slot(a, c) : 0;
      if (slot == 0) {
        bad = true;
        continue;
      }
      h.T(k, j, slot) = value;
      h.SLOT_ORDER[k] = std::max(h.SLOT_ORDER[k], 2);
    } else {
      if (a < 1 || a > 6 || c < 1 || c > 6) {
        bad = true;
        continue;
      }
      h.FIRST_ORDER[k](a, c) = value;
      h.SLOT_ORDER[k] = std::max(h.SLOT_ORDER[k], 1);
    }
  }
  if (bad) show_message(p, 2011, {run.line_number, std::string_view("$TMATRIX")}, 1);
}

// --- completion and command lines ---

// Couplings of appended elements name their partners by table index: they move with them.
void shift_couplings(Program& p, const ExchangeReadRun& run) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int shift = run.count_before - 1;
  for (int e = std::max(run.count_before + 1, 2); e <= t.count; ++e) {
    const int type = std::abs(t.type(e));
    if (type == 13 || type == 14 || type == 31) continue;
    for (int word : {3, 4}) {
      const int code = t.code(e, word);
      if (code <= 203) continue;
      const int q = code - 500;
      const long long partner = std::llabs(q) + shift;
      const long long moved = q > 0 ? 500 + partner : 500 - partner;
      if (moved <= 203 || moved > 9999) {
        show_message(p, 2010, {e - 1, std::string_view(t.label(e).trimmed())}, 1);
        t.code(e, word) = 0;
      } else {
        t.code(e, word) = static_cast<int>(moved);
      }
    }
  }
}

void complete(Program& p, ExchangeReadRun& run) {
  if (run.elements_read) {
    UNDO_REDO(p);
    p.ELEMENT_TABLE.count = std::max(run.current, 1);
    p.CALC_CONTROL.END_ELEMENT = p.ELEMENT_TABLE.count;
    FITN(p, 0);
    if (run.mode == 3) shift_couplings(p, run);
  }
  p.CALC_CONTROL.MATRICES_STALE = true;
  VARUS(p);
  EKEL_START(p);
  mark_for_recalculation(p.CALC_CONTROL);
}

// The new job of a "$KOPF" section, as the typed NJOB takes it: the name as the first argument,
// the title as the input line.
void start_job(Program& p, const DeferredHead& head) {
  p.ARG_RECORD.ARG_TEXT[1] = head.name;
  p.INPUT_LINE = head.title;
  NJOB(p, 0);
}

// A stored setting as a library data set of the current system: the count, then the values.
void store_setting(Program& p, const DeferredSetting& setting) {
  const auto n = static_cast<std::int32_t>(setting.values.size());
  std::vector<unsigned char> buffer(4 * (setting.values.size() + 1));
  std::memcpy(buffer.data(), &n, 4);
  std::memcpy(buffer.data() + 4, setting.values.data(), 4 * setting.values.size());
  int status = 0;
  RAMDAT_PUT(p, p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET + 1 + setting.number, buffer, n + 1, status);
}

// Command lines run only after the user has seen all of them and agreed, once per file.
void run_command_lines(Program& p, const ExchangeReadRun& run) {
  if (run.command_lines.empty()) return;
  std::string text = fio::format_record(message_text(p, 2000), std::initializer_list<fio::OutItem>{});
  for (std::size_t n = 0; n < run.command_lines.size(); ++n)
    text += "\n" + std::to_string(run.command_lines[n]) + ": " + visible_text(run.command_texts[n]);
  const MessageBoxAnswer answer = p.frame.message_box(text, "IMPORT", MessageBoxKind::YesNo);
  const ImportReaders& r = p.IMPORT_STATE.readers;
  if (answer != MessageBoxAnswer::Yes || !r.TARVO_CALL) {
    show_message(p, 2001, {static_cast<std::int32_t>(run.command_lines.size())}, 1);
    return;
  }
  for (std::size_t n = 0; n < run.command_lines.size(); ++n) {
    const std::string shown = visible_text(run.command_texts[n]);
    show_message(p, 2003, {run.command_lines[n], std::string_view(shown)}, 1);
    r.TARVO_CALL(p, 1, run.command_texts[n]);
  }
}

// Everything the reading of a file may change, kept aside so that a refused file leaves the
// program as it found it. The records are large: the copy lives on the heap.
struct ImportSnapshot {
  explicit ImportSnapshot(const Program& p)
      : table(p.ELEMENT_TABLE), aux(p.ELEMENT_AUX), calc(p.CALC_CONTROL), compression(p.COMPRESSION_STORE),
        beam(p.BEAM_STATE), fit(p.FIT_CONSTRAINTS), matrices(p.EXTERNAL_MATRICES), higher(p.HIGHER_ORDER),
        transfer(p.TRANSFER_MATRICES), flags(p.RUN_FLAGS), text(p.IMPORT_STATE.text), path(p.IMPORT_STATE.path) {}

  void restore(Program& p) const {
    p.ELEMENT_TABLE = table;
    p.ELEMENT_AUX = aux;
    p.CALC_CONTROL = calc;
    p.COMPRESSION_STORE = compression;
    p.BEAM_STATE = beam;
    p.FIT_CONSTRAINTS = fit;
    p.EXTERNAL_MATRICES = matrices;
    p.HIGHER_ORDER = higher;
    p.TRANSFER_MATRICES = transfer;
    p.RUN_FLAGS = flags;
    p.IMPORT_STATE.text = text;
    p.IMPORT_STATE.path = path;
  }

  ElementTable table;
  ElementAux aux;
  CalcControl calc;
  CompressionStore compression;
  BeamState beam;
  FitConstraints fit;
  ExternalMatrices matrices;
  HigherOrder higher;
  TransferMatrices transfer;
  RunFlags flags;
  ImportTextBuffer text;
  std::string path;
};

void take_keyword(Program& p, ExchangeReadRun& run, int k) {
  ImportState& s = p.IMPORT_STATE;
  s.current_section = k;
  run.section_seen = true;
  run.section_lines = 0;
  run.setting.clear();
  run.setting_count = 0;
  if (k == 1) run.head_line_seen = true;
  std::int32_t number = 0;
  if (read_exchange_items(p, run.work, "(16X,I3)", {&number}) != 0) number = 0;
  s.keyword_number = number;
  if (const std::size_t open = run.work.find('('); open != std::string::npos && k != 8)
    s.formats[static_cast<std::size_t>(k)] = std::string(std::string_view(run.work).substr(open, 64));
  if (k == 8) take_element_formats(p, run.work);
  if (k == 16) {
    const std::size_t dot = run.work.find('.');
    std::int32_t major = 0, minor = 0, patch = 0;
    if (dot != std::string::npos && dot >= 3 &&
        read_exchange_items(p, run.work.substr(dot - 3), "(I3,1X,I2,1X,I2)", {&major, &minor, &patch}) == 0)
      s.file_version = major * 10000 + minor * 100 + patch;
  }
  s.section_data_line = 1;
  s.text.section_start[static_cast<std::size_t>(k)] = s.text.count;
}

// One data line by its section and the import mode; false ends the reading.
bool read_data_line(Program& p, ExchangeReadRun& run) {
  ImportState& s = p.IMPORT_STATE;
  const bool whole = run.mode != 3 && run.mode != 4;
  ++run.section_lines;
  switch (s.current_section) {
    case 2: if (whole) read_head(p, run); break;
    case 3: if (whole) read_particles(p, run); break;
    case 4: if (whole) read_emittances(p, run); break;
    case 5: if (whole) read_ellipsoid(p, run); break;
    case 6: if (whole) read_orbit(p, run); break;
    case 7: if (whole) read_single_particle(p, run); break;
    case 8: read_element_line(p, run); break;
    case 9: read_matrix_row(p, run); break;
    case 10: if (whole) read_fit_row(p, run); break;
    case 11: if (run.mode == 2) read_stored_setting(p, run); break;
    case 12:
    case 13:
      run.command_lines.push_back(run.line_number);
      run.command_texts.emplace_back(used_part(run.work));
      s.section_data_line = 2;
      break;
    case 15: read_higher_order_line(p, run); break;
    case 16: return false;
    default: break;
  }
  return true;
}

// The data lines that the current section holds and the number it must hold: equal when the
// section is complete or has no fixed size. A stored setting (read in mode 2 only) holds the count
// its lines give.
struct SectionFill {
  int have = 0;
  int wanted = 0;
};
SectionFill section_fill(const Program& p, const ExchangeReadRun& run) {
  const ImportState& s = p.IMPORT_STATE;
  switch (s.current_section) {
    case 2:
    case 3: return {run.section_lines, 2};
    case 4:
    case 6:
    case 7: return {run.section_lines, 1};
    case 5:
    case 9:
    case 10: return {run.section_lines, 6};
    case 11:
      if (run.mode != 2 || s.section_data_line == 0) return {};
      return {static_cast<int>(run.setting.size()), std::max(run.setting_count, 1)};
    default: return {};
  }
}

// A section of a fixed size that ends before all its lines came would leave the rest of the old
// values in place beside the new ones: the file is refused, naming the section and the line that
// ended it.
bool ended_early(Program& p, ExchangeReadRun& run) {
  const SectionFill f = section_fill(p, run);
  if (f.have >= f.wanted) return false;
  const std::string keyword(used_part(EXCHANGE_SECTION_KEYWORD(p, p.IMPORT_STATE.current_section)));
  show_message(p, TEXT_SECTION_ENDS_EARLY, {std::string_view(keyword), run.line_number, f.have, f.wanted}, 1);
  run.refused = true;
  return true;
}

// A file that stops without its end line inside a section of a fixed number of lines, inside its
// last line, or after the head line that only the program writes (and always with an end line),
// was cut short.
bool cut_short(const Program& p, const ExchangeReadRun& run, bool last_line_ended) {
  if (!last_line_ended || run.head_line_seen) return true;
  const SectionFill f = section_fill(p, run);
  return f.have < f.wanted;
}

}  // namespace

std::string visible_text(std::string_view text) {
  std::string shown;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 0x20) {
      shown += '^';
      shown += static_cast<char>(c + 0x40);
    } else if (c == 0x7F) {
      shown += "^?";
    } else if (c >= 0x80 && c < 0xA0) {
      static constexpr char HEX[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += HEX[c >> 4];
      shown += HEX[c & 0xF];
    } else {
      shown += ch;
    }
  }
  return shown;
}

int read_exchange_items(Program& p, std::string_view line, std::string_view format, std::span<const fio::InItem> items) {
  return read_finite(line, format, items, &p.units.format_cache());
}

int read_exchange_items(Program& p, std::string_view line, std::string_view format,
                        std::initializer_list<fio::InItem> items) {
  return read_exchange_items(p, line, format, std::span<const fio::InItem>(items.begin(), items.size()));
}

void refuse_line(Program& p, ExchangeReadRun& run) {
  LESEFEHLER(p, run.line_number, run.work, STBL(run.work));
  run.refused = true;
}

int read_exchange_file(Program& p, int unit, int mode, int mode2, bool last_line_ended) {
  ImportState& s = p.IMPORT_STATE;
  ImportTextBuffer& text = s.text;

  // The file is read whole first: what it holds decides whether anything is taken.
  std::vector<std::string> lines;
  int error_line = 0;
  for (std::string line;;) {
    const int status = p.units.read_record(unit, line);
    if (status < 0) break;
    if (status > 0) {
      error_line = static_cast<int>(lines.size()) + 1;
      break;
    }
    if (line.size() > IMPORT_LINE_LENGTH) line.resize(IMPORT_LINE_LENGTH);
    lines.push_back(std::move(line));
  }
  if (lines.empty() && error_line == 0) {
    show_message(p, 2017, {}, 1);
    return -1;
  }

  const auto before = std::make_unique<const ImportSnapshot>(p);
  const bool compressed = p.CALC_CONTROL.COMPRESSION_STATE != 0;
  ExchangeReadRun run;
  run.mode = mode;
  run.mode2 = mode2;
  s.file_version = 0;
  s.current_section = 0;
  s.section_data_line = 0;
  s.attribute_keep = true;
  s.orbit_value_count = 6;
  if (compressed) EXPA(p);
  run.count_before = p.ELEMENT_TABLE.count;
  const int set = p.CALC_CONTROL.ACTIVE_FIT_SET == 2 ? 2 : 1;
  run.fit1_word = 2 + set;
  run.fit2_word = 5 - set;

  const bool percent = !lines.empty() && !lines[0].empty() && lines[0][0] == '%';
  text.stored = !lines.empty() && !percent && mode != 3;
  text.changed = false;
  text.count = 0;
  text.lines.clear();
  text.section_start.fill(0);

  bool ended = false;
  for (std::size_t n = 0; n < lines.size() && !ended && !run.refused; ++n) {
    run.line_number = static_cast<int>(n) + 1;
    if (!p.earlier_build()) TABU(p, lines[n]);
    run.work = padded(percent ? std::string_view(lines[n]).substr(1) : std::string_view(lines[n]));
    if (text.stored) {
      if (text.count >= IMPORT_TEXT_LINES) {
        text.stored = false;
        text.count = IMPORT_TEXT_LINES + 1;
        text.lines.clear();
      } else {
        ++text.count;
        text.lines.push_back(run.work);
      }
    }
    if (run.work[0] == '!') continue;
    if (run.work[0] == '$') {
      if (ended_early(p, run)) break;
      const int k = keyword_section(p, run.work);
      if (k == END_SECTION) {
        text.section_start[END_SECTION] = text.count;
        ended = true;
      } else if (k == 0) {
        s.current_section = 0;
      } else {
        take_keyword(p, run, k);
      }
      continue;
    }
    if (s.current_section == 0 || s.section_data_line == 0) continue;
    ended = !read_data_line(p, run);
  }

  bool nothing_read = false;
  if (!run.refused) {
    if (error_line > 0 && !ended) {
      show_message(p, 2006, {error_line}, 1);
      run.refused = true;
    } else if (!run.section_seen) {
      show_message(p, 2017, {}, 1);
      run.refused = true;
      nothing_read = true;
    } else if (!ended && cut_short(p, run, last_line_ended)) {
      show_message(p, 2016, {static_cast<std::int32_t>(lines.size())}, 1);
      run.refused = true;
    }
  }
  if (run.refused) {
    before->restore(p);
    if (compressed) {
      VARUS(p);
      STATZ(p, 0);
    }
    if (!nothing_read) show_message(p, 2015, {}, 1);
    return -1;
  }

  // The file is taken: its job and library settings in file order, then the line is completed
  // and the command lines of the file may run.
  text.element_format = s.formats[8];
  for (const auto& action : run.deferred) {
    if (const auto* head = std::get_if<DeferredHead>(&action)) {
      if (!head->title.empty()) start_job(p, *head);
    } else {
      store_setting(p, std::get<DeferredSetting>(action));
    }
  }
  complete(p, run);
  run_command_lines(p, run);
  if (text.stored && s.file_version == 0 && !p.earlier_build()) MIXER(p, 1, s.path + ".neu");
  return 1;
}

}  // namespace tarvo
