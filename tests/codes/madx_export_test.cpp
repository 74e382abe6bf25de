// The MAD-X exports: text helpers, the sequence file read back by an independent reader of the
// MAD-X subset that rebuilds the first-order optics (they must equal the engine's), its frame and
// sections, the name map, and the twiss table read back as a TFS table.
#include "codes/madx_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codes/madx_text.h"
#include "codes_fixture.h"
#include "madx_checker.h"
#include "tfs_table.h"
#include "optics/optics_line.h"
#include "platform/fio/unit_table.h"
#include "ring/ring_parameters.h"

namespace tarvo {
namespace {

using testing::MadxChecker;
using testing::lines_of;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MadxText, ReplaceUpperCaseMembershipAndParticle) {
  EXPECT_EQ(CHARREPLACE("A B  ", ' ', '_', 5), "A_B__");
  EXPECT_EQ(CHARREPLACE("A B  ", ' ', '_', 8), "A_B__   ");
  EXPECT_EQ(CHARREPLACE("", ' ', '_', 3), "   ");
  EXPECT_EQ(TOUPPERCASE("qd1-\xe4", 6), "QD1-\xe4 ");
  const int list[] = {4, 7, 9};
  EXPECT_TRUE(INARRAY(4, list, 0));
  EXPECT_FALSE(INARRAY(7, list, 0));
  EXPECT_TRUE(INARRAY(9, list, 2));
  EXPECT_FALSE(INARRAY(4, list, -1));
  struct Case {
    double mass, charge;
    const char* name;
  };
  for (const Case& c : {Case{238, 28, "238??28"}, Case{12, 6, "012??06"}, Case{1, -1, "001?\?-01"},
                        Case{15.5, 2.5, "016??03"}, Case{4, -0.3, "004?\?-00"}, Case{1000, 6, "***??06"},
                        Case{12, 100, "012??**"}}) {
    EXPECT_EQ(GETELEMENTNAME(c.mass, c.charge, 10), std::string(c.name) + std::string(10 - std::string(c.name).size(), ' '))
        << c.mass << " " << c.charge;
  }
}

TEST(MadxText, NumbersAlwaysCarryTheExponentLetter) {
  EXPECT_EQ(madx_number(0.0), "  0.00000000E+00");
  EXPECT_EQ(madx_number(1.5), "  0.15000000E+01");
  EXPECT_EQ(madx_number(-0.25), " -0.25000000E+00");
  EXPECT_EQ(madx_number(1.23456789e100), " 0.12345679E+101");
  EXPECT_EQ(madx_number(-1e-120), "-0.10000000E-119");
  EXPECT_EQ(twiss_number(2.5), "        2.50000000");
  EXPECT_EQ(twiss_number(-3.0e12).size(), 18u);
  EXPECT_TRUE(contains(twiss_number(-3.0e12), "E+13"));
}

struct MadxExport : testing::OpticsLine {
  static constexpr int UNIT = 24;

  explicit MadxExport(BuildVariant variant = BuildVariant::Later) : OpticsLine(variant) {
    c.CALC_DIMENSION = 6;
    b.horizontal_emittance = 10.0;
    b.vertical_emittance = 8.0;
    p.SYSTEM_TITLE.title = "A \"quoted\" test line";
  }

  template <class Write>
  std::string written(const std::string& name, Write write) {
    return testing::written_file(t, UNIT, name, write);
  }
  // The line is prepared first, as after every change in the program.
  std::string sequence(int variant) {
    VARUS(p);
    return written("line.seq", [&] { MADXPORT(p, UNIT, variant + 1); });
  }

  int labelled(int type, double p4, double p5, int subtype, std::string_view label) {
    const int i = add(type, p4, p5, subtype);
    table.label(i) = label;
    return i;
  }

  // Every kind that acts in first order, blocks, a tool box with a reference into it and nasty labels.
  void every_kind() {
    labelled(2, 500, 0, 0, "D1");
    labelled(3, 300, -0.002, 0, "QF");
    labelled(3, 250, 0.0015, 0, "qf");            // differs from QF only in case
    const int f1 = labelled(7, 10, 1000, 0, "");  // entrance face
    table.param(f1, 7) = 30.0;
    labelled(5, 22.5, 1000, 0, "B;1");
    const int f2 = labelled(7, -5, 1000, 0, "");
    table.param(f2, 7) = 25.0;
    labelled(2, 200, 0, 0, "Q;SYSTEM,\"x\"");
    const int v1 = labelled(8, 4, -1500, 0, "");
    table.param(v1, 7) = 20.0;
    labelled(6, -12, -1500, 0, "BV\"");
    labelled(4, 200, -0.001, 0, "SQ");
    labelled(3, 0, 0.0004, 0, "QTHIN");
    labelled(17, 100, 0, 0, "S1");
    table.param(table.count, 6) = -3.0;
    labelled(29, 0, 0, 0, "MON");
    labelled(21, 0, 0.0007, 2, "M2");
    labelled(22, 0, 0.0005, 2, "MS2");
    labelled(21, 0, 0.01, 3, "SX");
    labelled(23, 400, 0.0008, 0, "SOL");
    labelled(1, 0, 0.0003, 0, "TL");
    const int m = labelled(9, 1.0, 0.0001, 0, "MX");
    table.param(m, 6) = 50.0;
    table.param(m, 7) = 1.0;
    labelled(11, 0, 30, 0, "ROT");
    labelled(2, 100, 0, 0, "Q\xe4");            // Latin-1 umlaut
    labelled(13, 0, 0, 2, "BLK");
    labelled(3, 150, 0.001, 0, "QB");
    labelled(2, 120, 0, 0, "");
    labelled(13, 0, 0, 0, "");
    labelled(31, 0, 0, 1, "");
    labelled(13, 0, 0, 1, "TBL");
    labelled(3, 100, -0.0012, 0, "QT1");
    labelled(2, 80, 0, 0, "DT1");
    labelled(13, 0, 0, 0, "");
    labelled(31, 0, 0, 0, "");
    const int ref = labelled(14, 0, 0, 0, "R1");
    table.second_text(ref) = "TBL";
    labelled(2, 300, 0, 0, "DEND");
  }

  // The FODO ring of the tests of the ring optics: thin quadrupoles of focal length RING_F at RING_L
  // (mm), 8 cells with sector dipoles of 22.5°, started in the middle of QF.
  static constexpr double RING_L = 1000.0, RING_F = 1000.0;
  void fodo_ring() {
    const double theta = 22.5 * M_PI / 180.0;
    for (int n = 0; n < 8; ++n) {
      add(3, 0.0, -1.0 / (2.0 * RING_F));
      add(5, 22.5, RING_L / theta);
      add(3, 0.0, 1.0 / RING_F);
      add(5, 22.5, RING_L / theta);
      add(3, 0.0, -1.0 / (2.0 * RING_F));
    }
  }

