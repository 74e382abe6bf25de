// The exchange-file writer: set-up of the sections by mode, the head, the beam sections, the
// matrix, fit, stored-setting and higher-order sections and the end block. The element section is
// in exchange_elements.cpp.
#include "exchange/exchange_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "exchange/exchange_records.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "store/library_file.h"

namespace tarvo {

namespace {

constexpr std::string_view KEYWORDS[EXCHANGE_SECTIONS + 1] = {
    "",
    "$$-TARVO-Export ", "$KOPF           ", "$STRAHL         ", "$EMITTANZEN     ", "$ELLIPSOID      ",
    "$SOLLBAHN       ", "$EINZELTEILCHEN ", "$ELEMENTE       ", "$MATRIX         ", "$FITBEDINGUNGEN ",
    "$MODIFIKATION   ", "$ANWEISUNGEN    ", "$COMMANDS       ", "$INCLUDE        ", "$TMATRIX        ",
    "$VERSION        ", "$$              ",
};

constexpr std::string_view FORMATS[EXCHANGE_FORMATS + 1] = {
    "",
    "(7a)",
    "(3X,A)",
    "(2X,F10.5,2F5.0,F12.5,A)",
    "(2X,2F12.5,a)",
    "(3X,6(1x,e16.8))",
    "(3X,6(1x,e16.8))",
    "(3X,6(1x,e16.8))",
    "(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)",
    "(3X,7(1x,e16.8))",
    "(2(2I5,2X,2(1x,e16.8)))",
    "(3X,e16.8,I5)",
    "(3x,a)",
    "(3x,a)",
    "",
    "(3X,6(4i1,1x,e16.9,1x))",
    "(A,4X,A)",
    "",
    "",
    "(3X,a16,4X,I4,4X,4f17.7)",
    "(3X,a16,3I4,5F17.7,I4)",
    "(A,I3,1X,A)",
    "(A,4X,A)",
};

// The earlier build: exponent fields of 14 columns and its one element format.
constexpr std::string_view EARLIER_FORMATS[EXCHANGE_FORMATS + 1] = {
    "",
    "(7a)",
    "(3X,A)",
    "(2X,F10.5,2F5.0,F12.5,A)",
    "(2X,2F12.5,a)",
    "(3X,6(1x,E14.8))",
    "(3X,6(1x,E14.8))",
    "(3X,6(1x,E14.8))",
    "(3X,A,3I4,F12.4,F17.10,F10.2,F10.2,I4,2x,a8)",
    "(3X,7(1x,E14.8))",
    "(2(2I5,2X,2(1x,E14.8)))",
    "(3X,E14.8,I5)",
    "(3x,a)",
    "(3x,a)",
    "",
    "(3X,6(4i1,1x,E14.8,1x))",
    "(A,4X,A)",
    "",
    "",
    "(3X,a16,4X,I4,4X,4f17.7)",
    "(3X,a16,3I4,5F17.7,I4)",
    "(A,I3,1X,A)",
    "(A,4X,A)",
};

// The design kinetic energy from the velocity in percent of c; MeV for a mass number of 0.
double design_energy(double velocity, double mass_number, double charge) {
  const double beta2 = 0.0001 * velocity * velocity;
  double e = (1.0 / std::sqrt(1.0 - beta2) - 1.0) * ATOMIC_MASS_UNIT_MEV;
  if (mass_number == 0.0) e *= (mass_number - charge * ELECTRON_MASS_U);
  return e;
}

void write_head(Program& p, ExchangeExport& x) {
  const std::string_view title = p.PROGRAM_TITLE.text.view();
  const std::string_view system = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view();
  if (x.section[1]) {
    put_record(p, x, "(7a)", {KEYWORDS[1], std::string_view(" von \""), system, std::string_view("\" mit"), title.substr(8, 40)});
    const std::string path(x.path.empty() ? std::string_view(" ") : used_part(x.path));
    put_record(p, x, "(7a)", {std::string_view("!  auf "), std::string_view(path), std::string_view(" am "),
                              std::string_view(x.date), std::string_view(" um "), std::string_view(x.time),
                              std::string_view(" Uhr")});
    put_line(x, "!");
  }
  if (x.section[16] && !p.earlier_build()) put_record(p, x, "(A,4X,A)", {KEYWORDS[16], title.substr(16, 32)});
  if (x.section[2]) {
    put_keyword(p, x, 2);
    put_record(p, x, "(3X,A)", {system, used_part(p.SYSTEM_TITLE.title.view().substr(0, 72))});
  }
}

// A value as a file line holds it: written with the edit descriptor `edit` and read back (the value
// itself when it does not fit the field).
double as_written(double value, std::string_view edit) {
  const std::string format = "(" + std::string(edit) + ")";
  double read = value;
  fio::read_internal(fio::format_record(format, {value}), format, {&read});
  return read;
}

void write_beam(Program& p, ExchangeExport& x) {
  const BeamState& b = p.BEAM_STATE;
  if (x.section[3]) {
    put_keyword(p, x, 3);
    const double e = design_energy(b.velocity, b.mass_number, b.charge_state);
    put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 3),
               {b.mass_number, b.charge_state, b.charge_state, e,
                std::string_view(" ! Masse,Ladung,Ordnungszahl,Energie - Designwerte")});
    // A separate particle that was never defined (no charge) is the design particle itself: the
    // program computes with that one.
    const ParticleSet& r = b.SEPARATE_PARTICLE;
    const bool defined = r.charge_state != 0.0;
    const double mass = defined ? r.mass_number : b.mass_number;
    const double charge = defined ? r.charge_state : b.charge_state;
    double er = defined ? r.energy : e;
    if (defined && r.mass_number == 0.0) er *= (r.mass_number - r.charge_state * ELECTRON_MASS_U);
    put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 3),
               {mass, charge, charge, er, std::string_view(" ! Masse,Ladung,Ordnungszahl,Energie - Sollteilchen (prel)")});
  }
  if (x.section[4]) {
    put_keyword(p, x, 4);
    put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 4),
               {b.horizontal_emittance, b.vertical_emittance, std::string_view("  !  mm*mrad")});
  }
  if (x.section[5]) {
    put_keyword(p, x, 5);
    for (int i = 1; i <= 6; ++i) {
      std::vector<fio::OutItem> items;
      for (int r = 1; r <= i; ++r) items.emplace_back(b.S(r, i));
      put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 5), items);
    }
    put_line(x, "! Twiss parameter:");
    // The standard sign of alpha: α = −σ12/ε. A plane without a positive emittance has no Twiss
    // values, so its line is left out. They are computed from the matrix and the emittance as the
    // file holds them, so that a file read back and written again repeats them digit for digit.
    const std::string_view moment = p.earlier_build() ? "E14.8" : "E16.8";
    const auto twiss = [&](std::string_view plane, int k, double emittance) {
      if (!(emittance > 0.0)) return;
      const double written = as_written(emittance, "F12.5");
      const double eps = written > 0.0 ? written : emittance;
      const double s11 = as_written(b.S(k, k), moment);
      const double s12 = as_written(b.S(k, k + 1), moment);
      const double s22 = as_written(b.S(k + 1, k + 1), moment);
      const std::string beta = "! beta-" + std::string(plane) + "=";
      const std::string alpha = "  alpha-" + std::string(plane) + "=";
      const std::string gamma = "  gamma-" + std::string(plane) + "=";
      put_composed(x, fio::format_record("(A,1P,E14.7,A,E14.7,A,E14.7)",
                                         {std::string_view(beta), s11 / eps, std::string_view(alpha),
                                          -s12 * 1000.0 / eps, std::string_view(gamma), s22 * 1000000.0 / eps}));
    };
    twiss("x", 1, b.horizontal_emittance);
    twiss("y", 3, b.vertical_emittance);
    if (p.RUN_FLAGS.normal_period) {
      put_line(x, "! Dispersion function:");
      const auto& d = b.start_dispersion;
      put_composed(x, fio::format_record("(A,1P,E14.7,A,E14.7)", {std::string_view("! D-x="), d[0] / 1000.0,
                                                                  std::string_view("  D-x'="), d[1]}));
      put_composed(x, fio::format_record("(A,1P,E14.7,A,E14.7)", {std::string_view("! D-y="), d[2] / 1000.0,
                                                                  std::string_view("  D-y'="), d[3]}));
    }
  }
  if (x.section[6]) {
    put_keyword(p, x, 6);
    std::vector<fio::OutItem> items(b.start_trajectory.begin(), b.start_trajectory.end());
    put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 6), items);
  }
  if (x.section[7]) {
    put_keyword(p, x, 7);
    std::vector<fio::OutItem> items;
    for (int j = 1; j <= 6; ++j) items.emplace_back(b.S(7, j));
    put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 7), items);
  }
}

