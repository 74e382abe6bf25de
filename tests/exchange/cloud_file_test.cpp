// The particle-cloud file: a file of five lines, three of them stable, read with each selection
// and appended; a cloud written with the exchange file and read back; the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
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

// A particle line with its kind: x, dp/p, status, mass and energy (eV/u) as given.
std::string particle_of(double x, double dpp, int status, double mass, double energy) {
  return fio::format_record("(1x,10(1x,e16.8),2i6)", {x, 0.0, 0.0, 0.0, 0.0, dpp, 92.0, 28.0, mass, energy, status, 0}) + "\n";
}

// A file that holds a line the transport cannot take is refused whole, with its line named: the
// cloud, its count and its reference particle stay as they were, in replace and in append mode.
TEST_F(Clouds, ADamagedLineRefusesTheWholeFileAndKeepsTheCloud) {
  t.dir.write("w.dat", FIVE_LINES);
  WOLKENEIN(p, t.dir.file("w.dat"), 0, 3);
  ASSERT_EQ(xs(), (std::vector<double>{2, 3, 4, 5}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string good = particle_of(4, 0, 0, 238, 11.4e6);
  struct Case {
    const char* what;
    std::string replaced;     // the text in FIVE_LINES that is replaced
    std::string replacement;  // by this
    int line;                 // the line named
    const char* why;
  };
  const std::string count_line = "      5 Teilchen von Tarvo - davon     3 stabil\n";
  const Case cases[] = {
      {"NaN", good, particle_of(nan, 0, 0, 238, 11.4e6), 8, "nicht als endliche Zahl"},
      {"Infinity", good, particle_of(4, inf, 0, 238, 11.4e6), 8, "nicht als endliche Zahl"},
      {"a word", good, "  word" + good.substr(6), 8, "nicht als endliche Zahl"},
      {"negative energy", good, particle_of(4, 0, 0, 238, -11.4e6), 8, "Masse   238.000     und Energie -0.114000E+08"},
      {"negative mass", good, particle_of(4, 0, 0, -238, 11.4e6), 8, "Masse  -238.000     und Energie  0.114000E+08"},
      {"dp/p of -2", good, particle_of(4, -2, 0, 238, 11.4e6), 8, "dp/p =  -2.00000    : ein Teilchen im Strahl"},
      {"reference at dp/p -1", particle(1, 0, true), particle_of(1, -1, 0, 238, 11.4e6), 4, "dp/p =  -1.00000"},
      {"count that is no number", count_line, "      x Teilchen von Tarvo - davon     3 stabil\n", 2, "keine Teilchenzahlen"},
      {"more stable than all", count_line, "      5 Teilchen von Tarvo - davon     6 stabil\n", 2, "keine Teilchenzahlen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = FIVE_LINES;
    const std::size_t at = damaged.find(c.replaced);
    ASSERT_NE(at, std::string::npos);
    damaged.replace(at, c.replaced.size(), c.replacement);
    t.dir.write("d.dat", damaged);
    for (int mode : {3, 13}) {
      const std::size_t said = t.output().size();
      WOLKENEIN(p, t.dir.file("d.dat"), 0, mode);
      EXPECT_EQ(xs(), (std::vector<double>{2, 3, 4, 5}));
      EXPECT_DOUBLE_EQ(p.CLOUD_STORE.at(1, 0).x[0], 1.0);
      const std::string out = t.output().substr(said);
      char named[40];
      std::snprintf(named, sizeof named, " +++ Fehler in Zeile%5d: ", c.line);
      EXPECT_NE(out.find(named), std::string::npos) << out;
      EXPECT_NE(out.find(c.why), std::string::npos) << out;
      EXPECT_NE(out.find("Wolke nicht importiert; die Wolke bleibt, wie sie war"), std::string::npos) << out;
      EXPECT_EQ(out.find("importiert:"), std::string::npos) << out;
    }
  }
  // A file without a count line says so and keeps the cloud.
  t.dir.write("n.dat", "(1x,10(1x,e16.8),2i6)   \n" + good);
  const std::size_t said = t.output().size();
  WOLKENEIN(p, t.dir.file("n.dat"), 0, 3);
  EXPECT_EQ(xs(), (std::vector<double>{2, 3, 4, 5}));
  EXPECT_NE(t.output().find("die Datei hat keine Teilchenwolke", said), std::string::npos) << t.output();
}

// A lost particle keeps the coordinates at which it was lost, such as those of a ray that ran away:
// its line is taken, and it stays lost.
TEST_F(Clouds, ALostParticleMayCarryTheRayThatRanAway) {
  std::string file = FIVE_LINES;
  const std::string lost = particle(5, -3);
  file.replace(file.find(lost), lost.size(),
               particle_of(std::numeric_limits<double>::infinity(), -2, -3, 238, 11.4e6));
  t.dir.write("w.dat", file);
  WOLKENEIN(p, t.dir.file("w.dat"), 0, 3);
  ASSERT_EQ(p.CLOUD_STORE.count, 4) << t.output();
  EXPECT_EQ(p.CLOUD_STORE.at(1, 4).status, -3);
  EXPECT_DOUBLE_EQ(p.CLOUD_STORE.at(1, 4).x[5], -2.0);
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