  // The engine's matrix in MAD-X's coordinates. The engine's act on x, x', y, y' in mm and rad, the
  // path difference l in mm and δ = dp/p. Its l is positive ahead of the reference: a drift gives
  // l = L/γ²·δ, a faster particle running ahead (checked by hand below). MAD-X's t = −c·Δt is
  // positive ahead too, and a particle ahead by the time τ is ahead by β·c·τ: t = l/β. Its
  // pt = ΔE/(p0·c) = β·δ to first order. So coordinate i is d(i) times the engine's, d = (1e-3, 1,
  // 1e-3, 1, 1e-3/β, β), and M(i,j) = d(i)·R(i,j)/d(j).
  Matrix6 engine_matrix() {
    EXPECT_EQ(run(), 0);
    Matrix6 M = R();
    const double beta = b.velocity / 100.0;
    const double d[] = {0, 1e-3, 1, 1e-3, 1, 1e-3 / beta, beta};
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) M(i, j) *= d[i] / d[j];
    return M;
  }

  // All 36 entries of the engine's matrix and of MAD-X's map of the file.
  void expect_same_optics(const std::string& file) {
    const Matrix6 engine = engine_matrix();
    try {
      const MadxChecker madx(file);
      const Matrix6 rebuilt = madx.matrix();
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j)
          EXPECT_NEAR(rebuilt(i, j), engine(i, j), 1e-6 * std::max(1.0, std::fabs(engine(i, j)))) << i << j;
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << file;
    }
  }
};

TEST_F(MadxExport, EveryKindReadsBackWithTheEngineOpticsInBothVariants) {
  every_kind();
  for (int variant : {1, 2}) {
    SCOPED_TRACE(variant);
    const std::string file = sequence(variant);
    expect_same_optics(file);
    const MadxChecker madx(file);
    EXPECT_EQ(madx.title, "A 'quoted' test line");
    EXPECT_NEAR(madx.mass, 12 * 0.931494043, 1e-6);
    EXPECT_EQ(madx.charge, 6.0);
    EXPECT_NEAR(madx.gamma, 1.0 / std::sqrt(1.0 - 0.09), 1e-7);
  }
}

TEST_F(MadxExport, TheExampleSystemsReadBackWithTheEngineOptics) {
  // The two example lines of a new library, rebuilt here: doublets and bends with pole faces.
  for (int k = 0; k < 2; ++k) {
    table.count = 1;
    for (int cell = 0; cell < 2; ++cell) {
      add(2, 1000);
      add(3, 200, -0.003);
      add(2, 150);
      add(3, 200, 0.0028);
      if (k == 1) {
        add(2, 500);
        table.param(add(7, 15, 2500), 7) = 35;
        add(5, 30, 2500);
        table.param(add(7, 15, 2500), 7) = 35;
      }
    }
    add(2, 2000);
    expect_same_optics(sequence(1));
    expect_same_optics(sequence(2));
  }
}

TEST_F(MadxExport, FrameSectionsAndTheSectionsOfADipole) {
  labelled(2, 500, 0, 0, "D1");
  labelled(7, 11.25, 1000, 0, "");
  labelled(5, 22.5, 1000, 0, "B1");
  labelled(21, 0, 0.001, 3, "M3");
  labelled(-3, 200, 0.001, 0, "OFF");
  const std::vector<std::string> ptc = lines_of(sequence(1));
  ASSERT_GE(ptc.size(), 20u);
  EXPECT_EQ(ptc[0], "! Mad-Input-File, exported with: TARVO  - Version  7.07.07-W  vom  03.03.2015    ");
  EXPECT_EQ(ptc[4], "TITLE,\"A 'quoted' test line\";");
  EXPECT_EQ(ptc.back(), "BEAMLINE: LINE=(D1,B1,M3);");
  const std::string text = sequence(1);
  EXPECT_TRUE(contains(text, "k2nl_M3 :=  -0.20000000E+04;"));
  EXPECT_TRUE(contains(text, "M3: MULTIPOLE, KNL:={0,0,k2nl_M3};"));
  EXPECT_TRUE(contains(text, "B1_BASE: SBEND, L=  0.39269908E+00, ANGLE=  0.39269908E+00;"));
  EXPECT_TRUE(contains(text, "B1: B1_BASE, E1=  0.19634954E+00, E2=  0.00000000E+00, HGAP="));
  EXPECT_FALSE(contains(text, "OFF"));
  const std::string thin = sequence(2);
  EXPECT_TRUE(contains(thin, "B1_EDGE1: DIPEDGE,E1=  0.19634954E+00, H=  0.10000000E+01, HGAP="));
  EXPECT_TRUE(contains(thin, "B1_EDGE2: DIPEDGE,E1=  0.00000000E+00, H="));
  EXPECT_TRUE(contains(thin, "B1: LINE=(B1_EDGE1,B1_BASE,B1_EDGE2);"));
}

TEST_F(MadxExport, NamesAreValidUniqueAndListed) {
  every_kind();
  const std::string text = sequence(1);
  const MadxChecker madx(text);  // throws on an invalid or undefined name
  EXPECT_TRUE(contains(text, "! renamed: qf -> qf_3"));
  EXPECT_TRUE(contains(text, "! renamed: B;1 -> B_1"));
  EXPECT_TRUE(contains(text, "! renamed: Q;SYSTEM,\"x\" -> Q_SYSTEM__x_"));
  EXPECT_TRUE(contains(text, "! renamed: Q\xe4 -> Q_"));
  EXPECT_FALSE(contains(text, "\nQ;SYSTEM"));
  EXPECT_TRUE(contains(output(), "qf -> qf_3"));
  // The tool-box block has its own line, the reference one that calls it; the main-line block
  // is written out twice in place.
  EXPECT_TRUE(contains(text, "TBL: LINE=(QT1,DT1);"));
  EXPECT_TRUE(contains(text, "R1: LINE=(TBL);"));
  EXPECT_TRUE(contains(text, "QB,DRIFT0024,QB,DRIFT0024"));
}

// MAD-X takes a line member whose name begins with LINE (any case) for a line of its own and
// refuses the line; the checker refuses it as MAD-X does. Such labels, and the label LINE itself
// (a MAD-X word), get an "E" in front.
void labels_beginning_with_line(MadxExport& line) {
  line.labelled(2, 100, 0, 0, "LINEAR_B");
  line.labelled(3, 200, 0.001, 0, "LINE");
  line.labelled(5, 10, 1000, 0, "Line_30");
  line.labelled(2, 100, 0, 0, "D_LINE");
}

// The dipole is one device in variant 1, three (edge, body, edge) in variant 2.
void expect_names_madx_takes(const std::string& text, int variant) {
  try {
    EXPECT_EQ(MadxChecker(text).expanded_length(), variant == 1 ? 4u : 6u);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << text;
  }
  EXPECT_TRUE(contains(text, "BEAMLINE: LINE=(ELINEAR_B,ELINE,ELine_30,D_LINE);")) << text;
}

TEST_F(MadxExport, LabelsBeginningWithLineGetNamesMadxTakes) {
  labels_beginning_with_line(*this);
  for (int variant : {1, 2}) {
    const std::string text = sequence(variant);
    expect_names_madx_takes(text, variant);
    EXPECT_TRUE(contains(text, "! renamed: LINEAR_B -> ELINEAR_B"));
  }
}