void write_matrices(Program& p, ExchangeExport& x) {
  for (int k = 1; k <= EXTERNAL_MATRIX_COUNT; ++k) {
    if (!x.matrix_marks[static_cast<std::size_t>(k)]) continue;
    put_numbered_keyword(p, x, 9, k);
    for (int i = 1; i <= 6; ++i) {
      std::vector<fio::OutItem> items;
      for (int j = 1; j <= 7; ++j) items.emplace_back(p.EXTERNAL_MATRICES.at(k, i, j));
      put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 9), items);
    }
  }
}

void write_fit_table(Program& p, ExchangeExport& x) {
  put_keyword(p, x, 10);
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  const bool first_active = p.CALC_CONTROL.ACTIVE_FIT_SET != 2;
  for (int r = 1; r <= FIT_ROWS; ++r) {
    const FitRow& row = f.row[r];
    const std::array<fio::OutItem, 4> active = {row.CODE_I, row.CODE_J, f.TARGET[r], f.WEIGHT[r]};
    const std::array<fio::OutItem, 4> other = {row.OTHER_CODE_I, row.OTHER_CODE_J, f.OTHER_TARGET[r], f.WEIGHT[r + 6]};
    std::vector<fio::OutItem> items;
    for (const fio::OutItem& v : first_active ? active : other) items.push_back(v);
    for (const fio::OutItem& v : first_active ? other : active) items.push_back(v);
    put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 10), items);
  }
}

