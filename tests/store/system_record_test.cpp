// The stored system record: what one program stores another loads back field by field, what the
// record does not carry, records that do not hold what they announce, and one element read from a
// stored system.
#include "store/system_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "interp/language.h"
#include "model/particle_kinematics.h"
#include "model/phase_display.h"
#include "store/library_fixture.h"
#include "store/linking.h"
#include "store/system_selection.h"
#include "store/library_file.h"

namespace tarvo {
namespace {

using testing::LibraryProgram;

// Rounds a value through float and back, giving the value a field has after the record stores it
// in single precision; for example, single(0.001) is the float nearest 0.001, so comparing the
// loaded field with plain 0.001 would fail.
double single(double v) { return static_cast<double>(static_cast<float>(v)); }

// Program a opens the library, uses language 'D' and makes slot 3, named ABCD, the current system
// and set, so ORKOUT in every test writes the record into system_set(3).
struct StoredSystem : ::testing::Test {
  LibraryProgram a;
  void SetUp() override {
    // A fatal failure in SetUp stops the test before its body runs, so no test works on a library
    // that did not open.
    ASSERT_EQ(a.open(), 0);
    select_language(a.p, 'D');
    SystemLibraryDirectory& d = a.p.SYSTEM_LIBRARY_DIRECTORY;
    d.SYSTEM_NAMES[3] = "ABCD";
    d.CURRENT_SYSTEM = "ABCD";
    d.CURRENT_SLOT = 3;
    d.CURRENT_SET = system_set(3);
  }
  // Codes and slots are numbered from 1 while the arrays start at 0, hence k - 1. The nomen is set
  // to DEVICE so the first test can show that it comes back blank.
  void element(int i, std::array<int, 4> codes, std::array<double, 5> slots, std::string_view label) {
    ElementTable& t = a.p.ELEMENT_TABLE;
    for (int k = 1; k <= 4; ++k) t.code(i, k) = codes[static_cast<std::size_t>(k - 1)];
    for (int s = 1; s <= 5; ++s) t.slot(i, s) = slots[static_cast<std::size_t>(s - 1)];
    t.label(i) = label;
    t.ELEMENT_NOMEN[static_cast<std::size_t>(i)] = "DEVICE";
  }
  // A system of every element kind the record treats apart, with beam, fit and display settings.
  void build() {
    Program& p = a.p;
    ElementTable& t = p.ELEMENT_TABLE;
    // Must match the six elements filled below; the first test expects exactly six back.
    t.count = 6;
    element(1, {1, 1, 0, 0}, {0, 0, 0, 0, 0}, "START");
    // A label of sixteen characters, longer than the eight the record holds, which the first test
    // still expects whole.
    element(2, {3, 1, 11, 0}, {-0.0036, 200, 30, 30, 7.5}, "QUADRUPOLE-LONG1");
    // Leading blanks are part of the label and must survive the round trip.
    element(3, {14, 2, 7, 9}, {0, 0, 5.5, 6.5, 0}, "        NINEPLUS");
    t.second_text(3) = "REF1REF2";
    element(4, {21, 3, -5, 12}, {1.25, 0, 3.5, 4.5, 0}, "M1");
    t.second_text(4) = "FG01FG02";
    // A negative code, an empty label and NO_VALUE in slot 5; that slot comes back as the
    // single-precision NO_VALUE.
    element(5, {-37, 1, 300, -400}, {1, 2, 3, 4, NO_VALUE}, "");
    element(6, {2, 1, 0, 0}, {0, NO_VALUE, 30, 30, 0}, "D");

    BeamState& b = p.BEAM_STATE;
    b.mass_number = 12.0;
    b.charge_state = 6.0;
    double rigidity = 0.0, energy = 40.0, deviation = 0.0;
    // The velocity and momentum per charge that SOLTAU leaves in b are the values the first test
    // compares after loading.
    SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity, rigidity,
           b.momentum_per_charge, energy, deviation, GIVEN_ENERGY, 0);
    // The negated velocity lets the first test check that the sign survives the record.
    b.velocity = -b.velocity;
    b.BEAM_CURRENT = 0.001;
    b.space_charge_factor = 2.5e-14;
    b.horizontal_emittance = 10.0;
    b.vertical_emittance = 12.0;
    // Entries 0.1 to 4.9; most are not exact in float, which is why the first test compares them
    // through single().
    for (int k = 0; k < 49; ++k) b.BEAM_MATRIX[static_cast<std::size_t>(k)] = 0.1 * (k + 1);
    b.start_trajectory = {1, 2, 3, 4, 5, 0.01};
    p.SYSTEM_TITLE.title = "Strahlf\xFChrung zum Test";
    p.SYSTEM_TITLE.set_word(20, "ABCD");
    PlotRangeSet& r = p.PLOT_RANGE_SET;
    r.ACCEPTANCE_VALUES = {1.5, -0.5, 20, 2.5, 0.25, 30};
    r.ACCEPTANCE_PRESENT = true;
    r.ACCEPTANCE_DEFINED = {true, false};
    FitConstraints& f = p.FIT_CONSTRAINTS;
    for (int k = 1; k <= 6; ++k) {
      const auto u = static_cast<std::size_t>(k);
      // Each row gets distinct numbers, so a swapped or shifted row shows; variable_slot wraps, k
      // = 5 giving 1 and k = 6 giving 2.
      f.row[u] = FitRow{k % 5 + 1, k + 1, k, -k, 10 + k, 20 - k};
      f.TARGET[u] = 0.5 * k;
      f.OTHER_TARGET[u] = -0.25 * k;
      f.WEIGHT[u] = 100.0 * k;
      // WEIGHT uses indices 1 to 12: the first six hold 100·k, the next six hold k.
      f.WEIGHT[u + 6] = k;
    }
    p.BEAM_STATE.FRINGE_INTEGRALS[0] = 0.5;
    p.BEAM_STATE.FRINGE_INTEGRALS[1] = 0.125;
    CalcControl& c = p.CALC_CONTROL;
    c.PERIOD_FIRST = 2;
    c.PERIOD_LAST = 5;
    c.SUPERPERIODS = 3;
    c.RING_PERIODS = 4;
    c.PERIOD_COUNT = 2;
    c.INPUT_LISTING_SWITCH = true;
    c.CALC_ORDER = 3;
    c.CALC_DIMENSION = 6;
    c.END_ELEMENT = 5;
    PlotSettings& s = p.PLOT_SETTINGS;
    // Scale values 10 to 90 at indices 1 to 9; the first test checks 1 to 7 and window 5's scale
    // of 70.
    for (int k = 1; k <= 9; ++k) s.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = 10.0f * static_cast<float>(k);
    // The first test expects this same number back in stored header word 9.
    RPMOD(p, 312341356);
    s.PHASE_DISPLAY.window_coord[1] = {1, 2};
    s.PHASE_DISPLAY.window_coord[2] = {-3, 4};
    s.RESONANCE_CHART = {1, 2, 3, 4, 5, 6};
  }
  // Stores the system and the directory, and loads "ABCD" into a second program.
  void store_and_load(LibraryProgram& b) {
    // Starting at -9 instead of 0 makes the assert pass only if ORKOUT actually writes 0.
    int status = -9;
    ORKOUT(a.p, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(store_directory(a.p, "TEST"), 0);
    ASSERT_EQ(b.open(), 0);
    select_language(b.p, 'D');
    // A blank name reads the directory from the library first, so the load of ABCD that follows
    // can find its slot.
    ORKIN(b.p, "    ", status);
    ASSERT_EQ(status, 0);
    ORKIN(b.p, "ABCD", status);
    ASSERT_EQ(status, 0);
  }
};

TEST_F(StoredSystem, AnotherProgramLoadsEveryFieldBack) {
  build();
  // b opens the same folder as a, so it reads what a stored.
  LibraryProgram b(a.t.dir.path.string());
  store_and_load(b);
  const Program& p = a.p;
  const Program& q = b.p;
  const ElementTable& t = p.ELEMENT_TABLE;
  const ElementTable& u = q.ELEMENT_TABLE;
  ASSERT_EQ(u.count, 6);
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(u.code(i, k), t.code(i, k));
    EXPECT_TRUE(u.ELEMENT_NOMEN[static_cast<std::size_t>(i)].is_blank());
  }
  // Elements 3 and 4 also carry a second text; only their slots checked one by one below are
  // compared for them.
  for (const int i : {1, 2, 5, 6})
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(u.slot(i, s), single(t.slot(i, s))) << i << " " << s;
  EXPECT_EQ(u.slot(5, 5), 3.329999903525807e33) << "NO_VALUE comes back in single precision";
  EXPECT_EQ(u.slot(6, 2), 3.329999903525807e33);
  // 5.5 and 6.5 are exact in float, so no rounding is needed in the comparison.
  EXPECT_EQ(u.slot(3, 3), 5.5);
  EXPECT_EQ(u.slot(3, 4), 6.5);
  // Texts come back padded with blanks to sixteen characters.
  EXPECT_EQ(u.second_text(3).view(), "REF1REF2        ");
  EXPECT_EQ(u.slot(4, 1), 1.25);
  EXPECT_EQ(u.slot(4, 3), 3.5);
  EXPECT_EQ(u.slot(4, 4), 4.5);
  EXPECT_EQ(u.second_text(4).view(), "FG01FG02        ");
  // Every label comes back whole, that of the start element and those beyond eight characters too.
  EXPECT_EQ(u.label(1).view(), "START           ");
  EXPECT_EQ(u.label(2).view(), "QUADRUPOLE-LONG1");
  EXPECT_EQ(u.label(3).view(), "        NINEPLUS");
  EXPECT_EQ(u.label(4).view(), "M1              ");
  EXPECT_EQ(u.label(6).view(), "D               ");

