// The reader of the job result file: every record is taken whole, its length checked against what
// its counts announce, its values checked, and only then copied into the program's records.
#include "store/job_file_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/constants.h"
#include "optics/beam_state.h"
#include "model/particle_kinematics.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Four 4-byte fields: kind, value, a logical flag and a 4-character key.
constexpr int HEADER_BYTES = 16;
// One slot is a 6 × 7 matrix of doubles, read below column by column with i varying fastest.
constexpr int SLOT_BYTES = 42 * 8;
// A 72-character comment plus five 4-byte logicals: 92 bytes.
constexpr int JOB_TEXT_BYTES = 72 + 5 * 4;
constexpr int LARGEST_TYPE = 40;

// Fixed part of the system record and its part per element.
constexpr std::size_t SYSTEM_FIXED_BYTES =
    4 + 80 + 36 * 8 + 12 * 8 + 86 * 8 + 92 * 4 + 56 + 2 * 8 + 9 * 4 + 8 + 3 * 8 + 8;
// Per element: 5 slot doubles, 4 int32 codes, a 16-character label and a 16-character name, 88
// bytes in all. A record with N = 3 must therefore be exactly SYSTEM_FIXED_BYTES + 264 bytes long.
constexpr std::size_t SYSTEM_BYTES_PER_ELEMENT = 5 * 8 + 4 * 4 + 16 + 16;

