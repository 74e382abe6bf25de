// FINI and FINIOUT: the job end and the job result file.
#include "store/job_results.h"

#include "store/job_file_reader.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/numbers.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The end record is four int32 words of this value. open_job_file also takes any record whose
// first word equals it as the end of an existing file.
constexpr std::int32_t END_MARK = 999;


// One unformatted record, put together field by field.
class Record {
public:
  // Appends the raw bytes of value in host byte order. Fields land in call order, so each reader
  // routine must read them in exactly this sequence.
  template <typename T>
  void put(T value) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
  }
  // A logical travels as an int32: −1 for true, 0 for false.
  void put_logical(bool value) { put<std::int32_t>(value ? -1 : 0); }
  // Writes exactly width bytes: a shorter text is padded with blanks and a longer one is cut, e.g.
  // "AB" at width 4 gives "AB  ".
  void put_text(std::string_view text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes_.push_back(static_cast<std::byte>(i < text.size() ? text[i] : ' '));
  }
  const std::vector<std::byte>& bytes() const { return bytes_; }

private:
  std::vector<std::byte> bytes_;
};

// Looks up the unit of the job file slot on each call and drops the name.
int job_unit(Program& p) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_BATCH_CASES, name, unit);
  return unit;
}

// Each record is flushed at once, so a record that reached the file is complete. A failure sets
// file_state to −1, and open_job_file then refuses every later FINIOUT of the run.
bool write(Program& p, const Record& r) {
  const int unit = job_unit(p);
  if (p.units.write_unformatted(unit, r.bytes()) == fio::IOSTAT_OK && p.units.flush(unit) == fio::IOSTAT_OK) return true;
  // A write that fails makes the file unusable for the rest of the run.
  show_message(p, 14, {}, 0);
  p.JOB_RESULTS.file_state = -1;
  return false;
}

void write_end_mark(Program& p) {
  Record r;
  for (int k = 0; k < 4; ++k) r.put<std::int32_t>(END_MARK);
  write(p, r);
}

// An existing file that holds records but no end mark is kept as ".bak" and a new one is begun.
void keep_damaged_file(Program& p) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_BATCH_CASES, name, unit);
  const std::string file(used_part(name));
  const std::string backup = file + ".bak";
  INIT_CLOSE(p, SLOT_BATCH_CASES);
  std::error_code error;
  // The overload with error_code reports a failed rename instead of throwing, so the reopen below
  // still runs.
  std::filesystem::rename(file, backup, error);
  // A damaged job file is kept beside the new one; the message names both.
  show_message(p, 1040, {std::string_view(file), std::string_view(backup)}, 1);
  int state = 0;
  INIT(p, SLOT_BATCH_CASES, 2, state);
}

// First call of the run: opens the file and finds the end mark of an existing one.
bool open_job_file(Program& p) {
  JobResultState& s = p.JOB_RESULTS;
  // Only the first call of the run opens and scans the file; later calls return at once with the
  // stored state.
  if (s.file_state == -1) return false;
  if (s.file_state == 1) return true;
  s.file_state = 1;
  s.after_end_mark = false;
  int state = 0;
  INIT(p, SLOT_BATCH_CASES, 2, state);
  if (state == 0) {
    show_message(p, 14, {}, 0);
    s.file_state = -1;
    return false;
  }
  // A file that was just created has nothing to scan.
  if (state == SLOT_CREATED) return true;
  const int unit = job_unit(p);
  int records = 0;
  // Each record is judged by its first word alone and is counted until a word equal to the end
  // mark turns up.
  for (;;) {
    std::vector<std::byte> first(4);
    const int status = p.units.read_unformatted(unit, first);
    if (status != fio::IOSTAT_OK) {
      // No end mark: a file that held records is kept; an empty one is begun anew.
      if (records > 0 || status != fio::IOSTAT_END) {
        keep_damaged_file(p);
      } else {
        p.units.rewind(job_unit(p));
      }
      break;
    }
    std::int32_t word = 0;
    std::memcpy(&word, first.data(), 4);
    // A mark found after records leaves the unit just behind it. after_end_mark makes the next
    // FINIOUT backspace over it. A mark as the very first record is overwritten from the start.
    if (word == END_MARK) {
      if (records > 0) {
        s.after_end_mark = true;
        return true;
      }
      p.units.rewind(unit);
      break;
    }
    ++records;
  }
  // The file always ends with a mark before any job group is added. The result is false when
  // writing the mark failed.
  write_end_mark(p);
  s.after_end_mark = true;
  return s.file_state == 1;
}