  const BeamState& b1 = p.BEAM_STATE;
  const BeamState& b2 = q.BEAM_STATE;
  EXPECT_EQ(b2.charge_state, 6.0);
  EXPECT_EQ(b2.mass_number, 12.0);
  EXPECT_EQ(b2.momentum_per_charge, single(b1.momentum_per_charge));
  EXPECT_LT(b2.velocity, 0.0);
  // The velocity is only required within 1e-5 of its size, though its sign must be kept exactly.
  EXPECT_NEAR(b2.velocity, b1.velocity, 1e-5 * std::abs(b1.velocity));
  EXPECT_EQ(b2.BEAM_CURRENT, single(0.001));
  EXPECT_EQ(b2.space_charge_factor, single(2.5e-14));
  EXPECT_EQ(b2.vertical_emittance, 12.0);
  for (int k = 0; k < 49; ++k) EXPECT_EQ(b2.BEAM_MATRIX[static_cast<std::size_t>(k)], single(0.1 * (k + 1)));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(b2.start_trajectory[static_cast<std::size_t>(k)], single(b1.start_trajectory[static_cast<std::size_t>(k)]));
  EXPECT_EQ(q.SYSTEM_TITLE.title.view(), p.SYSTEM_TITLE.title.view());

  for (int k = 1; k <= 6; ++k) {
    const auto v = static_cast<std::size_t>(k);
    const FitRow& r1 = p.FIT_CONSTRAINTS.row[v];
    const FitRow& r2 = q.FIT_CONSTRAINTS.row[v];
    EXPECT_EQ(std::tie(r2.variable_slot, r2.variable_element, r2.CODE_I, r2.CODE_J, r2.OTHER_CODE_I, r2.OTHER_CODE_J),
              std::tie(r1.variable_slot, r1.variable_element, r1.CODE_I, r1.CODE_J, r1.OTHER_CODE_I, r1.OTHER_CODE_J));
    EXPECT_EQ(q.FIT_CONSTRAINTS.TARGET[v], p.FIT_CONSTRAINTS.TARGET[v]);
    EXPECT_EQ(q.FIT_CONSTRAINTS.OTHER_TARGET[v], p.FIT_CONSTRAINTS.OTHER_TARGET[v]);
    EXPECT_EQ(q.FIT_CONSTRAINTS.WEIGHT[v], p.FIT_CONSTRAINTS.WEIGHT[v]);
    EXPECT_EQ(q.FIT_CONSTRAINTS.WEIGHT[v + 6], p.FIT_CONSTRAINTS.WEIGHT[v + 6]);
  }