// The stored quadrupole settings of the current system, each read into a buffer of the writer's
// own (the shared result buffer keeps what it holds).
void write_stored_settings(Program& p, ExchangeExport& x) {
  const int base = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET;
  if (base <= 0) return;
  constexpr int MAX_WORDS = 20000;
  std::vector<unsigned char> buffer(4 * MAX_WORDS);
  for (int n = 1; n <= 18; ++n) {
    int length = MAX_WORDS;
    int status = 0;
    RAMDAT_GET(p, base + 1 + n, buffer, length, status);
    if (status != 0 || length < 1) continue;
    std::int32_t count = 0;
    std::memcpy(&count, buffer.data(), 4);
    count = std::min(count, length - 1);  // only the values the data set holds
    if (count <= 0) continue;
    put_numbered_keyword(p, x, 11, n);
    for (int m = 1; m <= count; ++m) {
      float value = 0.0F;
      std::memcpy(&value, buffer.data() + 4 * m, 4);
      put_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 11), {value, count});
    }
  }
}

// Groups n = 1..count of four index digits and a coefficient (from `group`), six to a line.
template <class Group>
void put_index_groups(Program& p, ExchangeExport& x, int count, Group group) {
  for (int start = 1; start <= count; start += 6) {
    std::vector<fio::OutItem> items;
    for (int n = start; n <= std::min(count, start + 5); ++n) {
      const auto [digits, value] = group(n);
      for (int d : digits) items.emplace_back(static_cast<std::int32_t>(d));
      items.emplace_back(value);
    }
    put_trimmed_record(p, x, EXCHANGE_FORMAT_DEFAULT(p, 15), items);
  }
}