void write_matrix_slots(Program& p) {
  int first = 1;
  int last = 10;
  // Example: slots 11 and 12 hold values and slot 13 is all zero, giving first 11 and last 12. If
  // slot 11 is empty, last stays 10 below first, and only the two bounds are written.
  if (p.CALC_CONTROL.COMPRESSION_STATE == 1) {
    // From slot 11 up to the slot before the first unused one; a slot counts as used when it holds
    // any non-zero value.
    first = 11;
    last = 10;
    for (int m = 11; m <= EXTERNAL_MATRIX_COUNT; ++m) {
      bool used = false;
      for (int i = 1; i <= 6 && !used; ++i)
        for (int j = 1; j <= 7 && !used; ++j) used = p.EXTERNAL_MATRICES.at(m, i, j) != 0.0;
      if (!used) break;
      last = m;
    }
  }
  Record r;
  r.put<std::int32_t>(first);
  r.put<std::int32_t>(last);
  // Column by column: for each slot, j runs outer and i inner, 42 doubles per slot.
  for (int m = first; m <= last; ++m)
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 6; ++i) r.put<double>(p.EXTERNAL_MATRICES.at(m, i, j));
  write(p, r);
}

void write_job_text(Program& p) {
  const RunFlags& f = p.RUN_FLAGS;
  Record r;
  r.put_text(p.SYSTEM_TITLE.RUN_COMMENT.view(), 72);
  r.put_logical(f.output_pair[0]);
  r.put_logical(f.output_pair[1]);
  r.put_logical(f.emittance_switch);
  r.put_logical(f.emittance_companion);
  r.put_logical(f.fifth_job_switch);
  write(p, r);
}

void write_system(Program& p) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const FitConstraints& fit = p.FIT_CONSTRAINTS;
  const BeamState& b = p.BEAM_STATE;
  const int N = t.count;
  Record r;
  r.put<std::int32_t>(N);
  r.put_text(p.SYSTEM_TITLE.title.view(), 80);
  for (int k = 1; k <= 12; ++k) r.put<double>(fit.WEIGHT[static_cast<std::size_t>(k)]);
  for (int k = 1; k <= 6; ++k) r.put<double>(fit.TARGET[static_cast<std::size_t>(k)]);
  for (int k = 1; k <= 6; ++k) r.put<double>(fit.OTHER_TARGET[static_cast<std::size_t>(k)]);
  // Twelve zero doubles fill the fit table to its 36 doubles; the targets then follow again as the
  // separate 12-double block.
  for (int k = 1; k <= 12; ++k) r.put<double>(0.0);
  for (int k = 1; k <= 6; ++k) r.put<double>(fit.TARGET[static_cast<std::size_t>(k)]);
  for (int k = 1; k <= 6; ++k) r.put<double>(fit.OTHER_TARGET[static_cast<std::size_t>(k)]);
  for (int i = 1; i <= N; ++i)
    for (int s = 1; s <= 5; ++s) r.put<double>(t.slot(i, s));
  for (const double v : b.start_trajectory) r.put<double>(v);
  for (const double v : b.BEAM_MATRIX) r.put<double>(v);
  r.put<double>(b.horizontal_emittance);
  r.put<double>(b.vertical_emittance);
  for (int k = 1; k <= 13; ++k) r.put<double>(b.reference_record[k]);
  for (int k = 1; k <= 13; ++k) r.put<double>(b.beam_particle_record[k]);
  r.put<double>(b.space_charge_factor);
  r.put<double>(b.charge_state);
  r.put<double>(b.mass_number);
  for (int i = 1; i <= N; ++i)
    for (int k = 1; k <= 4; ++k) r.put<std::int32_t>(t.code(i, k));
  // The count runs across all rows, so only the first 32 fit-row integers go here. The last four
  // travel in pack_job_tail.
  int written = 0;
  for (int row = 1; row <= FIT_ROWS; ++row) {
    const FitRow& f = fit.row[static_cast<std::size_t>(row)];
    for (const std::int32_t v : {f.variable_slot, f.variable_element, f.CODE_I, f.CODE_J, f.OTHER_CODE_I, f.OTHER_CODE_J}) {
      if (written++ < 32) r.put<std::int32_t>(v);
    }
  }
  for (const std::uint32_t w : p.SYSTEM_LIBRARY_DIRECTORY.stored_header) r.put<std::uint32_t>(w);
  for (const std::int32_t w : pack_job_tail(p)) r.put<std::int32_t>(w);
  const PlotRangeSet& a = p.PLOT_RANGE_SET;
  for (const double v : a.ACCEPTANCE_VALUES) r.put<double>(v);
  // Each flag fills its own byte with 0xFF. Example: only ACCEPTANCE_PRESENT and
  // TARGET_POINT_DEFINED set gives 0xFF0000FF.
  const auto byte = [](bool f, int k) { return static_cast<std::uint32_t>(f ? 0xFF : 0) << (8 * k); };
  r.put<std::uint32_t>(byte(a.ACCEPTANCE_PRESENT, 0) | byte(a.ACCEPTANCE_DEFINED[0], 1) |
                       byte(a.ACCEPTANCE_DEFINED[1], 2) | byte(a.TARGET_POINT_DEFINED, 3));
  // The zero word brings the acceptance block to 56 bytes: six doubles and two words.
  r.put<std::uint32_t>(0);
  r.put<double>(p.BEAM_STATE.FRINGE_INTEGRALS[0]);
  r.put<double>(p.BEAM_STATE.FRINGE_INTEGRALS[1]);
  for (const float v : p.PLOT_SETTINGS.PLOT_SCALE_VALUES) r.put<float>(v);
  r.put_text(p.RESULT_BUFFER.tag(), 8);
  r.put<double>(p.DESIGN_VALUES.mass_number);
  r.put<double>(p.DESIGN_VALUES.charge_state);
  r.put<double>(p.DESIGN_VALUES.kinetic_energy);
  for (int i = 1; i <= N; ++i) r.put_text(t.label(i).view(), 16);
  for (int i = 1; i <= N; ++i) r.put_text(t.ELEMENT_NOMEN[static_cast<std::size_t>(i)].view(), 16);
  r.put<double>(b.BEAM_CURRENT);
  write(p, r);
}