TEST_F(MadxExport, KindsWithoutCounterpartBecomeDriftsWithAWarning) {
  labelled(2, 100, 0, 0, "D1");
  labelled(24, 300, 0.001, 0, "WIEN");
  labelled(15, 0, 0.002, 0, "BUN");
  const std::string text = sequence(1);
  EXPECT_TRUE(contains(text, "! WARNING: WIEN (type 24, #24) has no MAD-X counterpart; written as a drift"));
  EXPECT_TRUE(contains(text, "WIEN: DRIFT, L=  0.30000000E+00;"));
  EXPECT_TRUE(contains(text, "! WARNING: BUN (type 15, RFCAVITY) has no MAD-X counterpart; left out"));
  EXPECT_TRUE(contains(text, "BEAMLINE: LINE=(D1,WIEN);"));
  EXPECT_TRUE(contains(output(), "Element     2 (Typ 24)"));
}

TEST_F(MadxExport, ReferencesInsideBlocksAreDefinedAndAnOpenBlockWarnsAndTheLineGoesOn) {
  labelled(13, 0, 0, 1, "INNER");
  labelled(2, 100, 0, 0, "DI");
  labelled(13, 0, 0, 0, "");
  labelled(13, 0, 0, 3, "OUTER");
  const int ref = labelled(14, 0, 0, 0, "RI");
  table.second_text(ref) = "INNER";
  labelled(2, 50, 0, 0, "DO");
  labelled(13, 0, 0, 0, "");
  labelled(13, 0, 0, 2, "OPEN");  // a start without its end
  labelled(2, 70, 0, 0, "DX");
  const std::string text = sequence(1);
  const MadxChecker madx(text);
  EXPECT_TRUE(contains(text, "INNER: LINE=(DI);"));
  // DI, three times DI and DO, and DX behind the block start that has no end.
  EXPECT_EQ(madx.expanded_length(), 1u + 3u * 2u + 1u);
  EXPECT_TRUE(contains(text, "BEAMLINE: LINE=(DI,INNER,DO,INNER,DO,INNER,DO,DX);")) << text;
  EXPECT_TRUE(contains(output(), "Blockmarke bei Element     8"));
}

// A mirrored block (pass count −1) runs forward and then backward; MAD-X must compute the
// engine's matrix from the file. Inside it: a dipole whose pole faces differ (they change places
// backward), a block repeated twice and references to a tool-box block and to a single element.
TEST_F(MadxExport, AMirroredBlockIsWrittenForwardThenBackward) {
  labelled(2, 300, 0, 0, "D0");
  labelled(13, 0, 0, -1, "MIR");
  labelled(2, 200, 0, 0, "DA");
  labelled(3, 250, -0.002, 0, "QA");
  table.param(labelled(7, 15, 1500, 0, ""), 7) = 30.0;
  labelled(5, 20, 1500, 0, "BM");
  table.param(labelled(7, -5, 1500, 0, ""), 7) = 20.0;
  labelled(13, 0, 0, 2, "NB");
  labelled(2, 50, 0, 0, "DN");
  labelled(3, 150, 0.001, 0, "QN");
  labelled(13, 0, 0, 0, "");
  const int r1 = labelled(14, 0, 0, 0, "R1");
  table.second_text(r1) = "TBL";
  const int r2 = labelled(14, 0, 0, 0, "R2");
  table.second_text(r2) = "QS";
  labelled(2, 100, 0, 0, "DB");
  labelled(13, 0, 0, 0, "");
  labelled(2, 400, 0, 0, "DE");
  labelled(31, 0, 0, 1, "");
  labelled(13, 0, 0, 1, "TBL");
  labelled(3, 100, -0.0012, 0, "QT1");
  labelled(2, 80, 0, 0, "DT1");
  labelled(13, 0, 0, 0, "");
  labelled(3, 120, 0.0009, 0, "QS");
  labelled(31, 0, 0, 0, "");
  for (int variant : {1, 2}) {
    SCOPED_TRACE(variant);
    const std::string file = sequence(variant);
    expect_same_optics(file);
    const MadxChecker madx(file);
    // D0, the block forward and backward (DA QA BM, NB twice of two, QT1 DT1, QS, DB), DE; a
    // dipole of variant 2 is three devices.
    const std::size_t dipole = variant == 1 ? 1 : 3;
    EXPECT_EQ(madx.expanded_length(), 2u + 2u * (3u + dipole - 1u + 4u + 2u + 1u + 1u)) << file;
  }
  EXPECT_TRUE(contains(sequence(1), "BM_REV: BM_BASE, E1= -0.87266463E-01, E2=  0.26179939E+00"));
  EXPECT_EQ(output().find("Blockmarke"), std::string::npos) << output();
}

// Hand products of the line's elements in the engine's units (mm, rad): a quadrupole of strength
// p5 (1/mm) and length L focuses x with K = −p5·|p5| (1/mm²) and y with K = +p5·|p5|; a thin one
// (length 0, or a quadrupole multipole) kicks x' by p5·x and y' by −p5·y.
struct HandProduct {
  Matrix6 M = Matrix6::identity();
  HandProduct& drift(double L) {
    Matrix6 R = Matrix6::identity();
    R(1, 2) = R(3, 4) = L;
    M = testing::product(R, M);
    return *this;
  }
  HandProduct& quad(double p5, double L) {
    Matrix6 R = Matrix6::identity();
    if (L == 0.0) {
      R(2, 1) = p5;
      R(4, 3) = -p5;
    } else {
      testing::textbook_block(R, 1, -p5 * std::fabs(p5), L);
      testing::textbook_block(R, 3, p5 * std::fabs(p5), L);
    }
    M = testing::product(R, M);
    return *this;
  }
};

// The transverse block of MAD-X's map of the file (m, rad) against a hand product (mm, rad).
void expect_transverse(const std::string& file, const Matrix6& hand) {
  try {
    const Matrix6 madx = MadxChecker(file).matrix();
    const double d[] = {0, 1e-3, 1, 1e-3, 1};
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        const double expected = hand(i, j) * d[i] / d[j];
        EXPECT_NEAR(madx(i, j), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << i << j << "\n" << file;
      }
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << file;
  }
}