// Reads the fields of one record in order; the caller has checked the record's length.
class Cursor {
public:
  // Keeps a reference to the bytes, so the record string must outlive the cursor and any view that
  // text() returns.
  explicit Cursor(const std::string& bytes) : bytes_(bytes) {}
  template <typename T>
  T take() {
    T value;
    // memcpy reads at any alignment and in native byte order. There is no bounds check; it relies
    // on the caller's length check.
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  // Any nonzero word counts as true.
  bool logical() { return take<std::int32_t>() != 0; }
  std::string_view text(std::size_t width) {
    const std::string_view t(bytes_.data() + at_, width);
    at_ += width;
    return t;
  }
  // Looks at the int32 `offset` bytes ahead without moving.
  std::int32_t peek_int(std::size_t offset) const {
    std::int32_t value;
    std::memcpy(&value, bytes_.data() + at_ + offset, 4);
    return value;
  }

private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// End of file passes through as End; every other status except IOSTAT_OK becomes Damaged.
JobRead read_record(Program& p, int unit, std::string& bytes) {
  const int status = p.units.read_unformatted_whole(unit, bytes);
  if (status == fio::IOSTAT_END) return JobRead::End;
  return status == fio::IOSTAT_OK ? JobRead::Ok : JobRead::Damaged;
}

// 48 doubles in all (12 + 24 + 6 + 6), which is the 36 * 8 + 12 * 8 bytes counted in
// SYSTEM_FIXED_BYTES. The middle 24 are read past.
void take_fit_tables(Program& p, Cursor& c) {
  FitConstraints& fit = p.FIT_CONSTRAINTS;
  for (int k = 1; k <= 12; ++k) fit.WEIGHT[static_cast<std::size_t>(k)] = c.take<double>();
  for (int k = 1; k <= 24; ++k) c.take<double>();  // the targets again and twelve zeros
  for (int k = 1; k <= 6; ++k) fit.TARGET[static_cast<std::size_t>(k)] = c.take<double>();
  for (int k = 1; k <= 6; ++k) fit.OTHER_TARGET[static_cast<std::size_t>(k)] = c.take<double>();
}

void take_beam(Program& p, Cursor& c) {
  BeamState& b = p.BEAM_STATE;
  for (double& v : b.start_trajectory) v = c.take<double>();
  for (double& v : b.BEAM_MATRIX) v = c.take<double>();
  b.horizontal_emittance = c.take<double>();
  b.vertical_emittance = c.take<double>();
  for (int k = 1; k <= 13; ++k) b.reference_record[k] = c.take<double>();
  for (int k = 1; k <= 13; ++k) b.beam_particle_record[k] = c.take<double>();
  b.space_charge_factor = c.take<double>();
  b.charge_state = c.take<double>();
  b.mass_number = c.take<double>();
}

// The momentum and velocity of the reference particle the job was recorded with, and the rest
// energy per charge, follow from its record: a job is evaluated at its own energy, not at the one
// in force when the run ends. The records and the space-charge factor stay as recorded; the
// direction of travel is the program's.
void take_reference_kinematics(Program& p) {
  BeamState& b = p.BEAM_STATE;
  if (b.charge_state == 0.0) return;
  // SOLTAU overwrites the records and may overwrite the factor, so they are saved here and put
  // back after it. The sign of the velocity in force before the call decides whether the
  // recomputed velocity is negated.
  const ParticleRecord reference = b.reference_record, beam = b.beam_particle_record;
  const double space_charge = b.space_charge_factor;
  const bool backward = b.velocity < 0.0;
  // The recorded momentum per charge is the input that GIVEN_MOMENTUM asks SOLTAU to work from.
  b.momentum_per_charge = reference[PR_MOMENTUM];
  double rigidity = 0.0, energy = 0.0, deviation = 0.0;
  SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity, rigidity,
         b.momentum_per_charge, energy, deviation, GIVEN_MOMENTUM, 0);
  if (backward) b.velocity = -b.velocity;
  b.reference_record = reference;
  b.beam_particle_record = beam;
  b.space_charge_factor = space_charge;
}

void take_control_words(Program& p, Cursor& c) {
  FitConstraints& fit = p.FIT_CONSTRAINTS;
  int taken = 0;
  // Fields are counted across the rows in order, and only the first 32 are read. Later fields keep
  // their current values unless the tail sets them, as it does for the four codes of row FIT_ROWS.
  for (int row = 1; row <= FIT_ROWS; ++row) {
    FitRow& f = fit.row[static_cast<std::size_t>(row)];
    for (std::int32_t* v : {&f.variable_slot, &f.variable_element, &f.CODE_I, &f.CODE_J, &f.OTHER_CODE_I, &f.OTHER_CODE_J}) {
      if (taken++ < 32) *v = c.take<std::int32_t>();
    }
  }
  for (std::uint32_t& w : p.SYSTEM_LIBRARY_DIRECTORY.stored_header) w = c.take<std::uint32_t>();
  std::array<std::int32_t, JOB_TAIL_WORDS> tail{};
  for (std::int32_t& w : tail) w = c.take<std::int32_t>();
  unpack_job_tail(p, tail);
}

void take_acceptance(Program& p, Cursor& c) {
  PlotRangeSet& a = p.PLOT_RANGE_SET;
  for (double& v : a.ACCEPTANCE_VALUES) v = c.take<double>();
  // Four booleans packed one per byte, lowest byte first; the word after it is read past. For
  // example, flags 0x00010001 set ACCEPTANCE_PRESENT and ACCEPTANCE_DEFINED[1], and clear the
  // other two.
  const std::uint32_t flags = c.take<std::uint32_t>();
  c.take<std::uint32_t>();
  const auto byte = [flags](int k) { return ((flags >> (8 * k)) & 0xFFu) != 0; };
  a.ACCEPTANCE_PRESENT = byte(0);
  a.ACCEPTANCE_DEFINED[0] = byte(1);
  a.ACCEPTANCE_DEFINED[1] = byte(2);
  a.TARGET_POINT_DEFINED = byte(3);
}

// Element codes whose type lies outside the type table would send the engine out of its handlers.
bool codes_in_range(const Cursor& c, int N) {
  // The offset is counted from just after N, where the cursor stands: title, 48 fit doubles, 40
  // bytes of slots per element, then 86 beam doubles. The codes start there. For example, N = 2
  // gives 80 + 288 + 96 + 80 + 688 = 1232.
  const std::size_t codes_at = 80 + 36 * 8 + 12 * 8 + static_cast<std::size_t>(5 * 8) * N + 86 * 8;
  for (int i = 0; i < N; ++i) {
    // Each element's four codes take 16 bytes; the first of them is the type, which must lie in
    // -40 to 40.
    const std::int32_t type = c.peek_int(codes_at + 16 * static_cast<std::size_t>(i));
    if (type < -LARGEST_TYPE || type > LARGEST_TYPE) return false;
  }
  return true;
}

}  // namespace