void write_point_list(Program& p, int n) {
  const ResultBuffer& b = p.RESULT_BUFFER;
  Record r;
  r.put<std::int32_t>(n);
  // Copies from buffer word 3 onward, at most RESULT_BUFFER_WORDS − 2 words.
  for (int k = 1; k <= n && k <= RESULT_BUFFER_WORDS - 2; ++k) r.put<std::uint32_t>(b.word_bits(k + 2));
  write(p, r);
}

}  // namespace

void FINIOUT(Program& p, int kind, int value, bool flag) {
  if (!open_job_file(p)) return;
  JobResultState& s = p.JOB_RESULTS;
  // Backspacing over the end mark lets the next record take its place, so the file keeps a single
  // mark at its end.
  if (s.after_end_mark) p.units.backspace(job_unit(p));
  s.after_end_mark = kind == 0;
  if (kind == 0) {
    write_end_mark(p);
    return;
  }
  Record header;
  header.put<std::int32_t>(kind);
  header.put<std::int32_t>(value);
  header.put_logical(flag);
  header.put_text(s.case_tag.view(), 4);
  // A header that fails to write stops the rest of the group.
  if (!write(p, header)) return;
  if (kind == 1 || kind == 3) {
    // The header flag tells the reader whether the matrix slot record follows.
    if (flag) write_matrix_slots(p);
    write_job_text(p);
    write_system(p);
  } else if (kind == 4) {
    write_point_list(p, value);
  }
}

void FINI(Program& p) {
  RunFlags& f = p.RUN_FLAGS;
  p.SYSTEM_TITLE.RUN_COMMENT = p.INPUT_LINE.view().substr(0, 72);
  f.emittance_switch = false;
  // FINI without a number is code 0.
  const int code = trunc_to_int(p.ARG_RECORD.ARG_VALUE[1]).value_or(0);
  protocol_formatted(p, "(A,16X,I6)", {std::string_view("+"), code});
  // Only the last digit selects the action. Example: code 12 gives 2 and keeps the carried
  // emittance switches. Code 1 resets without warnings. A negative code has a negative remainder
  // and takes the reset branch with warnings.
  const int u = code % 10;
  if (u != 0) {
    if (u != 1) {
      if (f.length_changed == 1) show_message(p, 88, {}, 0);
      if (!f.STRUCTURE_UNCHANGED) show_message(p, 89, {}, 0);
    }
    if (u == 2) {
      f.emittance_switch = f.JOB_END_PLANE_FLAGS[0] || f.carry[0];
      f.emittance_companion = f.JOB_END_PLANE_FLAGS[1] || f.carry[1];
    } else {
      f.STRUCTURE_UNCHANGED = true;
      f.length_changed = 0;
      f.output_pair[0] = f.output_pair[1] = false;
      f.carry[0] = f.carry[1] = false;
      f.emittance_switch = f.JOB_END_PLANE_FLAGS[0];
      f.emittance_companion = f.JOB_END_PLANE_FLAGS[1];
    }
  }
  const bool in_use = p.ELEMENT_AUX.DECODE_LINK[0] == -1;
  // The matrix slots are written only when the structure output is pending and the link word is
  // −1. Pending is cleared just in that case.
  FINIOUT(p, 1, code, in_use && f.STRUCTURE_OUTPUT_PENDING);
  f.STRUCTURE_OUTPUT_PENDING = f.STRUCTURE_OUTPUT_PENDING && !in_use;
  ResultBuffer& b = p.RESULT_BUFFER;
  // The point list goes with the group only for an "ISOH" buffer under compression state 1. Its
  // count is buffer word 3 plus 5.
  if (p.CALC_CONTROL.COMPRESSION_STATE == 1 && b.tag() == "ISOH    ") FINIOUT(p, 4, b.word_int(3) + 5, true);
  // The end mark closes each group, so a run cut short after this FINI still leaves a complete
  // file.
  FINIOUT(p, 0, 0, true);
  b.set_tag("        ");
  p.UNIT_TABLE.entry[UNIT_BATCH_PENDING] = 2;
  f.output_pair[0] = f.output_pair[1] = true;
  // A switch that ended this job off is carried as set into the next job.
  f.carry[0] = f.carry[0] || !f.emittance_switch;
  f.carry[1] = f.carry[1] || !f.emittance_companion;
}

}  // namespace tarvo
