// PUTM, PUTS, PUTA, GETM, GETS, GETA and the storage journal KSTAUD.
#include "store/matrix_stores.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/time_helpers.h"
#include "model/preparation_pass.h"
#include "ring/beam_store.h"
#include "optics/matrix_engine.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

// File slot of the storage journal; open_journal, open_storage_journal and KSTAUD all reach the
// journal's unit through it.
constexpr int SLOT_JOURNAL = 11;
constexpr std::string_view JOURNAL_NAME = "punch";
// Indexed by kind, each count is ten slots times the values one slot puts on file: 10 × 36 matrix
// values = 360, 10 × 49 ellipsoid values = 490, 10 × 7 acceptance words = 70. A file record holds
// one flag word ahead of these.
constexpr int FILE_WORDS[4] = {0, 360, 490, 70};  // values per file record by kind
// Indexed by kind for the message a failed file read shows; index 0 is unused.
constexpr std::string_view GET_KEYWORDS[4] = {"", "GETM", "GETS", "GETA"};

// Operations 1..6 fold onto kinds 1..3, e.g. e = 5 gives (4 % 3) + 1 = 2; partner_of pairs each
// PUT with the GET of the same kind (1↔4, 2↔5, 3↔6); operations 1..3 store.
int kind_of(int e) { return (e - 1) % 3 + 1; }
int partner_of(int e) { return e <= 3 ? e + 3 : e - 3; }
bool storing(int e) { return e <= 3; }

// Only the unit number of the file slot is wanted; the name INIT_GETNAME fills is dropped.
int slot_unit(Program& p, int slot) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, slot, name, unit);
  return unit;
}

bool external_matrix_in_range(const Program& p) { return p.ELEMENT_AUX.DECODE_LINK[0] == -1; }

// ---- the acceptance part of PLOT_RANGE_SET as words ----

std::uint32_t flag_word(const PlotRangeSet& a) {
  // Each flag fills a whole byte with 0xFF or 0, from ACCEPTANCE_PRESENT in byte 0 to
  // TARGET_POINT_DEFINED in byte 3. flag() tests only the lowest bit of byte k, e.g.
  // ACCEPTANCE_DEFINED[1] set gives 0x00FF0000 and flag(word, 2) = (word >> 16) & 1 = 1.
  const auto byte = [](bool f, int k) { return static_cast<std::uint32_t>(f ? 0xFF : 0) << (8 * k); };
  return byte(a.ACCEPTANCE_PRESENT, 0) | byte(a.ACCEPTANCE_DEFINED[0], 1) | byte(a.ACCEPTANCE_DEFINED[1], 2) |
         byte(a.TARGET_POINT_DEFINED, 3);
}
bool flag(std::uint32_t word, int k) { return ((word >> (8 * k)) & 1u) != 0; }

void put_double(std::array<std::uint32_t, 7>& words, int first, double v) {
  // The 64-bit pattern goes into two words, low half first; get_double joins them in the same
  // order, so a value comes back bit for bit.
  const auto bits = std::bit_cast<std::uint64_t>(v);
  words[static_cast<std::size_t>(first)] = static_cast<std::uint32_t>(bits);
  words[static_cast<std::size_t>(first + 1)] = static_cast<std::uint32_t>(bits >> 32);
}
double get_double(const std::array<std::uint32_t, 7>& words, int first) {
  const std::uint64_t bits = words[static_cast<std::size_t>(first)] |
                             (static_cast<std::uint64_t>(words[static_cast<std::size_t>(first + 1)]) << 32);
  return std::bit_cast<double>(bits);
}

// ---- memory forms ----