void write_higher_order(Program& p, ExchangeExport& x) {
  const HigherOrder& h = p.HIGHER_ORDER;
  for (int k = 1; k <= HIGHER_ORDER_SLOTS; ++k) {
    if (!x.tmatrix_marks[static_cast<std::size_t>(k)]) continue;
    put_numbered_keyword(p, x, 15, k);
    const int order = h.SLOT_ORDER[k];
    if (order >= 1) {
      put_line(x, "!     1st order matrix:");
      for (int i = 1; i <= 6; ++i)
        put_index_groups(p, x, 6, [&](int j) { return std::pair(std::array{0, 0, i, j}, h.FIRST_ORDER[k](i, j)); });
    }
    if (order >= 2) {
      put_line(x, "!     2nd order matrix elements:");
      for (int i = 1; i <= 5; ++i)
        put_index_groups(p, x, SECOND_ORDER_PAIRS, [&](int n) {
          const IndexPair& pr = PAIR_TABLE[static_cast<std::size_t>(n - 1)];
          return std::pair(std::array{0, i, pr.j, pr.k}, h.T(k, i, n));
        });
    }
    if (order >= 3) {
      put_line(x, "!     3rd order matrix elements:");
      for (int i = 1; i <= 4; ++i)
        put_index_groups(p, x, THIRD_ORDER_TRIPLES, [&](int n) {
          const IndexTriple& t = TRIPLE_TABLE[static_cast<std::size_t>(n - 1)];
          return std::pair(std::array{i, t.j, t.k, t.l}, h.U(k, i, n));
        });
    }
  }
}

}  // namespace

std::string_view EXCHANGE_SECTION_KEYWORD(const Program&, int k) {
  return (k >= 1 && k <= EXCHANGE_SECTIONS) ? KEYWORDS[k] : std::string_view();
}

std::string_view EXCHANGE_FORMAT_DEFAULT(const Program& p, int k) {
  if (k < 1 || k > EXCHANGE_FORMATS) return {};
  return p.earlier_build() ? EARLIER_FORMATS[k] : FORMATS[k];
}

void select_exchange_sections(const Program&, ExchangeExport& x) {
  const int m = x.mode;
  const bool r = m >= 1 && m <= 3;
  x.section.fill(false);
  x.section[1] = m == -2 || r || m == 4 || m == 5 || m == 6 || m == 8;
  x.section[2] = m == -2 || r || m == 6;
  for (int k = 3; k <= 7; ++k) x.section[static_cast<std::size_t>(k)] = r || m == 5 || m == 6;
  x.section[8] = m == -2 || r || m == 4 || m == 6 || m == 8;
  x.section[9] = r || m == 4 || m == 6 || m == 8;
  x.section[10] = r || m == 6;
  x.section[11] = r || m == 6;
  x.section[12] = x.section[13] = x.section[14] = r || m == 5 || m == 6;
  x.section[15] = x.section[9];
  // The update of an imported file (mode 10) writes nothing before the update: the target keeps its bytes.
  x.section[16] = m != 10;
  x.section[17] = x.section[1];
  x.pending_drift_length = 0.0;
  x.pending_drift_label = std::string(8, ' ');
}

bool exchange_export_refused(Program& p, int mode) {
  // -2 and -1 are the callers' own modes (the reference-point set, the PostScript comments).
  if (mode != -2 && mode != -1 && (mode < 1 || mode > 10)) {
    show_message(p, 1950, {mode}, 1);
    return true;
  }
  // A compressed table is not the user's line: what it writes would import as another line.
  const bool line_written = mode != 5 && mode != 7 && mode > 0;
  if (line_written && p.CALC_CONTROL.COMPRESSION_STATE != 0) {
    show_message(p, 165, {std::string_view("EXPORT")}, 1);
    return true;
  }
  return false;
}

int write_exchange_file(Program& p, ExchangeExport& x) {
  write_head(p, x);
  write_beam(p, x);
  if (x.section[8]) write_element_section(p, x);
  if (x.section[9]) write_matrices(p, x);
  if (x.section[10]) write_fit_table(p, x);
  if (x.section[11]) write_stored_settings(p, x);
  if (x.section[15]) write_higher_order(p, x);
  if (x.section[17]) {
    put_line(x, "$COMMANDS");
    put_line(x, "$$ - Ende der Fahnenstange -");
  }
  return x.status;
}

}  // namespace tarvo