  EXPECT_EQ(q.PLOT_RANGE_SET.ACCEPTANCE_VALUES[4], 0.25);
  EXPECT_TRUE(q.PLOT_RANGE_SET.ACCEPTANCE_PRESENT);
  EXPECT_TRUE(q.PLOT_RANGE_SET.ACCEPTANCE_DEFINED[0]);
  EXPECT_FALSE(q.PLOT_RANGE_SET.ACCEPTANCE_DEFINED[1]);
  EXPECT_EQ(q.BEAM_STATE.FRINGE_INTEGRALS[1], 0.125);
  // The loaded program's design mass number follows the record's mass number.
  EXPECT_EQ(q.DESIGN_VALUES.mass_number, 12.0);

  const CalcControl& c = q.CALC_CONTROL;
  EXPECT_EQ(std::tie(c.PERIOD_FIRST, c.PERIOD_LAST, c.SUPERPERIODS, c.RING_PERIODS, c.PERIOD_COUNT),
            std::make_tuple(2, 5, std::int16_t{3}, std::int16_t{4}, std::int16_t{2}));
  EXPECT_TRUE(c.INPUT_LISTING_SWITCH);
  EXPECT_EQ(c.CALC_ORDER, 3);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  EXPECT_EQ(c.END_ELEMENT, 5);
  // 10707 is what record_version_word gives for the current build, as the last test shows.
  EXPECT_EQ(c.DATA_VERSION, 10707);