void put_matrix(Program& p, int n) {
  CalcControl& c = p.CALC_CONTROL;
  // Recalculates first when results or matrices are stale, so the cumulative matrix and end
  // trajectory read below belong to the present line.
  if (c.RESULTS_STALE || c.MATRICES_STALE) MATRIX(p);
  // R: the cumulative matrix of the line in column order; X1: the trajectory at the end element.
  std::array<double, 42> R{};
  // R is filled at index (i − 1) + 6 (j − 1), so R[0..35] is the 6 × 6 matrix column by column;
  // R[36..41] stay free for the offset in the journal form.
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) R[static_cast<std::size_t>((i - 1) + 6 * (j - 1))] = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(i, j);
  const std::array<double, 6>& X1 = p.BEAM_STATE.running_trajectory;
  const std::array<double, 6>& X0 = p.BEAM_STATE.start_trajectory;
  std::array<double, 6> d{};
  // d = X1 − R·X0 is the part of the end trajectory that the matrix does not produce from the
  // start trajectory; with R the identity and X1 equal to X0, d is zero.
  for (int i = 0; i < 6; ++i) {
    double sum = 0.0;
    for (int j = 0; j < 6; ++j) sum += R[static_cast<std::size_t>(i + 6 * j)] * X0[static_cast<std::size_t>(j)];
    d[static_cast<std::size_t>(i)] = X1[static_cast<std::size_t>(i)] - sum;
  }
  // Number 0 is the journal form: the offset is kept in the beam state and appended as values
  // 37..42, so the journal entry carries 42 values.
  if (n == 0) {
    p.BEAM_STATE.offset_vector = d;
    for (int i = 0; i < 6; ++i) R[static_cast<std::size_t>(36 + i)] = d[static_cast<std::size_t>(i)];
    KSTAUD(p, "MATRIX....", p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), R);
    return;
  }
  for (int i = 1; i <= 6; ++i) {
    // A memory slot holds the matrix by row and column, with the offset d as column 7.
    for (int j = 1; j <= 6; ++j) p.EXTERNAL_MATRICES.at(n, i, j) = R[static_cast<std::size_t>((i - 1) + 6 * (j - 1))];
    p.EXTERNAL_MATRICES.at(n, i, 7) = d[static_cast<std::size_t>(i - 1)];
  }
  if (external_matrix_in_range(p)) VARUS(p);
  p.RUN_FLAGS.STRUCTURE_OUTPUT_PENDING = true;
}

double saved_beam_value(const Program& p, int k) {
  const std::vector<double>& v = p.SAVED_BEAM.values;
  // Numbers are 1-based; a number beyond the saved values, or any number of an empty saved beam,
  // reads as 0.
  return k >= 1 && static_cast<std::size_t>(k) <= v.size() ? v[static_cast<std::size_t>(k - 1)] : 0.0;
}

void put_ellipsoid(Program& p, int n) {
  // A value 1 of zero, which also covers an empty saved beam, counts as no beam: a message and
  // nothing stored.
  if (saved_beam_value(p, 1) == 0.0) {
    show_message(p, 115, {}, 0);
    return;
  }
  if (n == 0) {
    // The journal form writes all SAVED_BEAM_VALUES (56) values, while a memory slot keeps only
    // values 1..55: 49 in ELLIPSOID_SLOTS and 6 in ELLIPSOID_EXTRAS.
    std::array<double, SAVED_BEAM_VALUES> values{};
    for (int k = 1; k <= SAVED_BEAM_VALUES; ++k) values[static_cast<std::size_t>(k - 1)] = saved_beam_value(p, k);
    KSTAUD(p, "ELLIPSOID.", p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), values);
    return;
  }
  MatrixStores& m = p.MATRIX_STORES;
  for (int k = 1; k <= 49; ++k) m.ELLIPSOID_SLOTS[static_cast<std::size_t>(n)][static_cast<std::size_t>(k - 1)] = saved_beam_value(p, k);
  for (int k = 50; k <= 55; ++k) m.ELLIPSOID_EXTRAS[static_cast<std::size_t>(n)][static_cast<std::size_t>(k - 50)] = saved_beam_value(p, k);
}

