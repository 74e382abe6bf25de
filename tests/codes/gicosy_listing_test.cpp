// The GICOSY listing reader: a complete listing becomes system "GICO" with its beam and elements;
// a truncated listing, a bad field or a listing without beam record names its file line and
// leaves element table, beam and system as they were.
#include "codes/gicosy_listing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "codes_fixture.h"
#include "exchange/exchange_import.h"
#include "model/element_table.h"
#include "optics/beam_state.h"

namespace tarvo {
namespace {

using testing::CodesFixture;

// A line with `text` from column `col` (counted from 1).
std::string at(std::string line, int col, std::string_view text) {
  if (line.size() < static_cast<std::size_t>(col - 1) + text.size()) line.resize(col - 1 + text.size(), ' ');
  line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
  return line;
}
std::string e16(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%16.9E", v);
  return b;
}

struct GicosyListing : CodesFixture {
  std::vector<std::string> lines;  // the file
  int marker = 0;                  // file line of the marker

  GicosyListing() {
    lines = {"GICOSY run", "some header", " ** results"};
    marker = 3;
    for (int k = 1; k <= 9; ++k) lines.push_back("  ");
    lines.push_back(at("", 10, "Test line for the reader"));  // buffer line 10: title
  }
  // Buffer line of the next line appended.
  int next() const { return static_cast<int>(lines.size()) - marker + 1; }
  void beam(double T = 120.0, double q = 6.0, double A = 12.0) {
    const double values[] = {T, q, A, 0, -1.5, 4.0, 2e-6, 0, 0.5, 2.0, 3e-6, 0};
    lines.push_back(at(at("", 51, "ENERGY"), 58, e16(values[0])));
    for (int k = 1; k < 12; ++k) lines.push_back(at("  beam", 58, e16(values[k])));
    lines.push_back(at("  dp", 27, e16(1e-3)));
  }
  void drift(double L) { lines.push_back(at("  DR", 17, e16(L))); }
  void quad(double L, double B, double R) {
    lines.push_back(at(at("  MAGN QUAD  P", 29, e16(L)), 59, e16(B)));
    lines.push_back(at("  aperture", 29, e16(R)));
  }
  void sect(double rho, double phi, double G, double e1, double e2) {
    char ff[64];
    auto fringe = [&](double e) {
      std::snprintf(ff, sizeof ff, "%14.7E", e);
      std::string l = at(at("  MAGN FF", 25, ff), 58, "  0.5000000E+00");
      lines.push_back(l);
    };
    fringe(e1);
    for (int k = 0; k < 4; ++k) lines.push_back("  ");
    lines.push_back(at(at("  MAGN SECT  D", 26, e16(rho)), 61, e16(phi)));
    lines.push_back("  ");
    lines.push_back(at("  gap", 26, e16(G)));
    lines.push_back("  ");
    lines.push_back("  ");
    fringe(e2);
  }
  void hexapole(double L, double B, double R) {
    lines.push_back(at(at("  MAGN HEXA  P", 28, e16(L)), 59, e16(B)));
    lines.push_back(at("  aperture", 28, e16(R)));
  }

  std::string t_image() const { return t.dir.read("image.txt"); }

  int import() {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    t.dir.write("listing.txt", text);
    fio::OpenOptions o;
    o.file = t.dir.file("listing.txt");
    o.status = fio::FileStatus::Old;
    EXPECT_EQ(p.units.open(UNIT, o), 0);
    const int r = GICOSY_EIN(p, " ", UNIT);
    p.units.close(UNIT);
    return r;
  }
  // The listing imported as the command does, its last line without its line end (cut short).
  void import_cut() {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    text.pop_back();
    t.dir.write("listing.dat", text);
    p.IMPORT_STATE.readers.GICOSY_EIN = [](Program& q, std::string_view s, int unit) { return GICOSY_EIN(q, s, unit); };
    EXPECT_EQ(IMPORT(p, t.dir.file("listing.dat"), "G", 1, 1), 13);
  }
};

TEST_F(GicosyListing, CompleteListingBecomesSystemGicoWithBeamAndElements) {
  drift(9.0);  // before the beam record: not part of the line
  beam();
  drift(1.5);
  quad(0.3, 0.4, 0.05);
  sect(2.0, 30.0, 0.04, 10.0, -5.0);
  hexapole(0.2, 0.1, 0.05);
  fio::OpenOptions o;
  o.file = t.dir.file("image.txt");
  o.status = fio::FileStatus::Replace;
  ASSERT_EQ(p.units.open(2, o), 0);
  EXPECT_EQ(import(), 0);
  p.units.close(2);

  EXPECT_EQ(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), "GICO");
  EXPECT_EQ(p.SYSTEM_TITLE.title.view().substr(0, 24), "Test line for the reader");
  const BeamState& b = p.BEAM_STATE;
  EXPECT_EQ(b.charge_state, 6.0);
  EXPECT_EQ(b.mass_number, 12.0);
  const double brho = b.reference_record[PR_RIGIDITY];
  // 10 MeV/u carbon 6+: beta gamma = sqrt(gamma^2 - 1), p = 12 u c beta gamma / 6 e.
  const double gamma = 1.0 + 10.0 / 931.494043;
  EXPECT_NEAR(brho, 2.0 * 0.931494043 * std::sqrt(gamma * gamma - 1.0) / 0.299792458, 2e-3);
  EXPECT_NEAR(b.S(1, 1), 4.0 * 2.0, 1e-9);   // beta_x eps_x, mm^2
  EXPECT_NEAR(b.S(1, 2), 1.5 * 2.0e-3, 1e-12);
  EXPECT_NEAR(b.S(3, 3), 2.0 * 3.0, 1e-9);
  EXPECT_NEAR(b.horizontal_emittance, 2.0, 1e-9);