  const PlotSettings& s = q.PLOT_SETTINGS;
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(s.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)], 10.0f * static_cast<float>(k));
  EXPECT_EQ(s.WINDOW_SCALES[5][0], 70.0f) << "window 5 takes scale value 7";
  EXPECT_EQ(s.PHASE_DISPLAY.window_coord[2], (std::array<std::int32_t, 2>{-3, 4}));
  EXPECT_EQ(s.PHASE_DISPLAY.window_count, 4);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(s.RESONANCE_CHART.value(k), p.PLOT_SETTINGS.RESONANCE_CHART.value(k));
  EXPECT_EQ(q.SYSTEM_LIBRARY_DIRECTORY.stored_header[9], 312341356u) << "the display code travels in the header";

  Program& r = b.p;
  // The date line is built from the loaded header; its version part shows 10707 as 7.07.07.
  build_date_line(r);
  EXPECT_EQ(r.SELECTION_STATE.DATE_LINE.trimmed(), " - save am  05.03.2015  mit Version  7.07.07");
}

TEST_F(StoredSystem, RecordsThatDoNotFitAreRefusedAndChangeNothing) {
  build();
  int status = 0;
  ORKOUT(a.p, status);
  ASSERT_EQ(status, 0);
  // A damaged element count: the record would overrun the element table.
  ResultBuffer& buffer = a.p.RESULT_BUFFER;
  // Passed in as the room available; RAMDAT_GET replaces it with the stored length, which later
  // calls reuse.
  int length = RECORD_ROOM;
  // The record's data starts eight bytes into the buffer, so data word d is buffer word 2 + d,
  // which is why the offsets below add 2.
  RAMDAT_GET(a.p, system_set(3), buffer.bytes().subspan(8), length, status);
  // Data word 85 holds the element count; 30000 is more than the element table holds.
  buffer.set_word(2 + 85, 30000);
  RAMDAT_PUT(a.p, system_set(3), buffer.bytes().subspan(8), length, status);
  // With the count set to 2 first, a count still at 2 after the refused load shows the load left
  // the table alone.
  a.p.ELEMENT_TABLE.count = 2;
  ORKIN(a.p, "ABCD", status);
  EXPECT_EQ(status, RECORD_DAMAGED);
  EXPECT_EQ(a.p.ELEMENT_TABLE.count, 2);

  // A record shorter than its element count announces.
  buffer.set_word(2 + 85, 6);
  // Only 100 words are stored, fewer than a count of six elements needs.
  RAMDAT_PUT(a.p, system_set(3), buffer.bytes().subspan(8), 100, status);
  ORKIN(a.p, "ABCD", status);
  EXPECT_EQ(status, RECORD_DAMAGED);
  EXPECT_EQ(a.p.ELEMENT_TABLE.count, 2);

  // A system whose record would not fit the record buffer is not stored.
  ElementTable& t = a.p.ELEMENT_TABLE;
  // The largest element count, with a label on every element from 2 on, makes a record that ORKOUT
  // refuses with LIB_BAD_REQUEST.
  t.count = MAX_ELEMENTS;
  for (int i = 2; i <= MAX_ELEMENTS; ++i) t.label(i) = "L";
  ORKOUT(a.p, status);
  EXPECT_EQ(status, LIB_BAD_REQUEST);
}