void put_acceptance(Program& p, int n) {
  PlotRangeSet& a = p.PLOT_RANGE_SET;
  std::array<std::uint32_t, 7>& words = p.MATRIX_STORES.ACCEPTANCE_SLOTS[static_cast<std::size_t>(n)];
  const auto& A = a.ACCEPTANCE_VALUES;
  // The full-precision form is taken only when A3, A5 and A6 are zero and a target point is
  // defined; those three zeros are what get_acceptance puts back instead of reading them.
  // Otherwise all six values are kept as single-precision bit patterns in words 0..5.
  if (A[5] == 0.0 && A[4] == 0.0 && a.TARGET_POINT_DEFINED && A[2] == 0.0) {
    // Full precision: A1, A2 and A4 as their bit patterns; F2 marks the form.
    put_double(words, 0, A[0]);
    put_double(words, 2, A[1]);
    put_double(words, 4, A[3]);
    // Set before the flag word is built below, so that word 6 carries the marker get_acceptance
    // uses, together with TARGET_POINT_DEFINED, to choose the double form.
    a.ACCEPTANCE_DEFINED[1] = true;
  } else {
    for (int k = 0; k < 6; ++k) words[static_cast<std::size_t>(k)] = std::bit_cast<std::uint32_t>(static_cast<float>(A[static_cast<std::size_t>(k)]));
  }
  words[6] = flag_word(a);
}

void get_ellipsoid(Program& p, int n) {
  MatrixStores& m = p.MATRIX_STORES;
  std::vector<double>& v = p.SAVED_BEAM.values;
  // A saved beam shorter than 56 values is extended with zeros; value 56 is not in the slot and
  // keeps whatever the saved beam held.
  if (v.size() < SAVED_BEAM_VALUES) v.resize(SAVED_BEAM_VALUES, 0.0);
  for (int k = 1; k <= 49; ++k) v[static_cast<std::size_t>(k - 1)] = m.ELLIPSOID_SLOTS[static_cast<std::size_t>(n)][static_cast<std::size_t>(k - 1)];
  for (int k = 50; k <= 55; ++k) v[static_cast<std::size_t>(k - 1)] = m.ELLIPSOID_EXTRAS[static_cast<std::size_t>(n)][static_cast<std::size_t>(k - 50)];
  SAVLES(p, 0, p.SAVED_BEAM);
}

void get_acceptance(Program& p, int n) {
  PlotRangeSet& a = p.PLOT_RANGE_SET;
  const std::array<std::uint32_t, 7>& words = p.MATRIX_STORES.ACCEPTANCE_SLOTS[static_cast<std::size_t>(n)];
  // The flags are restored from word 6 first, because the form of words 0..5 is chosen from two of
  // them.
  const std::uint32_t f = words[6];
  a.ACCEPTANCE_PRESENT = flag(f, 0);
  a.ACCEPTANCE_DEFINED[0] = flag(f, 1);
  a.ACCEPTANCE_DEFINED[1] = flag(f, 2);
  a.TARGET_POINT_DEFINED = flag(f, 3);
  auto& A = a.ACCEPTANCE_VALUES;
  if (a.ACCEPTANCE_DEFINED[1] && a.TARGET_POINT_DEFINED) {
    A = {get_double(words, 0), get_double(words, 2), 0.0, get_double(words, 4), 0.0, 0.0};
  } else {
    for (int k = 0; k < 6; ++k) A[static_cast<std::size_t>(k)] = static_cast<double>(std::bit_cast<float>(words[static_cast<std::size_t>(k)]));
  }
  // Without a target point, each job-end plane flag is the negation of the matching defined flag,
  // e.g. ACCEPTANCE_DEFINED[0] set and [1] clear give false and true.
  if (!a.TARGET_POINT_DEFINED) {
    p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0] = !a.ACCEPTANCE_DEFINED[0];
    p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1] = !a.ACCEPTANCE_DEFINED[1];
  }
}

// ---- file forms ----