// A reference with coupling code −1 calls its block reversed: every quadrupole's and multipole's
// parameter 5 changes sign there (thick, thin and multipole quadrupoles), and only there.
TEST_F(MadxExport, AReversedCallIsWrittenWithItsStrengthsNegated) {
  // X 100, block BL (Q 100 mm, p5 +0.002; DR 200), Y 300, R2 = BL reversed: R11 1.219,
  // R12 973.2 mm, R21 −9.07e-5 /mm.
  labelled(2, 100, 0, 0, "X");
  labelled(13, 0, 0, 1, "BL");
  labelled(3, 100, 0.002, 0, "Q");
  labelled(2, 200, 0, 0, "DR");
  labelled(13, 0, 0, 0, "");
  labelled(2, 300, 0, 0, "Y");
  table.coupling(labelled(14, 0, 0, 0, "R2")) = -1;
  table.second_text(table.count) = "BL";
  HandProduct hand;
  hand.drift(100).quad(0.002, 100).drift(200).drift(300).quad(-0.002, 100).drift(200);
  EXPECT_NEAR(hand.M(1, 1), 1.219, 5e-4);
  EXPECT_NEAR(hand.M(1, 2), 973.2, 0.05);
  EXPECT_NEAR(hand.M(2, 1), -9.07e-5, 5e-8);
  for (int variant : {1, 2}) {
    SCOPED_TRACE(variant);
    const std::string file = sequence(variant);
    EXPECT_TRUE(contains(file, "Q_NEG: Q, K1:=-k1_Q;")) << file;
    EXPECT_TRUE(contains(file, "R2: LINE=(Q_NEG,DR);")) << file;
    expect_transverse(file, hand.M);
    expect_same_optics(file);
  }

  // A thin quadrupole and a quadrupole multipole in the reversed block; the reversed call from
  // inside a block of count 2, and one by number of a quadrupole kept in a tool box.
  table.count = 1;
  labelled(13, 0, 0, 1, "BL");
  labelled(3, 0, 0.0004, 0, "QT");
  labelled(21, 0, 0.0007, 2, "M");
  labelled(2, 100, 0, 0, "DR");
  labelled(13, 0, 0, 0, "");
  labelled(13, 0, 0, 2, "OUT");
  table.coupling(labelled(14, 0, 0, 0, "R3")) = -1;
  table.second_text(table.count) = "BL";
  labelled(2, 150, 0, 0, "D4");
  labelled(13, 0, 0, 0, "");
  const int rn = labelled(14, 0, 0, 0, "RN");
  table.coupling(rn) = -1;
  labelled(2, 50, 0, 0, "D5");  // behind the reversed calls: as typed
  labelled(3, 80, 0.001, 0, "QE");
  labelled(31, 0, 0, 1, "");
  const int qs = labelled(3, 200, -0.0015, 0, "QS");
  labelled(31, 0, 0, 0, "");
  table.subtype(rn) = qs - 1;  // QS by the number the element listing shows
  HandProduct line;
  line.quad(0.0004, 0).quad(0.0007, 0).drift(100);
  for (int pass = 0; pass < 2; ++pass) line.quad(-0.0004, 0).quad(-0.0007, 0).drift(100).drift(150);
  line.quad(0.0015, 200).drift(50).quad(0.001, 80);
  for (int variant : {1, 2}) {
    SCOPED_TRACE(variant);
    const std::string file = sequence(variant);
    EXPECT_TRUE(contains(file, "QT_NEG: QT, KNL:={0,-k1l_QT};")) << file;
    EXPECT_TRUE(contains(file, "M_NEG: M, KNL:={0,-k1nl_M};")) << file;
    EXPECT_TRUE(contains(file, "RN: LINE=(QS_NEG);")) << file;
    expect_transverse(file, line.M);
  }
}

// A reference by number (subtype n: element n as the listing numbers it) calls that element, in
// the main line and inside a block, as the engine repeats it.
TEST_F(MadxExport, AReferenceByNumberCallsTheElementOfThatNumber) {
  labelled(2, 500, 0, 0, "D1");
  const int qa = labelled(3, 200, 0.003, 0, "QA");
  labelled(2, 300, 0, 0, "D2");
  labelled(14, 0, 0, qa - 1, "R");
  labelled(2, 200, 0, 0, "D3");
  labelled(13, 0, 0, 2, "BK");
  labelled(14, 0, 0, qa - 1, "RB");
  labelled(2, 100, 0, 0, "D4");
  labelled(13, 0, 0, 0, "");
  HandProduct hand;
  hand.drift(500).quad(0.003, 200).drift(300).quad(0.003, 200).drift(200);
  for (int pass = 0; pass < 2; ++pass) hand.quad(0.003, 200).drift(100);
  for (int variant : {1, 2}) {
    SCOPED_TRACE(variant);
    const std::string file = sequence(variant);
    EXPECT_TRUE(contains(file, "R: LINE=(QA);")) << file;
    EXPECT_TRUE(contains(file, "BEAMLINE: LINE=(D1,QA,D2,R,D3,QA,D4,QA,D4);")) << file;
    expect_transverse(file, hand.M);
    expect_same_optics(file);
  }
  EXPECT_EQ(output().find("Referenz"), std::string::npos) << output();
}

// A bend to the left (negative angle) and a downward one, with pole faces typed as for the bend to
// the right (positive radius): the engine focuses them as the mirror image of the bend to the
// right. MAD-X gives an edge h·tan E with h = ANGLE/L negative, so E must be negated to match;
// the thin-dipole variant's DIPEDGE the same. Drift 500, face +10° (gap 30), dipole −20° radius
// 2000, face +5° (gap 25), drift 500, then a vertical dipole of −12° with faces of +4° and −3°.
void bends_to_the_other_side(testing::OpticsLine& line) {
  line.drift(500);
  line.table.param(line.add(7, 10, 2000), 7) = 30.0;
  line.table.label(line.add(5, -20, 2000)) = "B1";
  line.table.param(line.add(7, 5, 0), 7) = 25.0;
  line.drift(500);
  line.table.param(line.add(8, 4, 1500), 7) = 20.0;
  line.table.label(line.add(6, -12, 1500)) = "BV";
  line.table.param(line.add(8, -3, 0), 7) = 20.0;
  line.drift(300);
}

TEST_F(MadxExport, BendsToTheOtherSideGetEdgeAnglesOfTheBendsSign) {
  bends_to_the_other_side(*this);
  const std::string ptc = sequence(1);
  EXPECT_TRUE(contains(ptc, "B1: B1_BASE, E1= -0.17453293E+00, E2= -0.87266463E-01, HGAP=")) << ptc;
  EXPECT_TRUE(contains(ptc, "BV: BV_BASE, E1= -0.69813170E-01, E2=  0.52359878E-01, HGAP=")) << ptc;
  expect_same_optics(ptc);
  const std::string thin = sequence(2);
  EXPECT_TRUE(contains(thin, "B1_EDGE1: DIPEDGE,E1= -0.17453293E+00, H= -0.50000000E+00")) << thin;
  expect_same_optics(thin);
}