TEST_F(StoredSystem, AChangedWordOrAnImpossibleTypeCodeIsRefused) {
  // The six-element system: E = 85 + 8 × 6; header words 35 and 36 (the record's check) are data
  // words E + 97 and E + 98. Each case changes the stored record; a damaged one changes nothing.
  build();
  int status = 0;
  ORKOUT(a.p, status);
  ASSERT_EQ(status, 0);
  ResultBuffer& buffer = a.p.RESULT_BUFFER;
  int length = RECORD_ROOM;
  RAMDAT_GET(a.p, system_set(3), buffer.bytes().subspan(8), length, status);
  ASSERT_EQ(status, LIB_DONE);
  // Indexed from 1 like the data words; index 0 stays unused.
  std::vector<std::uint32_t> stored(static_cast<std::size_t>(length) + 1);
  // Raw bits are kept so that float words are restored exactly.
  for (int d = 1; d <= length; ++d) stored[static_cast<std::size_t>(d)] = buffer.word_bits(2 + d);
  constexpr int E = 85 + 48, MARK = E + 97, SUM = E + 98;
  // These come to 118, 91 and 241; with E at 133, MARK and SUM are 230 and 231.
  constexpr int TYPE_3 = 86 + 24 + 8, LENGTH_2 = 86 + 4 + 1, LABEL_WORD = E + 108;
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::uint32_t>> words;  // data word, new bits
    bool damaged;
  };
  // A record with its check in place is refused for any change. With MARK and SUM zeroed it is
  // treated as written before the check, so a zero length passes, yet a type code that no element
  // has is still refused.
  const Case cases[] = {
      {"unchanged", {}, false},
      {"a label with a stray character", {{LABEL_WORD, stored[LABEL_WORD] ^ 0x00000400u}}, true},
      {"a length 0", {{LENGTH_2, 0u}}, true},
      {"element 3 without a type", {{TYPE_3, 0u}}, true},
      {"written before the check", {{MARK, 0u}, {SUM, 0u}}, false},
      {"old, with a changed length", {{MARK, 0u}, {SUM, 0u}, {LENGTH_2, 0u}}, false},
      {"old, a type code no element has", {{MARK, 0u}, {SUM, 0u}, {TYPE_3, 0x80000000u}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the stored words again, so changes from one case never carry into the
    // next.
    for (int d = 1; d <= length; ++d) buffer.set_word(2 + d, stored[static_cast<std::size_t>(d)]);
    for (const auto& [d, bits] : c.words) buffer.set_word(2 + d, bits);
    RAMDAT_PUT(a.p, system_set(3), buffer.bytes().subspan(8), length, status);
    ASSERT_EQ(status, LIB_DONE);
    a.p.ELEMENT_TABLE.count = 2;
    ORKIN(a.p, "ABCD", status);
    EXPECT_EQ(status, c.damaged ? RECORD_DAMAGED : 0);
    // A record that is accepted replaces the table with its six elements.
    EXPECT_EQ(a.p.ELEMENT_TABLE.count, c.damaged ? 2 : 6);
  }
}

// Labels that share their first eight characters, a reference to a block whose name is longer,
// an extended label and the exact dipoles come back as saved; the extended labels of the system
// shown before are gone. A record stored without its texts (by a program that does not write
// them) is read as the record alone gives it.
TEST_F(StoredSystem, LongLabelsExtendedLabelsAndTheDipoleModelComeBackAsSaved) {
  Program& p = a.p;
  ElementTable& t = p.ELEMENT_TABLE;
  t.count = 4;
  element(1, {1, 1, 0, 0}, {0, 0, 0, 0, 0}, "");
  // Both labels share their first eight characters, so they are only told apart when the whole
  // texts are read.
  element(2, {3, 1, 0, 0}, {-0.0036, 200, 30, 30, 0}, "QUADF001A");
  element(3, {3, 1, 0, 0}, {0.0036, 200, 30, 30, 0}, "QUADF001B");
  element(4, {14, 0, 0, 0}, {0, 0, 0, 0, 0}, "CALL2");
  // Ten characters, longer than the eight held in the record itself.
  t.second_text(4) = "BLOCKLONG2";
  t.ELEMENT_TEXT[2].xl = "magnet QF1, hall 3";
  t.ELEMENT_TEXT[2].xl_length = 18;
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  int status = -9;
  ORKOUT(p, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(store_directory(p, "TEST"), 0);
  a.end();

  LibraryProgram b(a.t.dir.path.string());
  Program& q = b.p;
  ElementTable& u = q.ELEMENT_TABLE;
  // Leaves leftover extended labels and the other dipole model in b, so the checks show what
  // loading overwrites and what it keeps.
  const auto stale = [&] {
    for (int i : {2, 3}) {
      u.ELEMENT_TEXT[static_cast<std::size_t>(i)].xl = "of the system before";
      u.ELEMENT_TEXT[static_cast<std::size_t>(i)].xl_length = 20;
    }
    q.RUN_FLAGS.EXACT_DIPOLE = false;
  };
  stale();
  ASSERT_EQ(b.open(), 0);
  ORKIN(q, "    ", status);
  ORKIN(q, "ABCD", status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(u.label(2).trimmed(), "QUADF001A");
  EXPECT_EQ(u.label(3).trimmed(), "QUADF001B");
  EXPECT_EQ(u.second_text(4).trimmed(), "BLOCKLONG2");
  EXPECT_EQ(u.ELEMENT_TEXT[2].xl.view().substr(0, static_cast<std::size_t>(u.ELEMENT_TEXT[2].xl_length)), "magnet QF1, hall 3");
  // Element 3 had no extended label saved, so the leftover text is cleared rather than kept.
  EXPECT_TRUE(u.ELEMENT_TEXT[3].xl.is_blank());
  EXPECT_TRUE(q.RUN_FLAGS.EXACT_DIPOLE);

  // LINK finds a stored element by its whole label and copies the whole texts.
  LinkArguments link;
  link.is_text = {true, true, true};
  link.text = {FixedText<16>("ABCD"), FixedText<16>("QUADF001B"), FixedText<16>("CALL2")};
  q.CALC_CONTROL.END_ELEMENT = 4;
  ASSERT_EQ(LINK(q, link), 0);
  // LINK adds two elements, copying the whole labels and the whole second text.
  EXPECT_EQ(u.count, 6);
  EXPECT_EQ(u.label(5).trimmed(), "QUADF001B");
  EXPECT_EQ(u.label(6).trimmed(), "CALL2");
  EXPECT_EQ(u.second_text(6).trimmed(), "BLOCKLONG2");

  // Emptying the set after the record's set leaves only eight-character texts on the next load, so
  // that set is where the whole texts come from.
  RAMDAT_PUT(q, system_set(3) + 1, {}, 0, status);  // as a program that keeps only the record
  stale();
  ORKIN(q, "ABCD", status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(u.label(2).view(), "QUADF001        ");
  EXPECT_EQ(u.label(3).view(), "QUADF001        ");
  EXPECT_EQ(u.second_text(4).view(), "BLOCKLON        ");
  EXPECT_TRUE(u.ELEMENT_TEXT[2].xl.is_blank());
  EXPECT_FALSE(q.RUN_FLAGS.EXACT_DIPOLE) << "the model in force stays where the record does not tell";
}

TEST_F(StoredSystem, OneElementIsReadByNumberOrLabelFromTheSystemRead) {
  build();
  LibraryProgram b(a.t.dir.path.string());
  store_and_load(b);
  Program& q = b.p;
  // GETELE reads element 4 from the stored system even though the table in memory holds a single
  // element.
  q.ELEMENT_TABLE.count = 1;  // the system in memory does not limit the element number
  FixedText<16> label;
  std::array<double, 7> values{};
  // The system name is accepted in lower case.
  EXPECT_EQ(GETELE(q, "abcd", 4, label, values), 0);
  EXPECT_EQ(values[1], 21.0);
  EXPECT_EQ(values[2], 3.0);
  EXPECT_EQ(values[4], 1.25);
  label = "QUADRUPOLE-LONG1";
  // Element number 0 makes GETELE find the element by its label.
  EXPECT_EQ(GETELE(q, "ABCD", 0, label, values), 0);
  EXPECT_EQ(values[0], 11.0);
  EXPECT_EQ(values[3], 200.0);
  label = "QUADRUPO";  // the record's eight characters of a longer label name no element
  // Return codes as the checks show: 2 when no element has the label, 3 when the number is beyond
  // the six stored elements, 123 when no system has the name.
  EXPECT_EQ(GETELE(q, "ABCD", 0, label, values), 2);
  EXPECT_EQ(GETELE(q, "ABCD", 7, label, values), 3);
  label = "NOSUCH";
  EXPECT_EQ(GETELE(q, "ABCD", 0, label, values), 2);
  EXPECT_EQ(GETELE(q, "WXYZ", 1, label, values), 123);
}

TEST(StoredSystemWords, VersionAndDateWords) {
  testing::TestProgram t;
  EXPECT_EQ(record_version_word(t.p()), 10707);
  // The date word comes out negative as a signed value, which is why the selection tests cast it
  // to std::uint16_t before putting it in the header.
  EXPECT_EQ(record_date_word(10, 3, 2015), -26317);
  testing::TestProgram earlier({}, BuildVariant::Earlier);
  // The Earlier build variant writes a different version word from the current build.
  EXPECT_EQ(record_version_word(earlier.p()), 10501);
  EXPECT_EQ(version_text(10707), " 7.07.07");
  // A four-digit version has only two parts, while 10707 gives three.
  EXPECT_EQ(version_text(612), " 6.12");
}

}  // namespace
}  // namespace tarvo