// The words of one file record of `kind`: the flag, then all ten slots.
std::vector<std::uint32_t> record_of_slots(Program& p, int kind, std::uint32_t record_flag) {
  // Word 0 is the record flag, then slots 1..10 in order: matrices as 36 single-precision values
  // column by column without the offset column, ellipsoids as 49 single-precision values,
  // acceptances as their seven words unchanged, so the sizes match FILE_WORDS.
  std::vector<std::uint32_t> words{record_flag};
  const MatrixStores& m = p.MATRIX_STORES;
  const auto single = [](double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); };
  for (int s = 1; s <= STORE_SLOTS; ++s) {
    if (kind == 1) {
      for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) words.push_back(single(p.EXTERNAL_MATRICES.at(s, i, j)));
    } else if (kind == 2) {
      for (const double v : m.ELLIPSOID_SLOTS[static_cast<std::size_t>(s)]) words.push_back(single(v));
    } else {
      for (const std::uint32_t w : m.ACCEPTANCE_SLOTS[static_cast<std::size_t>(s)]) words.push_back(w);
    }
  }
  return words;
}

void take_slots(Program& p, int kind, const std::vector<std::uint32_t>& words) {
  MatrixStores& m = p.MATRIX_STORES;
  // Starts at 1 to skip the record flag. Matrices come back without their offset column, which is
  // set to 0; ellipsoid extras are not on the file and stay as they are.
  std::size_t w = 1;
  const auto widened = [&](std::size_t k) { return static_cast<double>(std::bit_cast<float>(words[k])); };
  for (int s = 1; s <= STORE_SLOTS; ++s) {
    if (kind == 1) {
      for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) p.EXTERNAL_MATRICES.at(s, i, j) = widened(w++);
      for (int i = 1; i <= 6; ++i) p.EXTERNAL_MATRICES.at(s, i, 7) = 0.0;
    } else if (kind == 2) {
      for (double& v : m.ELLIPSOID_SLOTS[static_cast<std::size_t>(s)]) v = widened(w++);
    } else {
      for (std::uint32_t& v : m.ACCEPTANCE_SLOTS[static_cast<std::size_t>(s)]) v = words[w++];
    }
  }
  if (kind == 1) p.RUN_FLAGS.STRUCTURE_OUTPUT_PENDING = true;
}

