// The parts of the batch run that stand on their own: the case identifier with its counter file
// and its time-based fall-back, the TRANSPORT notation, and the half-ranges of the phase pages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/case_chain.h"
#include "batch/case_identifier.h"
#include "batch/phase_pages.h"
#include "batch/transport_notation.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "model/element_definition.h"
#include "model/preparation_pass.h"
#include "optics/beam_definition.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

constexpr int SLOT_CASE_NUMBERS = 13;

struct Identifier : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  FixedText<28> id{"                         JOR"};
  void use_counter_file(const std::string& name) {
    int unit = 0;
    INIT_SETNAME(p, SLOT_CASE_NUMBERS, name, unit);
  }
  void SetUp() override {
    select_language(p, 'D');
    use_counter_file(t.dir.file("simpl"));
  }
};

TEST_F(Identifier, CountedAcrossRunsThroughTheCounterFile) {
  BIGBOS(p, "ABCD", id);
  EXPECT_EQ(id.view(), "   1 - ABCD - 05.03.15 - JOR");
  BIGBOS(p, "-2D-", id);
  EXPECT_EQ(id.view(), "   2 - -2D- - 05.03.15 - JOR");
  // A blank key gives the stored identifier.
  FixedText<28> other{"x"};
  BIGBOS(p, "    ", other);
  EXPECT_EQ(other.view(), id.view());
  INIT_CLOSE(p, SLOT_CASE_NUMBERS);
  EXPECT_EQ(t.dir.read("simpl"), "   2 - -2D- - 05.03.15 - JOR\n");

  // The next run goes on from the stored number; past 9999 it starts again at 1.
  for (const auto& [stored, next] : {std::pair{"  41 - ABCD - 01.01.15 - JOR", "  42"},
                                     {"9999 - ABCD - 01.01.15 - JOR", "   1"},
                                     {"kein Zähler", "   1"}}) {
    TestProgram run;
    run.dir.write("simpl", std::string(stored) + "\n");
    int unit = 0;
    INIT_SETNAME(run.p(), SLOT_CASE_NUMBERS, run.dir.file("simpl"), unit);
    FixedText<28> next_id{"                         TRA"};
    BIGBOS(run.p(), "ABCD", next_id);
    EXPECT_EQ(next_id.view(), std::string(next) + " - ABCD - 05.03.15 - TRA") << stored;
  }
}

TEST_F(Identifier, TimeBasedWhenTheCounterFileIsUnavailable) {
  use_counter_file(t.dir.file("no/such/folder/simpl"));
  FixedText<28> blank{"unchanged"};
  BIGBOS(p, "    ", blank);
  EXPECT_EQ(blank.trimmed(), "unchanged");
  // 09:05:03 is 32703 s, 378 thousandths of a day.
  BIGBOS(p, "ABCD", id);
  EXPECT_EQ(id.view(), "378A - ABCD - 05.03.15 - JOR");
  EXPECT_NE(t.output().find("Keine automatische Ausdruck-Numerierung"), std::string::npos);
  for (int k = 2; k <= 26; ++k) BIGBOS(p, "ABCD", id);
  EXPECT_EQ(id.view(), "378Z - ABCD - 05.03.15 - JOR");
  BIGBOS(p, "ABCD", id);
  EXPECT_EQ(id.view(), "378A - ABCD - 05.03.15 - JOR");
}

Matrix6 beam(double s11, double s12, double s22) {
  Matrix6 m;
  m(1, 1) = s11;
  m(1, 2) = m(2, 1) = s12;
  m(2, 2) = s22;
  m(3, 3) = 9.0;
  m(4, 4) = 4e-6;
  return m;
}

TEST(TransportNotation, WidthsDivergencesAndCorrelations) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  std::vector<std::string> listing;
  p.UNIT_TABLE.entry[UNIT_PROTOCOL] = 73;
  p.units.connect_sink(73, [&](std::string_view r) { listing.emplace_back(r); });

  TRAUM(p, 74, beam(4.0, 0.001, 1e-6), beam(0.0, 0.0, 1e-6));
  const auto& v = p.BATCH_STATE.transport_values;
  EXPECT_FLOAT_EQ(v[0], 0.1f);   // S12
  EXPECT_FLOAT_EQ(v[1], 0.5f);   // R12
  EXPECT_FLOAT_EQ(v[2], 1.0f);   // x'
  EXPECT_FLOAT_EQ(v[3], 0.2f);   // x
  EXPECT_FLOAT_EQ(v[7], 0.3f);   // y
  EXPECT_FLOAT_EQ(v[6], 2.0f);   // y'
  EXPECT_EQ(v[9], 0.0f);         // a zero width gives no correlation, not a NaN
  EXPECT_TRUE(listing.empty());  // another unit than the listing unit: nothing written

  TRAUM(p, 73, beam(4.0, 0.001, 1e-6), beam(0.0, 0.0, 1e-6));
  std::string all;
  for (const auto& l : listing) all += l + "\n";
  EXPECT_NE(all.find("Umrechnung f\xFCr *TRANSPORT*"), std::string::npos) << all;
  EXPECT_NE(all.find("          R12    0.50000   0.00000"), std::string::npos) << all;
  EXPECT_NE(all.find("          x      0.20000   0.00000"), std::string::npos) << all;
  EXPECT_NE(all.find("Breite oder Divergenz 0"), std::string::npos) << all;
}

TEST(PhasePages, HalfRangesAreTheNextNiceValueAboveTheExtent) {
  struct Case {
    double extent, minimum, expected;
  };
  for (const Case& c : {Case{0.0, 4.0, 4.0}, Case{3.9, 4.0, 4.0}, Case{4.0, 4.0, 8.0}, Case{8.0, 4.0, 20.0},
                        Case{25.0, 4.0, 40.0}, Case{0.0009, 0.0008, 0.0016}, Case{0.002, 0.0008, 0.004},
                        Case{NAN, 0.8, 0.8}, Case{INFINITY, 0.0002, 0.0002}}) {
    EXPECT_DOUBLE_EQ(nice_half_range(c.extent, c.minimum), c.expected) << c.extent;
  }
}

// A case runs in the dimension it was recorded with, also when it has no ring evaluation.
TEST(CaseChain, ACaseKeepsTheDimensionItWasRecordedWith) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  KART(p, 12.0, 6.0);
  KBET(p, -40.0);
  p.ELEMENT_TABLE.count = 1;
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "QF", 0, 3, 1, 200, 0.0019f, 30, 30, 0);
  p.CALC_CONTROL.END_ELEMENT = p.ELEMENT_TABLE.count;
  VARUS(p);
  p.units.connect_sink(p.UNIT_TABLE[UNIT_PROTOCOL], [](std::string_view) {});
  p.CALC_CONTROL.CALC_DIMENSION = 4;
  BatchState& b = p.BATCH_STATE;
  b.evaluation_code = 0;
  b.plot_digit = 0;
  b.selector_digit = 0;
  evaluate_case(p);
  EXPECT_EQ(p.CALC_CONTROL.CALC_DIMENSION, 4);
}

}  // namespace
}  // namespace tarvo
