// The particle-cloud file: a file of five lines, three of them stable, read with each selection
// and appended; a cloud written with the exchange file and read back; the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/cloud_file.h"
#include "exchange/exchange_import.h"
#include "exchange/export_dispatcher.h"
#include "interp/language.h"
#include "platform/fio/internal_file.h"
#include "ring/cloud_allocation.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

// Reference line, then stable, lost, stable, lost: five data lines, three stable (the reference
// among them), a comment between them.
std::string particle(double x, int status, bool reference = false) {
  std::vector<fio::OutItem> items{x, reference ? 1e-3 : 0.0, 0.0, 0.0, 0.0, 0.0, 92.0, 28.0, 238.0, 11.4e6, status};
  if (!reference) items.emplace_back(0);
  return fio::format_record("(1x,10(1x,e16.8),2i6)", items) + "\n";
}

const std::string FIVE_LINES = "(1x,10(1x,e16.8),2i6)   \n"
                               "      5 Teilchen von Tarvo - davon     3 stabil\n"
                               "!    x[mm]  ...\n" +
                               particle(1, 0, true) + particle(2, 0) + particle(3, 12) +
                               "! a comment between data lines\n" + particle(4, 0) + particle(5, -3);

struct Clouds : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  Clouds() { select_language(p, 'D'); }
  std::vector<double> xs() const {
    std::vector<double> v;
    for (int r = 1; r <= p.CLOUD_STORE.count; ++r) v.push_back(p.CLOUD_STORE.at(1, r).x[0]);
    return v;
  }
};

TEST_F(Clouds, SelectionsAndAppend) {
  t.dir.write("w.dat", FIVE_LINES);
  const std::string file = t.dir.file("w.dat");
  struct Case {
    int mode;
    std::vector<double> x;
  };
  for (const Case& c : {Case{1, {2, 4}}, Case{2, {3, 5}}, Case{3, {2, 3, 4, 5}}}) {
    WOLKENEIN(p, file, 0, c.mode);
    EXPECT_EQ(xs(), c.x) << "mode " << c.mode;
    EXPECT_DOUBLE_EQ(p.CLOUD_STORE.at(1, 0).x[0], 1.0);
    EXPECT_EQ(p.CLOUD_STORE.at(1, 0).status, 0);
    EXPECT_DOUBLE_EQ(p.CLOUD_STORE.at(1, 0).mass_number, 238.0);
  }
  WOLKENEIN(p, file, 0, 13);
  EXPECT_EQ(xs(), (std::vector<double>{2, 3, 4, 5, 2, 3, 4, 5}));
  EXPECT_EQ(p.CLOUD_STORE.at(1, 6).status, 12);
  EXPECT_TRUE(p.CALC_CONTROL.CLOUD_STALE);
  EXPECT_NE(t.output().find(" Wolke (    8) importiert: Z=  92. zeta=  28. A= 238.00000 E=  11.40000"), std::string::npos)
      << t.output();
}

TEST_F(Clouds, ShortFileStoresWhatItHolds) {
  // Five lines announced, three there: two particles stored, and a warning.
  const std::string shortened = FIVE_LINES.substr(0, FIVE_LINES.find("! a comment"));
  t.dir.write("s.dat", shortened);
  WOLKENEIN(p, t.dir.file("s.dat"), 0, 3);
  EXPECT_EQ(xs(), (std::vector<double>{2, 3}));
  EXPECT_NE(t.output().find("es fehlen    2 Datenzeilen."), std::string::npos) << t.output();
  // Missing file: nothing changes, nothing is said about the cloud.
  WOLKENEIN(p, t.dir.file("none.dat"), 0, 3);
  EXPECT_EQ(p.CLOUD_STORE.count, 2);
}

TEST_F(Clouds, AnUnreadableFormatLineKeepsTheCloud) {
  t.dir.write("w.dat", FIVE_LINES);
  WOLKENEIN(p, t.dir.file("w.dat"), 0, 3);
  ASSERT_EQ(xs(), (std::vector<double>{2, 3, 4, 5}));
  for (const std::string format : {"(1x,10(1x,e16.8),2i6   ", "(1x,10(1x,q16.8),2i6)", "(a1,z9)"}) {
    SCOPED_TRACE(format);
    std::string damaged = FIVE_LINES;
    damaged.replace(0, damaged.find('\n'), format);
    t.dir.write("d.dat", damaged);
    const std::size_t at = t.output().size();
    WOLKENEIN(p, t.dir.file("d.dat"), 0, 3);
    EXPECT_EQ(xs(), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(p.CLOUD_STORE.at(1, 1).mass_number, 238.0);
    EXPECT_NE(t.output().find("\" der Wolkendatei nicht lesbar; die Wolke bleibt", at), std::string::npos) << t.output();
    EXPECT_EQ(t.output().find("importiert", at), std::string::npos);
  }
}

TEST_F(Clouds, ExportedWithTheExchangeFileAndReadBack) {
  ASSERT_GT(REGENGOTT(p, 3, 0), 0);
  for (int r = 0; r <= 3; ++r) {
    CloudParticle& c = p.CLOUD_STORE.at(1, r);
    c.x = {0.5 * r, 1e-3 * r, -0.25 * r, 0, 0.125, 1e-4 * r};
    c.first_value = 92, c.charge_state = 28, c.mass_number = 238, c.energy = 11.4e6;
    c.status = r == 2 ? 7 : 0;
  }
  const std::string file = t.dir.file("w.jix");
  ASSERT_EQ(EXPORT(p, file, "M", 7, 0, 0), 1);
  const std::string content = t.dir.read("w.jix");
  EXPECT_EQ(content.rfind("$VERSION", 0), 0u);
  EXPECT_NE(content.find("      4 Teilchen von Tarvo - davon     3 stabil\r\n"), std::string::npos);

  TestProgram u;
  Program& q = u.p();
  select_language(q, 'D');
  ASSERT_EQ(IMPORT(q, file, "M", 7, 3), 1);
  ASSERT_EQ(q.CLOUD_STORE.count, 3);
  for (int r = 0; r <= 3; ++r) {
    const CloudParticle& a = p.CLOUD_STORE.at(1, r);
    const CloudParticle& b = q.CLOUD_STORE.at(1, r);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.x[static_cast<std::size_t>(k)], a.x[static_cast<std::size_t>(k)], 1e-9);
    EXPECT_EQ(b.energy, a.energy);
    if (r > 0) {
      EXPECT_EQ(b.status, a.status);
    }
  }

  WOLKEN_DRUCK(p, 1);
  const std::string log = t.dir.read("Wolken.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
  EXPECT_EQ(log.find('\n'), 188u);
  EXPECT_EQ(log.substr(0, 6), "     0");
}

}  // namespace
}  // namespace tarvo::testing