  const ElementTable& e = table;
  ASSERT_EQ(e.count, 1 + 1 + 1 + 3 + 2);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, e.count);
  EXPECT_EQ(e.type(2), 2);
  EXPECT_NEAR(e.param(2, 4), 1500.0, 1e-9);
  EXPECT_EQ(e.type(3), 3);
  EXPECT_NEAR(e.param(3, 4), 300.0, 1e-9);
  EXPECT_NEAR(e.param(3, 5), -std::sqrt(0.4 / (0.05 * brho)) * 0.001, 1e-12);
  EXPECT_NEAR(e.param(3, 6), 50.0, 1e-9);
  const int types[] = {7, 5, 7};
  const double p4[] = {10.0, 30.0, -5.0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(e.type(4 + k), types[k]);
    EXPECT_NEAR(e.param(4 + k, 4), p4[k], 1e-9);
    EXPECT_NEAR(e.param(4 + k, 5), 2000.0, 1e-9);
    EXPECT_NEAR(e.param(4 + k, 7), 40.0, 1e-9);
  }
  EXPECT_EQ(e.type(7), 21);
  EXPECT_EQ(e.subtype(7), -3);
  EXPECT_NEAR(e.param(7, 5), -(0.2 * 0.1) / (brho * 0.05 * 0.05) * 1e-6, 1e-15);
  EXPECT_EQ(e.type(8), 3);
  EXPECT_EQ(e.param(8, 5), 0.0);

  const std::string image = t_image();
  EXPECT_EQ(image.rfind("$$-TARVO-Export\n", 0), 0u);
  EXPECT_NE(image.find("$ELEMENTE"), std::string::npos);
  EXPECT_NE(image.find("   QUADR      0   3   1    300.0000"), std::string::npos);
  EXPECT_TRUE(image.ends_with("$$ - Ende der Fahnenstange -\n"));
}

// What a refused import must leave alone.
struct Snapshot {
  int count = 0;
  std::vector<int> types;
  std::vector<double> params;
  double charge = 0, mass = 0, velocity = 0;
  std::array<double, 49> sigma{};
  std::string system, title;
  bool operator==(const Snapshot&) const = default;
};

struct RefusedListing : GicosyListing {
  Snapshot snapshot() {
    Snapshot s;
    s.count = table.count;
    for (int i = 1; i <= table.count + 5; ++i) {
      s.types.push_back(table.type(i));
      for (int k = 4; k <= 7; ++k) s.params.push_back(table.param(i, k));
    }
    s.charge = p.BEAM_STATE.charge_state;
    s.mass = p.BEAM_STATE.mass_number;
    s.velocity = p.BEAM_STATE.velocity;
    s.sigma = p.BEAM_STATE.BEAM_MATRIX;
    s.system = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view();
    s.title = p.SYSTEM_TITLE.title.view();
    return s;
  }
  void expect_refused(int file_line) {
    add(2, 2500);  // the line in place
    add(3, 200, 0.002, 0, "Q");
    const Snapshot before = snapshot();
    EXPECT_EQ(import(), 0);
    EXPECT_EQ(snapshot(), before);
    char expected[64];
    std::snprintf(expected, sizeof expected, " +++ Fehler in Zeile%5d:", file_line);
    EXPECT_NE(output().find(expected), std::string::npos) << output();
  }
};

TEST_F(RefusedListing, TruncatedBeamRecord) {
  beam();
  lines.resize(lines.size() - 3);
  expect_refused(static_cast<int>(lines.size()));
}

TEST_F(RefusedListing, BadField) {
  beam();
  quad(0.3, 0.4, 0.05);
  lines.back() = at("  aperture", 29, "   0.5x00000E-01");
  expect_refused(static_cast<int>(lines.size()));
}

TEST_F(RefusedListing, NoBeamRecord) {
  drift(1.0);
  expect_refused(marker);
}

// A field that holds NaN or Infinity is no value: the listing is refused at its line.
TEST_F(RefusedListing, QuadrupoleFieldNaN) {
  beam();
  quad(0.3, 0.4, 0.05);
  lines[lines.size() - 2] = at(lines[lines.size() - 2], 59, "             NaN");
  expect_refused(static_cast<int>(lines.size()) - 1);
}

TEST_F(RefusedListing, DriftLengthInfinity) {
  beam();
  drift(1.5);
  lines.back() = at(lines.back(), 17, "        Infinity");
  expect_refused(static_cast<int>(lines.size()));
}

// A listing whose last line is cut inside its value would give a drift of the length of the
// digits left; the line the file ends inside is no record.
TEST_F(RefusedListing, LastLineCutInsideItsValue) {
  beam();
  drift(1.5);
  drift(2.345);
  lines.back().resize(20);  // "  DR" and the first digits of the length: 2.3
  add(2, 2500);
  add(3, 200, 0.002, 0, "Q");
  const Snapshot before = snapshot();
  import_cut();
  EXPECT_EQ(snapshot(), before);
  char expected[64];
  std::snprintf(expected, sizeof expected, " +++ Fehler in Zeile%5d:   DR", static_cast<int>(lines.size()));
  EXPECT_NE(output().find(expected), std::string::npos) << output();
  EXPECT_NE(output().find("die Datei endet mitten in dieser Zeile"), std::string::npos) << output();
}

TEST_F(RefusedListing, ZeroApertureRadius) {
  beam();
  quad(0.3, 0.4, 0.0);
  expect_refused(static_cast<int>(lines.size()));
}

}  // namespace
}  // namespace tarvo