// Word k here must match word k in unpack_job_tail; the boolean goes out as 1 or 0.
std::array<std::int32_t, JOB_TAIL_WORDS> pack_job_tail(const Program& p) {
  const FitRow& six = p.FIT_CONSTRAINTS.row[FIT_ROWS];
  const CalcControl& c = p.CALC_CONTROL;
  return {six.CODE_I,          six.CODE_J,           six.OTHER_CODE_I,    six.OTHER_CODE_J,
          c.CALCULATION_MODE,  c.CALC_DIMENSION,     c.DIAGRAM_KIND,      c.FIT_ROW_COUNT,
          c.LISTED_FIT_ROWS,   c.START_ELEMENT,      c.END_ELEMENT,       c.COMPRESSION_STATE,
          c.ACTIVE_FIT_SET,    c.CALC_ORDER,         c.PERIOD_FIRST,      c.PERIOD_LAST,
          c.SUPERPERIODS,      c.RING_PERIODS,       c.PERIOD_COUNT,      c.SEPARATE_PARTICLE ? 1 : 0,
          c.FIRST_VARIABLE,    c.RANDOM_SEED,        c.RUN_LIMIT,         c.COMPRESSED_END};
}

void unpack_job_tail(Program& p, const std::array<std::int32_t, JOB_TAIL_WORDS>& w) {
  FitRow& six = p.FIT_CONSTRAINTS.row[FIT_ROWS];
  CalcControl& c = p.CALC_CONTROL;
  six.CODE_I = w[0];
  six.CODE_J = w[1];
  six.OTHER_CODE_I = w[2];
  six.OTHER_CODE_J = w[3];
  c.CALCULATION_MODE = w[4];
  // The int16 fields take the word cast down, so a word outside the int16 range does not come back
  // unchanged.
  c.CALC_DIMENSION = static_cast<std::int16_t>(w[5]);
  c.DIAGRAM_KIND = static_cast<std::int16_t>(w[6]);
  c.FIT_ROW_COUNT = w[7];
  c.LISTED_FIT_ROWS = w[8];
  c.START_ELEMENT = w[9];
  c.END_ELEMENT = w[10];
  c.COMPRESSION_STATE = static_cast<std::int16_t>(w[11]);
  c.ACTIVE_FIT_SET = static_cast<std::int16_t>(w[12]);
  c.CALC_ORDER = static_cast<std::int16_t>(w[13]);
  c.PERIOD_FIRST = w[14];
  c.PERIOD_LAST = w[15];
  c.SUPERPERIODS = static_cast<std::int16_t>(w[16]);
  c.RING_PERIODS = static_cast<std::int16_t>(w[17]);
  c.PERIOD_COUNT = static_cast<std::int16_t>(w[18]);
  c.SEPARATE_PARTICLE = w[19] != 0;
  c.FIRST_VARIABLE = w[20];
  c.RANDOM_SEED = w[21];
  c.RUN_LIMIT = w[22];
  c.COMPRESSED_END = static_cast<std::int16_t>(w[23]);
}

JobRead read_job_header(Program& p, int unit, JobGroupHeader& h) {
  std::string bytes;
  if (const JobRead r = read_record(p, unit, bytes); r != JobRead::Ok) return r;
  // A header record must be exactly 16 bytes long. End still passes through, so the caller sees
  // the end of the file at a header.
  if (bytes.size() != HEADER_BYTES) return JobRead::Damaged;
  Cursor c(bytes);
  h.kind = c.take<std::int32_t>();
  h.value = c.take<std::int32_t>();
  h.flag = c.logical();
  h.key = c.text(4);
  return JobRead::Ok;
}

JobRead read_job_matrix_slots(Program& p, int unit) {
  std::string bytes;
  if (const JobRead r = read_record(p, unit, bytes); r != JobRead::Ok) return r;
  if (bytes.size() < 8) return JobRead::Damaged;
  Cursor c(bytes);
  const std::int32_t first = c.take<std::int32_t>();
  const std::int32_t last = c.take<std::int32_t>();
  // last < first means an empty list, which is valid only if nothing follows the two counts. For
  // example, first = 2, last = 3 needs 8 + 672 = 680 bytes.
  if (last < first) return bytes.size() == 8 ? JobRead::Ok : JobRead::Damaged;
  if (first < 1 || last > EXTERNAL_MATRIX_COUNT) return JobRead::Damaged;
  if (bytes.size() != 8 + static_cast<std::size_t>(SLOT_BYTES) * static_cast<std::size_t>(last - first + 1))
    return JobRead::Damaged;
  for (int m = first; m <= last; ++m)
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 6; ++i) p.EXTERNAL_MATRICES.at(m, i, j) = c.take<double>();
  return JobRead::Ok;
}

