// The job result file read back: every field FINIOUT records comes back, and a damaged record is
// refused whole, with nothing restored from it.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <string>

#include "interp/file_slots.h"
#include "store/job_file_reader.h"
#include "store/job_results.h"
#include "support/test_program.h"
#include "support/unformatted_file.h"

namespace tarvo {
namespace {

using testing::TestProgram;

// A program with a small, distinctive state: every recorded field holds a value of its own.
void fill(Program& p) {
  // Each field below gets a value of its own, so a value read back into the wrong place fails its
  // check instead of matching by chance.
  ElementTable& t = p.ELEMENT_TABLE;
  t.count = 3;
  for (int i = 1; i <= 3; ++i) {
    // Element 2, slot 3 holds 10*2+3+0.125 = 23.125; the eighth is exact in binary, so the round
    // trip can be compared with plain equality.
    for (int s = 1; s <= 5; ++s) t.slot(i, s) = 10.0 * i + s + 0.125;
    // The first code stays small (3, 4, 5) while the others run from 102 to 304, so the two kinds
    // cannot be confused in the comparison.
    for (int k = 1; k <= 4; ++k) t.code(i, k) = k == 1 ? 2 + i : 100 * i + k;
    t.label(i) = "EL" + std::to_string(i);
    t.ELEMENT_NOMEN[static_cast<std::size_t>(i)] = "DEV" + std::to_string(i);
  }
  // The title is given at its full padded width, so the comparison through view() covers the
  // trailing text as well as the start.
  p.SYSTEM_TITLE.title = "Titel der Strecke                                                           TEST";
  p.SYSTEM_TITLE.RUN_COMMENT = "Kommentar des Auftrags";
  FitConstraints& f = p.FIT_CONSTRAINTS;
  // Only indices 1 to 12 are set, to 0.5 up to 6.0; index 0 keeps its default.
  for (int k = 1; k <= 12; ++k) f.WEIGHT[static_cast<std::size_t>(k)] = 0.5 * k;
  for (int k = 1; k <= 6; ++k) {
    f.TARGET[static_cast<std::size_t>(k)] = k + 0.25;
    f.OTHER_TARGET[static_cast<std::size_t>(k)] = -k - 0.75;
    FitRow& r = f.row[static_cast<std::size_t>(k)];
    r.variable_slot = k;
    r.variable_element = 10 + k;
    r.CODE_I = 20 + k;
    r.CODE_J = 30 + k;
    r.OTHER_CODE_I = 40 + k;
    r.OTHER_CODE_J = 50 + k;
  }
  BeamState& b = p.BEAM_STATE;
  // The trajectory is indexed from 0 with six entries; the 49 matrix entries run from 0 to 0.048
  // in steps of 0.001.
  for (int k = 0; k < 6; ++k) b.start_trajectory[static_cast<std::size_t>(k)] = 0.01 * (k + 1);
  for (int k = 0; k < 49; ++k) b.BEAM_MATRIX[static_cast<std::size_t>(k)] = 0.001 * k;
  b.horizontal_emittance = 12.5;
  b.vertical_emittance = 7.5;
  for (int k = 1; k <= 13; ++k) b.reference_record[k] = 1.5 * k;
  for (int k = 1; k <= 13; ++k) b.beam_particle_record[k] = -2.5 * k;
  b.space_charge_factor = 0.375;
  b.charge_state = 5.0;
  b.mass_number = 13.0;
  b.BEAM_CURRENT = 42.0;
  b.FRINGE_INTEGRALS = {0.4, 3.5};
  // Every control word the state record carries gets a value of its own.
  std::array<std::int32_t, JOB_TAIL_WORDS> tail{};
  // The tail words are 3, 4, 5 and so on, so two swapped words would be caught by the packed
  // comparison in the test.
  for (std::size_t k = 0; k < tail.size(); ++k) tail[k] = static_cast<std::int32_t>(3 + k);
  // Word 19 is set to 1 so that the reader's CALC_CONTROL.SEPARATE_PARTICLE can be checked as
  // true.
  tail[19] = 1;  // the separate-particle switch
  // unpack_job_tail spreads the words over program fields; the test compares pack_job_tail of both
  // programs instead of naming each field.
  unpack_job_tail(p, tail);
  p.PLOT_RANGE_SET.TARGET_POINT_DEFINED = true;
  p.RESULT_BUFFER.set_tag("ISOH    ");
  RunFlags& f2 = p.RUN_FLAGS;
  f2.output_pair[0] = true;
  f2.output_pair[1] = false;
  f2.emittance_switch = false;
  f2.emittance_companion = true;
  // The case tag is what comes back as the key of the job's header.
  p.JOB_RESULTS.case_tag = "-2D-";
  p.PLOT_RANGE_SET.ACCEPTANCE_VALUES = {1, 2, 3, 4, 5, 6};
  p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED = {true, false};
  p.PLOT_RANGE_SET.ACCEPTANCE_PRESENT = true;
  for (int k = 1; k <= 9; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = 0.25f * k;
  p.DESIGN_VALUES.mass_number = 12.0;
  p.DESIGN_VALUES.charge_state = 6.0;
  p.DESIGN_VALUES.kinetic_energy = 40.0;
  p.RUN_FLAGS.fifth_job_switch = true;
  // A single entry of the external matrices is set, and the reader checks that same entry.
  p.EXTERNAL_MATRICES.at(2, 3, 7) = 9.75;
  p.ELEMENT_AUX.DECODE_LINK[0] = -1;
  p.RUN_FLAGS.STRUCTURE_OUTPUT_PENDING = true;
}

// Writer and reader are separate programs, so whatever the reader holds after reading can only
// have come through the file.
struct JobFile : ::testing::Test {
  TestProgram writer;
  TestProgram reader;
  // Members are initialised in declaration order, so writer, and with it its scratch folder,
  // exists before path is built from it.
  std::string path = writer.dir.file("jorabel");
  // INIT_SETNAME sets the unit through this reference; the reading helper returns the value it
  // leaves here.
  int unit = 0;

  // The job is written as one group of kind 1 with the given code, then a call with zeros, after
  // which the reader finds a header of JOB_END_KIND.
  void write_one_job(int code) {
    INIT_SETNAME(writer.p(), SLOT_BATCH_CASES, path, unit);
    fill(writer.p());
    FINIOUT(writer.p(), 1, code, true);
    FINIOUT(writer.p(), 0, 0, true);
    // The slot is closed before reading so that all written records are in the file when the
    // reader opens it.
    INIT_CLOSE(writer.p(), SLOT_BATCH_CASES);
  }
  // The reader binds the same path to its own slot and opens it; the unit it returns is the one
  // INIT_SETNAME set.
  int open_for_reading() {
    INIT_SETNAME(reader.p(), SLOT_BATCH_CASES, path, unit);
    int state = 0;
    INIT(reader.p(), SLOT_BATCH_CASES, 1, state);
    return unit;
  }
};

TEST_F(JobFile, EveryRecordedFieldComesBack) {
  // The code 1011 is what comes back as the header's value.
  write_one_job(1011);
  const int u = open_for_reading();
  Program& q = reader.p();
  JobGroupHeader h;
  // The records are read in the order FINIOUT wrote them (header, matrix slots, text, system),
  // since each read takes the next record.
  ASSERT_EQ(read_job_header(q, u, h), JobRead::Ok);
  EXPECT_EQ(h.kind, 1);
  EXPECT_EQ(h.value, 1011);
  EXPECT_TRUE(h.flag);
  EXPECT_EQ(h.key.view(), "-2D-");
  ASSERT_EQ(read_job_matrix_slots(q, u), JobRead::Ok);
  ASSERT_EQ(read_job_text(q, u), JobRead::Ok);
  ASSERT_EQ(read_job_system(q, u), JobRead::Ok);
  ASSERT_EQ(read_job_header(q, u, h), JobRead::Ok);
  // A second header read after the three records must be the end mark, which shows every record of
  // the job was consumed.
  EXPECT_EQ(h.kind, JOB_END_KIND);

  // Where a value comes from a fill loop, the reader is compared with the writer's program instead
  // of with a literal.
  const Program& p = writer.p();
  EXPECT_EQ(q.ELEMENT_TABLE.count, 3);
  for (int i = 1; i <= 3; ++i) {
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(q.ELEMENT_TABLE.slot(i, s), p.ELEMENT_TABLE.slot(i, s));
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(q.ELEMENT_TABLE.code(i, k), p.ELEMENT_TABLE.code(i, k));
    // Labels and names are fixed-width, so padding is trimmed before the comparison.
    EXPECT_EQ(q.ELEMENT_TABLE.label(i).trimmed(), "EL" + std::to_string(i));
    EXPECT_EQ(q.ELEMENT_TABLE.ELEMENT_NOMEN[static_cast<std::size_t>(i)].trimmed(), "DEV" + std::to_string(i));
  }
  EXPECT_EQ(q.SYSTEM_TITLE.title.view(), p.SYSTEM_TITLE.title.view());
  EXPECT_EQ(q.SYSTEM_TITLE.RUN_COMMENT.view(), p.SYSTEM_TITLE.RUN_COMMENT.view());
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(q.FIT_CONSTRAINTS.WEIGHT[static_cast<std::size_t>(k)], 0.5 * k);
  for (int k = 1; k <= 6; ++k) {
    const FitRow& a = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(k)];
    const FitRow& r = q.FIT_CONSTRAINTS.row[static_cast<std::size_t>(k)];
    EXPECT_EQ(q.FIT_CONSTRAINTS.TARGET[static_cast<std::size_t>(k)], k + 0.25);
    EXPECT_EQ(q.FIT_CONSTRAINTS.OTHER_TARGET[static_cast<std::size_t>(k)], -k - 0.75);
    EXPECT_EQ((std::array{r.variable_slot, r.variable_element, r.CODE_I, r.CODE_J, r.OTHER_CODE_I, r.OTHER_CODE_J}),
              (std::array{a.variable_slot, a.variable_element, a.CODE_I, a.CODE_J, a.OTHER_CODE_I, a.OTHER_CODE_J}));
  }
  EXPECT_EQ(q.BEAM_STATE.start_trajectory, p.BEAM_STATE.start_trajectory);
  EXPECT_EQ(q.BEAM_STATE.BEAM_MATRIX, p.BEAM_STATE.BEAM_MATRIX);
  EXPECT_EQ(q.BEAM_STATE.horizontal_emittance, 12.5);
  EXPECT_EQ(q.BEAM_STATE.vertical_emittance, 7.5);
  for (int k = 1; k <= 13; ++k) EXPECT_EQ(q.BEAM_STATE.reference_record[k], 1.5 * k);
  for (int k = 1; k <= 13; ++k) EXPECT_EQ(q.BEAM_STATE.beam_particle_record[k], -2.5 * k);
  EXPECT_EQ(q.BEAM_STATE.space_charge_factor, 0.375);
  EXPECT_EQ(q.BEAM_STATE.charge_state, 5.0);
  EXPECT_EQ(q.BEAM_STATE.mass_number, 13.0);
  EXPECT_EQ(q.BEAM_STATE.BEAM_CURRENT, 42.0);
  EXPECT_EQ(q.BEAM_STATE.FRINGE_INTEGRALS, p.BEAM_STATE.FRINGE_INTEGRALS);
  // Packing both sides compares every tail word at once, including those not checked field by
  // field.
  EXPECT_EQ(pack_job_tail(q), pack_job_tail(p));
  EXPECT_EQ(q.CALC_CONTROL.CALC_DIMENSION, p.CALC_CONTROL.CALC_DIMENSION);
  EXPECT_TRUE(q.CALC_CONTROL.SEPARATE_PARTICLE);
  EXPECT_TRUE(q.PLOT_RANGE_SET.TARGET_POINT_DEFINED);
  EXPECT_EQ(q.RESULT_BUFFER.tag(), "ISOH    ");
  EXPECT_TRUE(q.RUN_FLAGS.output_pair[0]);
  EXPECT_FALSE(q.RUN_FLAGS.output_pair[1]);
  EXPECT_FALSE(q.RUN_FLAGS.emittance_switch);
  EXPECT_TRUE(q.RUN_FLAGS.emittance_companion);
  EXPECT_EQ(q.SYSTEM_LIBRARY_DIRECTORY.stored_header, p.SYSTEM_LIBRARY_DIRECTORY.stored_header);
  EXPECT_EQ(q.PLOT_RANGE_SET.ACCEPTANCE_VALUES, p.PLOT_RANGE_SET.ACCEPTANCE_VALUES);
  EXPECT_EQ(q.PLOT_RANGE_SET.ACCEPTANCE_DEFINED, p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED);
  EXPECT_TRUE(q.PLOT_RANGE_SET.ACCEPTANCE_PRESENT);
  for (int k = 1; k <= 9; ++k)
    EXPECT_EQ(q.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)], 0.25f * k);
  EXPECT_EQ(q.DESIGN_VALUES.kinetic_energy, 40.0);
  EXPECT_EQ(q.DESIGN_VALUES.charge_state, 6.0);
  EXPECT_TRUE(q.RUN_FLAGS.fifth_job_switch);
  EXPECT_EQ(q.EXTERNAL_MATRICES.at(2, 3, 7), 9.75);
}