// Protons of 200 MeV kinetic energy: γ = 1 + 200/938.272.
void protons_200_mev(BeamState& b) {
  b.mass_number = 1.007276;
  b.charge_state = 1.0;
  const double gamma = 1.0 + 200.0 / (1.007276 * 931.494043);
  b.velocity = 100.0 * std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

// A pole face between two dipoles: B1 of 20° on 1000 mm, a face of 15° on 2000 mm, B2 of 10° on
// 2000 mm, a drift of 100 mm. The face is B2's entrance face and acts once.
void face_between_two_dipoles(testing::OpticsLine& line) {
  protons_200_mev(line.b);
  line.table.label(line.add(5, 20, 1000)) = "B1";
  line.add(7, 15, 2000);
  line.table.label(line.add(5, 10, 2000)) = "B2";
  line.drift(100);
}

// The hand product of the line with the face once, per m: B1 and B2 sector blocks, the face
// x' += x·tan ψ/ρ and y' −= y·tan ψ/ρ on B2's radius; the vertical plane is drifts and the face.
// Written as B1's exit face as well (on B1's radius), MAD-X gave R21 −0.0465 and R43 −0.4019.
void expect_face_once(const MadxChecker& madx) {
  const double deg = M_PI / 180.0, t1 = 20 * deg, t2 = 10 * deg, r1 = 1.0, r2 = 2.0;
  const double k = std::tan(15 * deg) / r2;
  const double b1_11 = std::cos(t1), b1_21 = -std::sin(t1) / r1;
  // (B2·F·B1)21 with F·B1 = (B1_11, k·B1_11 + B1_21) in its first column.
  const double R21 = -std::sin(t2) / r2 * b1_11 + std::cos(t2) * (k * b1_11 + b1_21);
  ASSERT_NEAR(R21, -0.2944, 1e-4);
  const Matrix6 M = madx.matrix();
  EXPECT_NEAR(M(2, 1), R21, 1e-7);
  EXPECT_NEAR(M(4, 3), -k, 1e-7);
}

TEST_F(MadxExport, AFaceBetweenTwoDipolesIsWrittenOnceAsTheEntranceFaceOfTheOneBehind) {
  face_between_two_dipoles(*this);
  const std::string ptc = sequence(1);
  EXPECT_TRUE(contains(ptc, "B1: B1_BASE, E1=  0.00000000E+00, E2=  0.00000000E+00, HGAP=")) << ptc;
  EXPECT_TRUE(contains(ptc, "B2: B2_BASE, E1=  0.26179939E+00, E2=  0.00000000E+00, HGAP=")) << ptc;
  const std::string thin = sequence(2);
  EXPECT_TRUE(contains(thin, "B1_EDGE2: DIPEDGE,E1=  0.00000000E+00, H=")) << thin;
  for (const std::string& file : {ptc, thin}) {
    expect_same_optics(file);
    expect_face_once(MadxChecker(file));
  }
}

// A dipole whose field differs from its geometry (the entrance face's radius of 1900 mm against
// the dipole's 2000 mm, as a field set through the face or a fit leaves it): drift 500, face 7.5°,
// dipole 15°, face 7.5°, drift 500, protons of 200 MeV. The file writes the field as K0 = 1/1.9 m
// beside the geometric ANGLE. MAD-X's body then bends the axis ray by −(K0 − h) per length and its
// edges focus with K0·tan E: R43 is the engine's −tan ψ/ρ_face per face (hand value), and the ray
// is the one the engine follows on exact circles (about −13.9 mrad; the engine's first-order ray,
// the geometric matrix with δ = ρ_face/ρ − 1, is 5 % short of it, −13.2 mrad). Without K0 MAD-X
// kept the ray on the axis and gave R43 on the geometric radius.
void field_off_the_geometry(testing::OpticsLine& line) {
  protons_200_mev(line.b);
  line.drift(500);
  line.add(7, 7.5, 1900);
  line.table.label(line.add(5, 15, 2000)) = "B";
  line.add(7, 7.5, 1900);
  line.drift(500);
}

void expect_the_engines_ray(MadxExport& line, const std::string& file) {
  const MadxChecker madx(file);
  const double deg = M_PI / 180.0, k = std::tan(7.5 * deg) / 1.9, L = 15 * deg * 2.0;
  EXPECT_NEAR(madx.matrix()(4, 3), -2.0 * k + k * k * L, 1e-7) << file;
  line.expect_same_optics(file);
  line.p.RUN_FLAGS.EXACT_DIPOLE = true;
  line.run();
  line.p.RUN_FLAGS.EXACT_DIPOLE = false;
  const auto& X = line.b.running_trajectory;
  ASSERT_LT(X[1], -0.0135);
  EXPECT_NEAR(madx.ray()[1], X[1], 1e-3 * std::fabs(X[1])) << file;
  EXPECT_NEAR(madx.ray()[0], X[0] / 1000.0, 1e-3 * std::fabs(X[0] / 1000.0));
}

TEST_F(MadxExport, AFieldOffTheGeometryIsWrittenAsK0SoThatMadxFollowsTheSameRay) {
  field_off_the_geometry(*this);
  const std::string ptc = sequence(1);
  EXPECT_TRUE(contains(ptc, "B_BASE: SBEND, L=  0.52359878E+00, ANGLE=  0.26179939E+00, K0=  0.52631579E+00;")) << ptc;
  expect_the_engines_ray(*this, ptc);
  const std::string thin = sequence(2);
  EXPECT_TRUE(contains(thin, "B_EDGE1: DIPEDGE,E1=  0.13089969E+00, H=  0.52631579E+00")) << thin;
  expect_the_engines_ray(*this, thin);
}

// A stored matrix (type 12) acts on the engine's coordinates; MAD-X's RM entries act on (t, pt).
// The dispersion and path terms written out by hand: RM16 = R16/1000/β, RM26 = R26/β, RM51 =
// R51/β, RM52 = R52/1000/β, RM56 = R56/1000/β², RM65 = 1000·β²·R65 (R in mm and rad); the
// transverse ones take only the mm → m scale.
TEST_F(MadxExport, MatrixElementsActOnMadxsCanonicalCoordinates) {
  ExternalMatrices& m = p.EXTERNAL_MATRICES;
  const double R[7][7] = {{0},
                          {0, 0.9, 1500.0, 0, 0, 0, 300.0},
                          {0, -1.0e-4, 1.0, 0, 0, 0, 0.25},
                          {0, 0, 0, 1.1, 800.0, 0, 0},
                          {0, 0, 0, 2.0e-4, 1.05, 0, 0},
                          {0, 0.2, 250.0, 0, 0, 1.0, 900.0},
                          {0, 0, 0, 0, 0, 3.0e-6, 1.0}};
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) m.at(3, i, j) = R[i][j];
  drift(400);
  table.label(add(12, 0.0, 0.0, 3)) = "EXT";
  drift(600);
  VARUS(p);
  for (int variant : {1, 2}) {
    const std::string text = sequence(variant);
    const double beta = 0.3;
    const auto rm = [&](int i, int j) {
      const std::string key = ", RM" + std::to_string(i) + std::to_string(j) + "=";
      const std::size_t at = text.find(key);
      return at == std::string::npos ? NO_VALUE : std::stod(text.substr(at + key.size(), 16));
    };
    EXPECT_NEAR(rm(1, 6), 300.0 / 1000.0 / beta, 1e-8) << text;
    EXPECT_NEAR(rm(2, 6), 0.25 / beta, 1e-8);
    EXPECT_NEAR(rm(5, 1), 0.2 / beta, 1e-8);
    EXPECT_NEAR(rm(5, 2), 250.0 / 1000.0 / beta, 1e-8);
    EXPECT_NEAR(rm(5, 6), 900.0 / 1000.0 / (beta * beta), 1e-7);
    EXPECT_NEAR(rm(6, 5), 1000.0 * beta * beta * 3.0e-6, 1e-12);
    EXPECT_NEAR(rm(1, 2), 1.5, 1e-8);
    EXPECT_NEAR(rm(2, 1), -0.1, 1e-8);
    expect_same_optics(text);
  }
  // The hand case of the path convention: the engine's drift of 400 mm gives l = 400/γ²·δ, ahead
  // for δ > 0; MAD-X's drift gives t = L/(β²γ²)·pt, ahead for pt > 0 (β from the file's GAMMA of
  // nine digits).
  table.count = 1;
  drift(400);
  run();
  const double gamma2 = 1.0 / (1.0 - 0.09);
  EXPECT_NEAR(this->R()(5, 6), 400.0 / gamma2, 1e-9);
  const MadxChecker madx(sequence(1));
  EXPECT_NEAR(madx.matrix()(5, 6), 0.4 / (0.09 * gamma2), 1e-5);
}