std::vector<std::byte> as_bytes(const std::vector<std::uint32_t>& words) {
  std::vector<std::byte> bytes(4 * words.size());
  // Copies the words in the machine's own byte order, which the read in file_form undoes the same
  // way.
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Opens the kind's file for operation e. Returns false when the operation is switched off.
bool open_kind_file(Program& p, int e) {
  MatrixStores& m = p.MATRIX_STORES;
  const int kind = kind_of(e);
  // A switched-off operation stays off for the rest of the run without another message; an open
  // one is not opened again.
  if (m.open_state[static_cast<std::size_t>(e)] == -1) return false;
  if (m.open_state[static_cast<std::size_t>(e)] == 1) return true;
  int st = 0;
  // The kinds use file slots 2, 3 and 4; storing opens with mode 2, reading with mode 1.
  INIT(p, 1 + kind, storing(e) ? 2 : 1, st);
  if (st == 0) {
    show_message(p, 122, {}, 0);
    m.open_state[static_cast<std::size_t>(e)] = -1;
    // A failed store also switches off the GET of its kind; a failed GET leaves its PUT free to
    // try.
    if (storing(e)) m.open_state[static_cast<std::size_t>(partner_of(e))] = -1;
    return false;
  }
  m.open_state[static_cast<std::size_t>(e)] = 1;
  // Success marks the partner open as well, since both use the same file slot.
  m.open_state[static_cast<std::size_t>(partner_of(e))] = 1;
  return true;
}

void file_form(Program& p, int e, int n) {
  if (!open_kind_file(p, e)) return;
  MatrixStores& m = p.MATRIX_STORES;
  const int kind = kind_of(e);
  const int unit = slot_unit(p, 1 + kind);
  // The record is the number less 100 whatever its sign, e.g. 103 and −103 both reach record 3.
  // Only a positive number is remembered as the record that 100 stands for next time.
  const int record = n > 0 ? n - 100 : -n - 100;
  if (n > 0) m.last_record[static_cast<std::size_t>(kind)] = n;
  if (storing(e)) {
    // A positive number writes flag 1 and a negative one flag 0; the read below refuses a record
    // with flag 0, so a record stored under a negative number is not taken by GET.
    const std::vector<std::uint32_t> words = record_of_slots(p, kind, n > 0 ? 1u : 0u);
    p.units.write_unformatted(unit, as_bytes(words), record);
    p.units.flush(unit);
    if (kind != 3) {
      ResultBuffer& b = p.RESULT_BUFFER;
      // Matrices and ellipsoids are also copied to the result buffer: file word k lands in result
      // word k + 2, so the first value of slot 1 sits in word 3.
      for (std::size_t k = 1; k < words.size(); ++k) b.set_word(static_cast<int>(k) + 2, words[k]);
      b.set_tag(kind == 1 ? "  69    " : "  70    ");
    }
    return;
  }
  std::vector<std::byte> first(4);
  std::uint32_t record_flag = 0;
  // The first word is read alone to see the flag; a failed read leaves the flag 0 and so counts as
  // an empty record.
  if (p.units.read_unformatted(unit, first, record) == fio::IOSTAT_OK) std::memcpy(&record_flag, first.data(), 4);
  // The whole record, flag included, e.g. 1 + 490 = 491 words for ellipsoids.
  std::vector<std::byte> bytes(4 * static_cast<std::size_t>(1 + FILE_WORDS[kind]));
  if (record_flag == 0 || p.units.read_unformatted(unit, bytes, record) != fio::IOSTAT_OK) {
    show_message(p, 123, {GET_KEYWORDS[kind]}, 0);
    return;
  }
  std::vector<std::uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  take_slots(p, kind, words);
}

// The common road of the six operations.
void store_operation(Program& p, int e, int& n, int& status) {
  status = 0;
  const int kind = kind_of(e);
  const bool store = storing(e);
  // Storing under 100 reuses the record of the last positive file access of this kind; before any
  // such access the number is refused with status 1. A GET with 100 falls through to the slot
  // check below and is refused there.
  if (store && n == 100) {
    const int last = p.MATRIX_STORES.last_record[static_cast<std::size_t>(kind)];
    if (last == 0) {
      status = 1;
      return;
    }
    n = last;
  }
  // Records 101..150 serve both directions; a negative record number is accepted only for storing.
  if ((n >= 101 && n <= 150) || (store && n >= -150 && n <= -101)) {
    file_form(p, e, n);
    return;
  }
  // Memory slots: 1..10; number 0 only for the journal entries of PUTM and PUTS.
  const bool journal = n == 0 && (e == 1 || e == 2);
  // Anything else must be a memory slot 1..10. GETM has no memory form, so e = 4 always ends here
  // with status 1, and PUTA, GETS and GETA refuse number 0.
  if (!journal && (n < 1 || n > STORE_SLOTS || e == 4)) {
    status = 1;
    return;
  }
  switch (e) {
    case 1: put_matrix(p, n); break;
    case 2: put_ellipsoid(p, n); break;
    case 3: put_acceptance(p, n); break;
    case 5: get_ellipsoid(p, n); break;
    case 6: get_acceptance(p, n); break;
    default: break;
  }
}

// Opens the journal at its first entry. A slot that other output renamed gets the journal's own
// name back, so that an entry never lands in another file.
bool open_journal(Program& p) {
  MatrixStores& m = p.MATRIX_STORES;
  // After one failed open the journal stays switched off, and later calls return false without
  // another message.
  if (m.journal_state == -1) return false;
  if (m.journal_state == 1) return true;
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_JOURNAL, name, unit);
  // Only the file name after the last '/' or '\' is compared, so a directory part in the slot's
  // name does not matter.
  const std::string used(used_part(name));
  const std::size_t separator = used.find_last_of("/\\");
  if (used.substr(separator == std::string::npos ? 0 : separator + 1) != JOURNAL_NAME) {
    INIT_SETNAME(p, SLOT_JOURNAL, JOURNAL_NAME, unit);
  }
  int st = 0;
  INIT(p, SLOT_JOURNAL, 2, st);
  if (st == 0) {
    show_message(p, 34, {}, 0);
    m.journal_state = -1;
    return false;
  }
  m.journal_state = 1;
  return true;
}