TEST_F(JobFile, PointListComesBackWordForWord) {
  INIT_SETNAME(writer.p(), SLOT_BATCH_CASES, path, unit);
  ResultBuffer& b = writer.p().RESULT_BUFFER;
  const int n = 7;
  // Each word differs, so a shifted word shows; the values lie in a float NaN range, so any
  // conversion through float arithmetic would change the bits.
  for (int k = 1; k <= n; ++k) b.set_word(k + 2, 0x7FC00000u + static_cast<std::uint32_t>(k));  // NaN patterns too
  // The value of a group of kind 4 is the number of words in the point list, here 7.
  FINIOUT(writer.p(), 4, n, true);
  FINIOUT(writer.p(), 0, 0, true);
  INIT_CLOSE(writer.p(), SLOT_BATCH_CASES);
  const int u = open_for_reading();
  JobGroupHeader h;
  ASSERT_EQ(read_job_header(reader.p(), u, h), JobRead::Ok);
  EXPECT_EQ(h.kind, 4);
  EXPECT_EQ(h.value, n);
  ASSERT_EQ(read_job_point_list(reader.p(), u), JobRead::Ok);
  // Bits are compared because a NaN never compares equal to itself as a float.
  for (int k = 1; k <= n; ++k) EXPECT_EQ(reader.p().RESULT_BUFFER.word_bits(k + 2), b.word_bits(k + 2)) << k;
  // Word 10, right after the seven, stays zero: the reader restores exactly the counted words.
  EXPECT_EQ(reader.p().RESULT_BUFFER.word_bits(n + 3), 0u);

  // A count beyond the buffer, or one that does not fit the record's length, is refused whole.
  for (const std::int32_t count : {RESULT_BUFFER_WORDS, n + 1, -1}) {
    // Record 1 is the point-list record, and its first word, the count, is overwritten: the buffer
    // size, 8 for a record holding 7 words, or negative.
    testing::patch_unformatted_record(path, 1, 0, count);
    // A fresh program for each count, so no word restored in an earlier pass can hide a refusal.
    TestProgram again;
    int v = 0;
    INIT_SETNAME(again.p(), SLOT_BATCH_CASES, path, v);
    int state = 0;
    INIT(again.p(), SLOT_BATCH_CASES, 1, state);
    ASSERT_EQ(read_job_header(again.p(), v, h), JobRead::Ok);
    EXPECT_EQ(read_job_point_list(again.p(), v), JobRead::Damaged) << count;
    // The first list word stays zero: a refused record leaves the buffer untouched instead of
    // filling part of it.
    EXPECT_EQ(again.p().RESULT_BUFFER.word_bits(3), 0u) << count;
  }
}