// Unlabelled elements are named by the numbers the element listing shows, and the start of the
// table (element 1, which the listing never shows) is not written.
TEST_F(MadxExport, NamesFollowTheListingNumbersAndTheStartIsNotWritten) {
  table.type(1) = 1;  // the program's start element: a thin lens of strength 0
  drift(1200);
  labelled(3, 200, 0.0036, 0, "QF1");
  drift(100);
  add(3, 200, -0.0036);
  const std::string text = sequence(1);
  EXPECT_FALSE(contains(text, "THIN_LENS")) << text;
  EXPECT_TRUE(contains(text, "DRIFT0001: DRIFT, L=  0.12000000E+01;"));
  EXPECT_TRUE(contains(text, "DRIFT0003: DRIFT, L=  0.10000000E+00;"));
  EXPECT_TRUE(contains(text, "BEAMLINE: LINE=(DRIFT0001,QF1,DRIFT0003,QUADRUPOLE0004);")) << text;
  expect_same_optics(text);
}

// A block that calls itself cannot be expanded by MAD-X: nothing is written, and the export is
// told so.
TEST_F(MadxExport, ABlockThatCallsItselfIsRefused) {
  labelled(2, 100, 0, 0, "D1");
  labelled(13, 0, 0, 1, "BLK");
  labelled(3, 200, 0.001, 0, "QD2");
  const int r = labelled(14, 0, 0, 0, "");
  table.second_text(r) = "BLK";
  labelled(13, 0, 0, 0, "");
  for (int variant : {1, 2}) {
    p.EXPORT_STATE.writer_refused = false;
    EXPECT_EQ(sequence(variant), "");
    EXPECT_TRUE(p.EXPORT_STATE.writer_refused);
  }
  EXPECT_TRUE(contains(output(), "tiefer als 16 Ebenen bei Element     2")) << output();
}

TEST_F(MadxExport, LongBeamLinesWrapAfterACommaBelowTheReadLimit) {
  for (int k = 0; k < 1500; ++k) labelled(2, 10, 0, 0, "DRIFT_WITH_A_LONG_NAME" + std::to_string(k));
  const std::string text = sequence(1);
  const MadxChecker madx(text);
  EXPECT_EQ(madx.expanded_length(), 1500u);
  for (const std::string& line : lines_of(text)) EXPECT_LE(line.size(), 20000u);
}

TEST_F(MadxExport, UnsupportedModeWritesNothing) {
  EXPECT_EQ(written("x.seq", [&] { MADXPORT(p, UNIT, 4); }), "");
  EXPECT_TRUE(contains(output(), "MADXPORT: unsupported mode=   4"));
}

using testing::Tfs;

TEST_F(MadxExport, TwissTableReadsBackAsATfsTable) {
  start_beam(10.0, 8.0, 2.0, 1.5);
  labelled(2, 1000, 0, 0, "D1");
  labelled(3, 200, -0.002, 0, "QF");
  labelled(-2, 700, 0, 0, "OFF");
  labelled(21, 0, 0.001, 1, "HK");
  labelled(5, 20, 2000, 0, "");
  labelled(2, 500, 0, 0, "D2");
  c.REQUEST_MODE = 0;
  c.RUN_LIMIT = 1000000000;
  run();
  const Matrix6 before = R();
  const std::string text = written("line.twiss", [&] { MADXPORT(p, UNIT, 1); });
  const Tfs tfs(text);
  // A transfer line (its bend does not close it) has no ring values: the header leaves out tunes,
  // chromaticities, momentum compaction and transition gamma, and says nothing of stability.
  EXPECT_EQ(lines_of(text).size(), 25u - 6u + 2u + 6u) << text;
  for (const char* name : {"Q1", "Q2", "DQ1", "DQ2", "ALFA", "GAMMATR", "STABILITY"})
    EXPECT_EQ(tfs.parameter.count(name), 0u) << name;
  EXPECT_EQ(tfs.parameter.at("TYPE"), "\"TWISS\"");
  // MAD-X's particle name, and the mass in GeV: 12 u of 0.931494043 GeV.
  EXPECT_EQ(tfs.parameter.at("PARTICLE"), "\"ION\"");
  EXPECT_NEAR(std::stod(tfs.parameter.at("MASS")), 12.0 * 0.931494043, 1e-8);
  EXPECT_EQ(std::stod(tfs.parameter.at("CHARGE")), 6.0);
  EXPECT_EQ(tfs.parameter.at("TITLE").size(), 82u);
  EXPECT_EQ(tfs.columns.size(), 27u);
  // Element 1 (the line's start), then the switched-on elements.
  ASSERT_EQ(tfs.rows.size(), 6u);
  EXPECT_EQ(tfs.rows[1].at("KEYWORD"), "\"DRIFT\"");
  EXPECT_EQ(tfs.rows[3].at("KEYWORD"), "\"HKICKER\"");
  EXPECT_EQ(tfs.rows[4].at("NAME"), "\"\"");
  EXPECT_EQ(tfs.rows[4].at("PARENT"), "\"ANGLE\"");
  EXPECT_EQ(tfs.rows[2].at("PARENT"), "\"K1L\"");
  const double length = 1.0 + 0.2 + 20.0 * M_PI / 180.0 * 2.0 + 0.5;
  EXPECT_NEAR(tfs.number(5, "S"), length, 1e-8);
  EXPECT_NEAR(std::stod(tfs.parameter.at("LENGTH")), length, 1e-8);
  EXPECT_NEAR(tfs.number(2, "K1L"), 0.8, 1e-12);
  // At the drift's exit: s11 = S11 + 2L·S12 + L²·S22 of the start beam.
  const Matrix6& S = p.TRANSFER_MATRICES.START_BEAM;
  const double s11 = S(1, 1) + 2000.0 * S(1, 2) + 1e6 * S(2, 2);
  EXPECT_NEAR(tfs.number(1, "BETX"), s11 / 10.0, 1e-5);
  EXPECT_NEAR(tfs.number(1, "DX"), std::sqrt(s11), 1e-6);
  double dx_max = 0.0;
  for (std::size_t k = 0; k < tfs.rows.size(); ++k) dx_max = std::max(dx_max, tfs.number(k, "DX"));
  EXPECT_NEAR(std::stod(tfs.parameter.at("DXMAX")), dx_max, 1e-6);
  EXPECT_GT(tfs.number(5, "PX"), 0.0);  // dispersion behind the bend
  EXPECT_GT(tfs.number(2, "MUX"), tfs.number(1, "MUX"));
  // The engine's control words and results are as before.
  EXPECT_EQ(c.REQUEST_MODE, 0);
  EXPECT_EQ(c.RUN_LIMIT, 1000000000);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(R()(i, j), before(i, j));
}