// Closed and opened again for appending, so that each entry reaches the file at once.
void reopen_journal(Program& p, int unit) {
  // The name is read before closing, and the reopen appends, so entries already written stay in
  // front of the next one.
  const std::string path = p.units.inquire(unit).name;
  p.units.close(unit);
  fio::OpenOptions options;
  options.file = path;
  options.position = fio::Position::Append;
  const int reopened = p.units.open(unit, options);
  if (reopened != fio::IOSTAT_OK) show_formatted(p, "(A,I3,A)", {std::string_view(" +++ Fehler"), reopened, std::string_view(" bei puts,0 mit reopen")}, 0);
}

}  // namespace

// Each entry point is one operation number: 1..3 store matrix, ellipsoid and acceptance, 4..6 get
// them in the same order.
void PUTM(Program& p, int& n, int& status) { store_operation(p, 1, n, status); }
void PUTM_PUTS(Program& p, int& n, int& status) { store_operation(p, 2, n, status); }
void PUTM_PUTA(Program& p, int& n, int& status) { store_operation(p, 3, n, status); }
void PUTM_GETM(Program& p, int& n, int& status) { store_operation(p, 4, n, status); }
void PUTM_GETS(Program& p, int& n, int& status) { store_operation(p, 5, n, status); }
void PUTM_GETA(Program& p, int& n, int& status) { store_operation(p, 6, n, status); }

int open_storage_journal(Program& p) {
  // 0 when the journal cannot be opened or was switched off earlier.
  if (!open_journal(p)) return 0;
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_JOURNAL, name, unit);
  return unit;
}

void KSTAUD(Program& p, std::string_view tag, std::string_view name, std::span<const double> values) {
  if (!open_journal(p)) return;
  MatrixStores& m = p.MATRIX_STORES;
  std::string time;
  std::string date;
  UHRDAT(p, time, date);
  // Counted before writing, so the first entry of a run carries number 1.
  ++m.journal_entries;
  std::string file;
  int unit = 0;
  INIT_GETNAME(p, SLOT_JOURNAL, file, unit);
  // The header line gives the tag, the number of values, the system name, date, time and the
  // entry's running number; put_matrix's entry, for example, reports 42 values.
  const int count = static_cast<int>(values.size());
  p.units.write(unit, "(A10,5X,I2,A,A4,A,A10,A,A8,I4)",
                {tag, count, std::string_view("... JOR-"), name, std::string_view("-"), std::string_view(date),
                 std::string_view("/"), std::string_view(time), m.journal_entries});
  // An entry without values still ends with an empty record; values follow six to a line, with the
  // narrower field width when earlier_build() holds.
  if (count <= 0) {
    p.units.write_record(unit, "");
  } else {
    std::vector<fio::OutItem> items(values.begin(), values.end());
    p.units.write(unit, p.earlier_build() ? "(6E12.6)" : "(6E14.6)", items);
  }
  reopen_journal(p, unit);
}

void write_storage_journal(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  const int unit = open_storage_journal(p);
  if (unit == 0) return;
  p.units.write(unit, format, items);
  reopen_journal(p, unit);
}

}  // namespace tarvo