JobRead read_job_text(Program& p, int unit) {
  std::string bytes;
  if (const JobRead r = read_record(p, unit, bytes); r != JobRead::Ok) return r;
  // The record must be exactly 92 bytes long.
  if (bytes.size() != JOB_TEXT_BYTES) return JobRead::Damaged;
  Cursor c(bytes);
  RunFlags& f = p.RUN_FLAGS;
  p.SYSTEM_TITLE.RUN_COMMENT = c.text(72);
  f.output_pair[0] = c.logical();
  f.output_pair[1] = c.logical();
  f.emittance_switch = c.logical();
  f.emittance_companion = c.logical();
  f.fifth_job_switch = c.logical();
  return JobRead::Ok;
}

JobRead read_job_system(Program& p, int unit) {
  std::string bytes;
  if (const JobRead r = read_record(p, unit, bytes); r != JobRead::Ok) return r;
  // Every check runs before anything is stored, so a Damaged result leaves the element table and
  // the other records as they were.
  if (bytes.size() < SYSTEM_FIXED_BYTES) return JobRead::Damaged;
  Cursor c(bytes);
  const std::int32_t N = c.take<std::int32_t>();
  if (N < 0 || N > MAX_ELEMENTS) return JobRead::Damaged;
  if (bytes.size() != SYSTEM_FIXED_BYTES + SYSTEM_BYTES_PER_ELEMENT * static_cast<std::size_t>(N)) return JobRead::Damaged;
  if (!codes_in_range(c, N)) return JobRead::Damaged;

  ElementTable& t = p.ELEMENT_TABLE;
  t.count = N;
  p.SYSTEM_TITLE.title = c.text(80);
  take_fit_tables(p, c);
  for (int i = 1; i <= N; ++i)
    for (int s = 1; s <= 5; ++s) t.slot(i, s) = c.take<double>();
  take_beam(p, c);
  // Runs straight after take_beam, so it uses the mass and charge just read, before the later
  // fields are taken.
  take_reference_kinematics(p);
  for (int i = 1; i <= N; ++i)
    for (int k = 1; k <= 4; ++k) t.code(i, k) = c.take<std::int32_t>();
  take_control_words(p, c);
  take_acceptance(p, c);
  p.BEAM_STATE.FRINGE_INTEGRALS[0] = c.take<double>();
  p.BEAM_STATE.FRINGE_INTEGRALS[1] = c.take<double>();
  for (float& v : p.PLOT_SETTINGS.PLOT_SCALE_VALUES) v = c.take<float>();
  p.RESULT_BUFFER.set_tag(c.text(8));
  p.DESIGN_VALUES.mass_number = c.take<double>();
  p.DESIGN_VALUES.charge_state = c.take<double>();
  p.DESIGN_VALUES.kinetic_energy = c.take<double>();
  // Labels and names follow each other in two runs of N fields, 16 characters each.
  for (int i = 1; i <= N; ++i) t.label(i) = c.text(16);
  for (int i = 1; i <= N; ++i) t.ELEMENT_NOMEN[static_cast<std::size_t>(i)] = c.text(16);
  p.BEAM_STATE.BEAM_CURRENT = c.take<double>();
  return JobRead::Ok;
}

JobRead read_job_point_list(Program& p, int unit) {
  std::string bytes;
  if (const JobRead r = read_record(p, unit, bytes); r != JobRead::Ok) return r;
  if (bytes.size() < 4) return JobRead::Damaged;
  Cursor c(bytes);
  const std::int32_t n = c.take<std::int32_t>();
  // n is limited so that the words stored from index 3 on stay inside the buffer; words 1 and 2
  // are left alone. With n = 0 the record is 4 bytes long and stores nothing.
  if (n < 0 || n > RESULT_BUFFER_WORDS - 2 || bytes.size() != 4 + 4 * static_cast<std::size_t>(n)) return JobRead::Damaged;
  for (int k = 1; k <= n; ++k) p.RESULT_BUFFER.set_word(k + 2, c.take<std::uint32_t>());
  return JobRead::Ok;
}

}  // namespace tarvo