// The twiss table of a ring (fodo_ring) is its periodic solution. ALFX and ALFY hold the usual
// alpha, −σ12/ε, as MAD-X computes it; the header holds the ring's tunes, and two lenses without a
// bend are a transfer line, without ring values.
// In a reversed call (coupling code −1) the engine passes the quadrupole with parameter 5
// negated: its row's K1L = −p5·|p5|·10⁶ /m² · L is −0.4 for p5 = +0.002 /mm over 0.1 m, then +0.4.
TEST_F(MadxExport, TwissTableGivesAReversedCallsStrengthsNegated) {
  start_beam(10.0, 8.0, 2.0, 1.5);
  labelled(2, 100, 0, 0, "X");
  labelled(13, 0, 0, 1, "BL");
  labelled(3, 100, 0.002, 0, "Q");
  labelled(21, 0, 1e-6, 3, "SX");
  labelled(2, 200, 0, 0, "DR");
  labelled(13, 0, 0, 0, "");
  table.coupling(labelled(14, 0, 0, 0, "R2")) = -1;
  table.second_text(table.count) = "BL";
  VARUS(p);
  const Tfs tfs(written("line.twiss", [&] { MADXPORT(p, UNIT, 1); }));
  // Row 0 is the start of the table (element 1), then X, Q, SX, DR and the call's Q, SX, DR.
  // K1L = −p5·|p5|·10⁶·L; the thin sextupole's K2L = −p5·10⁶·2!.
  ASSERT_EQ(tfs.rows.size(), 8u);
  EXPECT_EQ(tfs.rows[2].at("NAME"), "\"Q\"");
  EXPECT_NEAR(tfs.number(2, "K1L"), -0.4, 1e-9);
  EXPECT_NEAR(tfs.number(3, "K2L"), -2.0, 1e-9);
  EXPECT_EQ(tfs.rows[5].at("NAME"), "\"Q\"");
  EXPECT_NEAR(tfs.number(5, "K1L"), 0.4, 1e-9);
  EXPECT_EQ(tfs.rows[6].at("NAME"), "\"SX\"");
  EXPECT_NEAR(tfs.number(6, "K2L"), 2.0, 1e-9);
}

TEST_F(MadxExport, TwissTableOfARingHoldsTheUsualAlphaAndTheRingValues) {
  fodo_ring();
  const double L = RING_L, F = RING_F;
  // The user's beam is not the ring's: the table starts from the periodic solution all the same,
  // and the user's beam is as it was afterwards.
  start_beam(10.0, 8.0, 2.0, 1.5);
  run();
  const BeamState before = b;
  const std::string text = written("ring.twiss", [&] { MADXPORT(p, UNIT, 1); });
  EXPECT_EQ(b.S(1, 1), before.S(1, 1));
  EXPECT_EQ(b.S(3, 4), before.S(3, 4));
  EXPECT_EQ(b.start_dispersion, before.start_dispersion);
  const Tfs tfs(text);
  EXPECT_EQ(tfs.parameter.count("STABILITY"), 0u) << text;
  for (const char* name : {"Q1", "Q2", "DQ1", "DQ2", "ALFA", "GAMMATR"}) EXPECT_EQ(tfs.parameter.count(name), 1u) << name;
  // The textbook vertical tune (the dipoles bend in x only): 8 cells of μ with cos μ =
  // 1 − L²/(2F²) in the thin FODO with drifts of L.
  const double mu = 2.0 * std::asin(L / (2.0 * F));
  EXPECT_NEAR(std::stod(tfs.parameter.at("Q2")), 8.0 * mu / (2.0 * M_PI), 1e-7);
  // The usual alpha of the periodic beam: 0 in the middle of QF (the start, by symmetry); in y
  // carried by hand from β0 = 2L(1 − sin(μ/2))/sin μ and α0 = 0 through the half lens
  // (y' += y/(2F)) and the dipole (a drift of L in y): α = −(β0·m11·m21 + m12·m22/β0).
  const double beta0_y = 2.0 * L * (1.0 - std::sin(mu / 2.0)) / std::sin(mu);
  const double k = 1.0 / (2.0 * F);
  const double m11 = 1.0 + L * k, m12 = L, m21 = k, m22 = 1.0;
  const double alpha_y = -(beta0_y * m11 * m21 + m12 * m22 / beta0_y);
  ASSERT_NEAR(alpha_y, -std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(tfs.number(2, "ALFY"), alpha_y, 1e-5) << text;
  EXPECT_NEAR(tfs.number(0, "ALFX"), 0.0, 1e-6);
  EXPECT_NEAR(tfs.number(0, "ALFY"), 0.0, 1e-6);
  EXPECT_NEAR(tfs.number(0, "BETY"), beta0_y / 1000.0, 1e-5);
  // The periodic dispersion's slope is 0 in the middle of QF, and the half lens turns it by
  // −D/(2F) (D in m, F in mm: −1000·D/(2F) rad).
  EXPECT_NEAR(tfs.number(0, "DPX"), 0.0, 1e-6);
  EXPECT_NEAR(tfs.number(1, "DPX"), -1000.0 * tfs.number(0, "PX") / (2.0 * F), 1e-6);

  // Two lenses without a bend are a transfer line, without transition gamma.
  table.count = 1;
  add(3, 0.0, -1.0 / (2.0 * F));
  add(3, 0.0, 1.0 / (2.0 * F));
  VARUS(p);
  run();
  const Tfs empty(written("empty.twiss", [&] { MADXPORT(p, UNIT, 1); }));
  EXPECT_EQ(empty.parameter.count("GAMMATR"), 0u);
  EXPECT_EQ(empty.parameter.count("ALFA"), 0u);
}

// The twiss table of a transfer line (drift, sector bend of 20° on 2 m, drift, quadrupole, drift)
// starts from the user's beam and start dispersion (0 here), also in four-dimensional optics, and
// leaves them, the start ray and the optics dimension as they were. The dispersion by hand: a
// sector bend gives D = ρ(1 − cos θ) and D' = sin θ, a drift D + l·D', a quadrupole its textbook
// block.
TEST_F(MadxExport, TwissTableOfATransferLineStartsFromTheUsersBeamAndLeavesItAsItWas) {
  start_beam(10.0, 8.0, 2.0, 1.5);
  drift(1000);
  add(5, 20, 2000);
  drift(500);
  add(3, 200, -0.002);
  drift(500);
  c.CALC_DIMENSION = 4;
  run();
  const BeamState before = b;
  const std::string text = written("line.twiss", [&] { MADXPORT(p, UNIT, 1); });
  const Tfs tfs(text);
  const double theta = 20.0 * M_PI / 180.0, rho = 2.0;
  double D = rho * (1.0 - std::cos(theta)), Dp = std::sin(theta);
  ASSERT_EQ(tfs.rows.size(), 6u) << text;
  EXPECT_NEAR(tfs.number(1, "PX"), 0.0, 1e-7);
  EXPECT_NEAR(tfs.number(2, "PX"), D, 1e-6);
  EXPECT_NEAR(tfs.number(2, "DPX"), Dp, 1e-6);
  D += 0.5 * Dp;
  EXPECT_NEAR(tfs.number(3, "PX"), D, 1e-6);
  // The quadrupole: K = −|p5|·p5 per mm² (p5 = −0.002: focusing), 200 mm long.
  Matrix6 Q = Matrix6::identity();
  testing::textbook_block(Q, 1, 0.002 * 0.002, 200.0);
  const double Dq = Q(1, 1) * D + Q(1, 2) * 1e-3 * Dp, Dpq = Q(2, 1) * 1e3 * D + Q(2, 2) * Dp;
  EXPECT_NEAR(tfs.number(4, "PX"), Dq, 1e-6);
  EXPECT_NEAR(tfs.number(4, "DPX"), Dpq, 1e-6);
  EXPECT_NEAR(tfs.number(5, "PX"), Dq + 0.5 * Dpq, 1e-6);
  EXPECT_EQ(tfs.parameter.count("STABILITY"), 0u);
  EXPECT_EQ(output().find("instabil"), std::string::npos) << output();
  EXPECT_EQ(b.start_dispersion, before.start_dispersion);
  EXPECT_EQ(b.start_trajectory, before.start_trajectory);
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 7; ++j) EXPECT_EQ(b.S(i, j), before.S(i, j)) << i << j;
  EXPECT_EQ(c.CALC_DIMENSION, 4);
}