TEST_F(JobFile, DamagedRecordsRestoreNothing) {
  struct Case {
    const char* what;
    int record;          // 1 matrix slots, 3 system
    std::size_t offset;  // byte inside the record
    std::int32_t value;
  };
  // A count of 2 lies inside the table but not in a record written for three elements, so the
  // record length alone must refuse it.
  const Case cases[] = {
      {"element count beyond the table", 3, 0, 20001},
      {"negative element count", 3, 0, -1},
      {"element count that does not fit the record's length", 3, 0, 2},
      {"type code outside the type table", 3, 4 + 80 + 36 * 8 + 12 * 8 + 3 * 40 + 86 * 8, 4711},
      {"matrix slot beyond 1000", 1, 4, 1001},
      {"matrix slot 0", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New writer and reader programs for each case, so neither the patched file nor the restored
    // state carries over.
    TestProgram w;
    TestProgram r;
    const std::string file = w.dir.file("jorabel");
    int u = 0;
    INIT_SETNAME(w.p(), SLOT_BATCH_CASES, file, u);
    fill(w.p());
    FINIOUT(w.p(), 1, 0, true);
    FINIOUT(w.p(), 0, 0, true);
    INIT_CLOSE(w.p(), SLOT_BATCH_CASES);
    // The patch is applied to the closed file, between writing and reading.
    testing::patch_unformatted_record(file, c.record, c.offset, c.value);
    INIT_SETNAME(r.p(), SLOT_BATCH_CASES, file, u);
    int state = 0;
    INIT(r.p(), SLOT_BATCH_CASES, 1, state);
    JobGroupHeader h;
    ASSERT_EQ(read_job_header(r.p(), u, h), JobRead::Ok);
    // All three records are read even after a refusal, so the position of the next record can be
    // checked.
    const JobRead slots = read_job_matrix_slots(r.p(), u);
    // The text record is not patched in any case, so it must still read cleanly.
    EXPECT_EQ(read_job_text(r.p(), u), JobRead::Ok);
    const JobRead system = read_job_system(r.p(), u);
    // Only the read of the patched record is expected to answer Damaged.
    EXPECT_EQ(c.record == 1 ? slots : system, JobRead::Damaged);
    // A refused system record leaves the element count at 0, so no part of the damaged record is
    // taken over.
    if (c.record == 3) EXPECT_EQ(r.p().ELEMENT_TABLE.count, 0);
    // The next record is read from the right place.
    EXPECT_EQ(read_job_header(r.p(), u, h), JobRead::Ok);
    // Finding the end mark shows that a damaged record is skipped whole and the next read starts
    // at its following record.
    EXPECT_EQ(h.kind, JOB_END_KIND);
  }
}

}  // namespace
}  // namespace tarvo