// A ring that a thin skew quadrupole drives onto the coupling resonance: each plane's own block
// looks stable, but a turn stretches some start rays without bound (the powers of the one-turn
// matrix grow, the independent sign of an eigenvalue off the unit circle). The table says the ring
// is unstable and holds no tunes or chromaticities.
TEST_F(MadxExport, TwissTableOfAnUnstableCoupledRingSaysSo) {
  fodo_ring();
  add(22, 0.0, 2e-4, 2);
  run();
  const Matrix6 M = R();
  for (int u : {1, 3}) ASSERT_LT(std::fabs(M(u, u) + M(u + 1, u + 1)) / 2.0, 1.0) << u;
  Matrix6 P = Matrix6::identity();
  for (int n = 0; n < 200; ++n) P = testing::product(M, P);
  double most = 0.0;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) most = std::max(most, std::fabs(P(i, j)));
  ASSERT_GT(most, 1e9);
  const std::string text = written("ring.twiss", [&] { MADXPORT(p, UNIT, 1); });
  const Tfs tfs(text);
  EXPECT_EQ(tfs.parameter.at("STABILITY"), "\"UNSTABLE\"") << text;
  for (const char* name : {"Q1", "Q2", "DQ1", "DQ2", "ALFA", "GAMMATR"}) EXPECT_EQ(tfs.parameter.count(name), 0u) << name;
  EXPECT_NE(output().find("der Ring ist instabil"), std::string::npos);
}

struct EarlierMadxExport : MadxExport {
  EarlierMadxExport() : MadxExport(BuildVariant::Earlier) {}
};

// The earlier build's sequence writer (dipole form 1 and 2) writes the edges as the later one.
TEST_F(EarlierMadxExport, BendsToTheOtherSideGetEdgeAnglesOfTheBendsSign) {
  bends_to_the_other_side(*this);
  for (int form : {1, 2}) {
    VARUS(p);
    const std::string text = written("line.seq", [&] { MADXPORT(p, UNIT, form); });
    EXPECT_TRUE(contains(text, form == 1 ? "B1: B1_BASE, E1= -0.17453293E+00" : "B1_EDGE1: DIPEDGE,E1= -0.17453293E+00"))
        << text;
    expect_same_optics(text);
  }
}

// The earlier build's sequence writer gives a shared face to one dipole and writes a field off
// the geometry as the later one does.
TEST_F(EarlierMadxExport, AFaceBetweenTwoDipolesActsOnceAndAFieldOffTheGeometryIsK0) {
  face_between_two_dipoles(*this);
  for (int form : {1, 2}) {
    VARUS(p);
    const std::string text = written("line.seq", [&] { MADXPORT(p, UNIT, form); });
    expect_same_optics(text);
    expect_face_once(MadxChecker(text));
  }
  table.count = 1;
  field_off_the_geometry(*this);
  for (int form : {1, 2}) {
    VARUS(p);
    expect_the_engines_ray(*this, written("line.seq", [&] { MADXPORT(p, UNIT, form); }));
  }
}

TEST_F(EarlierMadxExport, LabelsBeginningWithLineGetNamesMadxTakes) {
  labels_beginning_with_line(*this);
  for (int form : {1, 2}) {
    VARUS(p);
    const std::string text = written("line.seq", [&] { MADXPORT(p, UNIT, form); });
    EXPECT_TRUE(contains(text, "BEAMLINE: LINE=(ELINEAR_B,ELINE,ELINE_30,D_LINE);")) << text;
    EXPECT_EQ(MadxChecker(text).expanded_length(), form == 1 ? 4u : 6u);
  }
}

TEST_F(EarlierMadxExport, TwissTableHasTheLongerHeaderAndStopsAtAnUnknownType) {
  start_beam(10.0, 8.0, 2.0, 1.5);
  labelled(2, 1000, 0, 0, "D1");
  labelled(4, 200, -0.002, 0, "SQ");
  labelled(2, 500, 0, 0, "D2");
  run();
  std::string text = written("line.twiss", [&] { TWISSEXPORT(p, UNIT); });
  // The earlier header: 45 parameter lines, the column lines, one row per element; a transfer
  // line has no tunes, chromaticities or momentum compaction.
  const Tfs tfs(text);
  EXPECT_EQ(std::count(text.begin(), text.end(), '@'), 45 - 5) << text;
  EXPECT_EQ(tfs.parameter.count("STABILITY"), 0u);
  EXPECT_EQ(tfs.parameter.at("PARTICLE"), "\"ION\"");
  for (const char* name : {"PC", "KBUNCH", "ET", "ORBIT5", "XCOMAX", "SYNCH_5"}) EXPECT_EQ(tfs.parameter.count(name), 1u) << name;
  EXPECT_EQ(std::stod(tfs.parameter.at("GAMMATR")), 0.0);
  ASSERT_EQ(tfs.rows.size(), 4u);
  EXPECT_EQ(tfs.rows[2].at("KEYWORD"), "\"#4\"");
  // A type its keyword table does not hold ends the table there, with the earlier message.
  labelled(41, 0, 0, 0, "NEW");
  labelled(2, 100, 0, 0, "D3");
  run();
  text = written("line2.twiss", [&] { TWISSEXPORT(p, UNIT); });
  EXPECT_EQ(Tfs(text).rows.size(), 4u) << text;
  EXPECT_NE(output().find(" Leider konnte das Export nicht ordnungsgemaess durchgefuehrt werden"), std::string::npos);
  // The earlier MADXPORT writes sequences only: another mode takes dipole form 1 and says so.
  text = written("line.seq", [&] { MADXPORT(p, UNIT, 3); });
  EXPECT_NE(output().find(" Interner Fehler: Dipolformat unklar, nehme PTC an"), std::string::npos);
  EXPECT_NE(text.find("BEAMLINE: LINE=(D1,SQ,D2,D3);"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarvo
