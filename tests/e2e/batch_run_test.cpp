// The batch run at the program's end, from a macro with no window: jobs of "-2D-", "-BB-" and a
// FODO ring recorded with FINI and evaluated into "Fini.lis" at EXIT, with the phase-space pages in
// "Fini.ps"; a second run numbers on; a damaged job is skipped and reported.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"
#include "support/unformatted_file.h"

namespace tarvo::e2e {
namespace {


std::string today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%d.%m.%y", std::localtime(&now));
  return text;
}

// The text Ghostscript finds on the pages of a PostScript file.
std::string rendered_text(const std::filesystem::path& file) {
  const std::string command =
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + file.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The numbers of the first line after `heading` that holds `label` as its first word.
std::vector<double> numbers_after(const std::string& text, std::size_t from, const std::string& label) {
  std::istringstream lines(text.substr(from));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first != label) continue;
    std::vector<double> v;
    double x = 0;
    while (words >> x) v.push_back(x);
    return v;
  }
  return {};
}

using Matrix = std::array<std::array<double, 6>, 6>;

// The 6×6 matrix printed in the six lines after the heading at `at`.
Matrix matrix_after(const std::string& text, std::size_t at) {
  Matrix m{};
  if (at == std::string::npos) return m;
  std::istringstream rows(text.substr(text.find('\n', at) + 1));
  for (auto& row : m)
    for (double& v : row) rows >> v;
  return m;
}

struct BatchRun : ::testing::Test {
  ScratchFolder folder;
  RunResult run(const std::string& input) {
    RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, input, folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder.path / name); }
};

TEST_F(BatchRun, JobsOfTwoSystemsAndARingAreListedAtTheEnd) {
  folder.write("jobs.mak", e2e_data("batch_jobs.mak"));
  run("LANG,'D'\n@jobs.mak\nEXIT\n");
  ASSERT_TRUE(exists("Fini.lis"));
  EXPECT_FALSE(exists("jorabel"));
  const std::string lis = folder.read("Fini.lis");

  // One framed header per job, numbered through the counter file.
  EXPECT_EQ(occurrences(lis, "DAZUVOVIX"), 7) << lis;
  const std::string date = today();
  EXPECT_EQ(occurrences(lis, "|    1 - -2D- - " + date + " - JOR |"), 1) << lis;
  EXPECT_EQ(occurrences(lis, "|    3 - -2D- - " + date + " - JOR |"), 1);
  EXPECT_EQ(occurrences(lis, "|    4 - -BB- - " + date + " - JOR |"), 1);
  EXPECT_EQ(occurrences(lis, "Doublet mit Bild"), 1);
  EXPECT_EQ(occurrences(lis, "-  zu diesem Ausdruck gibt es keinen Plot"), 3);
  EXPECT_EQ(occurrences(lis, "-  zu diesem Ausdruck wurde eine neue Plotterzeichnung angefangen"), 2);

  // Section 1 for every job; sections 3, 2 and 4 and the TRANSPORT notation for the full cases (not
  // for the matrices-only ones).
  EXPECT_EQ(occurrences(lis, "x-Emittanz.........."), 7);
  EXPECT_EQ(occurrences(lis, "Fit-Indizes, Sollwerte"), 5);
  EXPECT_EQ(occurrences(lis, "Sollbahn am Eintritt"), 5);
  EXPECT_EQ(occurrences(lis, "Umrechnung f\xFCr *TRANSPORT*"), 5);
  // The block agrees with the beam matrices listed above it: x = 0.1·√σ11 (cm), x' = 1000·√σ22
  // (mrad), S12 = 100·σ12, R12 = σ12/√(σ11·σ22), and the same for y, at the entrance and the exit.
  const std::size_t block = lis.find("Umrechnung f\xFCr *TRANSPORT*");
  const Matrix entrance = matrix_after(lis, lis.rfind("Eingangsellipsoid", block));
  const Matrix exit = matrix_after(lis, lis.rfind("Ausgangsellipsoid", block));
  ASSERT_GT(exit[0][0], 0.0) << lis.substr(0, block);
  for (int plane = 0; plane < 2; ++plane) {
    const std::string names[4] = {plane == 0 ? "S12" : "S34", plane == 0 ? "R12" : "R34", plane == 0 ? "x'" : "y'",
                                  plane == 0 ? "x" : "y"};
    for (int column = 0; column < 2; ++column) {
      const Matrix& m = column == 0 ? entrance : exit;
      const int i = 2 * plane;
      const double s11 = m[i][i], s12 = m[i][i + 1], s22 = m[i + 1][i + 1];
      const double expected[4] = {100.0 * s12, s11 * s22 > 0.0 ? s12 / std::sqrt(s11 * s22) : 0.0,
                                  1000.0 * std::sqrt(s22), 0.1 * std::sqrt(s11)};
      for (int k = 0; k < 4; ++k) {
        const std::vector<double> v = numbers_after(lis, block, names[k]);
        ASSERT_EQ(v.size(), 2u) << names[k] << "\n" << lis.substr(block, 800);
        EXPECT_NEAR(v[static_cast<std::size_t>(column)], expected[k], 2e-5 + 1e-6 * std::abs(expected[k]))
            << names[k] << (column == 0 ? " entrance" : " exit");
      }
    }
  }

  // The ring job: periodic behaviour and the closed orbit.
  EXPECT_EQ(occurrences(lis, "periodisches Verhalten:"), 1) << lis;
  // Its values stand where the periodic solution, the tune scan and the eigen-analysis put them: the
  // cosine agrees with the phase advance, and the eigenvalues of the stable ring have modulus 1.
  const std::size_t periodic = lis.find("periodisches Verhalten:");
  for (const char* plane : {"radial:", "axial:"}) {
    const std::vector<double> v = numbers_after(lis, periodic, plane);
    ASSERT_GE(v.size(), 5u) << lis.substr(periodic, 2000);
    EXPECT_LE(std::abs(v[0]), 1.0) << plane;
    EXPECT_NEAR(std::cos(v[1] * 3.141592653589793 / 180.0), v[0], 2e-3) << plane;
    EXPECT_GT(v[4], 0.0) << plane;
  }
  std::istringstream eigen(lis.substr(lis.find("\n", lis.find("Eigenwerte der Abbildungsmatrix", periodic)) + 1));
  for (int k = 0; k < 4; ++k) {
    double re = 0, im = 0, modulus = 0;
    ASSERT_TRUE(eigen >> re >> im >> modulus) << lis.substr(periodic, 2000);
    EXPECT_NEAR(modulus, 1.0, 1e-3) << k;
    EXPECT_NEAR(std::hypot(re, im), modulus, 1e-5) << k;
  }
  EXPECT_EQ(occurrences(lis, "closed orbit bezogen auf die geometrische Sollbahn"), 1);
  EXPECT_EQ(occurrences(lis, " Closed-Orbit-St\xF6rung durch folgende Feld- und Justierfehler:"), 1);
  // Its acceptance step: the corners of both planes and the ellipses fitted to them.
  EXPECT_EQ(occurrences(lis, "Akzeptanz x-Ebene"), 1);
  EXPECT_EQ(occurrences(lis, "Akzeptanz y-Ebene"), 1);
  EXPECT_EQ(occurrences(lis, "Durch die Mitten der Polygonseiten gefittete Ellipsen:"), 1);
  EXPECT_EQ(folder.read("prot").find("not available yet"), std::string::npos) << folder.read("prot");

  // Both phase-space pages in "Fini.ps", which Ghostscript renders.
  ASSERT_TRUE(exists("Fini.ps"));
  const std::string pages = rendered_text(folder.path / "Fini.ps");
  EXPECT_NE(pages.find("EINGANG"), std::string::npos) << pages.substr(0, 2000);
  EXPECT_NE(pages.find("AUSGANG"), std::string::npos);
  EXPECT_EQ(pages.find("Error"), std::string::npos) << pages.substr(0, 2000);

  // The next run numbers on from the counter file "simpl", which holds the last identifier.
  EXPECT_EQ(folder.read("simpl"), "   7 - -BB- - " + date + " - JOR\n");
  run("LANG,'D'\nSKIP,'-2D-'\nFINI,0\nnoch einer\nEXIT\n");
  const std::string again = folder.read("Fini.lis");
  EXPECT_EQ(occurrences(again, "|    8 - -2D- - " + date + " - JOR |"), 1) << again;
  EXPECT_EQ(occurrences(again, "DAZUVOVIX"), 1);
}

// A job is evaluated with the reference particle it was recorded with, not the one in force at
// the end: carbon 6+ of "-2D-" at 40 MeV/u, though the energy is 200 MeV/u when the run ends.
TEST_F(BatchRun, AJobIsEvaluatedAtTheEnergyItWasRecordedWith) {
  run("LANG,'D'\nSKIP,'-2D-'\nFINI,0\nerster\nKBET,-200\nEXIT\n");
  const std::string lis = folder.read("Fini.lis");
  const std::size_t energy = lis.find("Spezifische Energie.");
  ASSERT_NE(energy, std::string::npos) << lis;
  EXPECT_DOUBLE_EQ(std::stod(lis.substr(energy + 20, 10)), 40.0) << lis;
  // Bρ = p/(Qe) with p·c = m·sqrt(T(T + 2u)) per charge, m the ion mass in u, T = 40 MeV per u.
  const double u = 931.494043, m = 12.0 - 6.0 * 5.48579909e-4;
  const double brho = std::sqrt(40.0 * (40.0 + 2.0 * u)) * m / 6.0 / 299.792458;
  const std::size_t at = lis.find("Magnet. Steifigkeit.");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(lis.substr(at + 20, 10)), brho, 1e-5);
  // QF1's gradient is K·Bρ with K = 0.0036² mm⁻² = 12.96 m⁻², focusing horizontally.
  const std::size_t row = lis.find(" QF1 ", lis.find("ENVELOPPE"));
  ASSERT_NE(row, std::string::npos) << lis;
  std::istringstream words(lis.substr(row, lis.find('\n', row) - row));
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  ASSERT_GE(w.size(), 2u);
  EXPECT_NEAR(std::stod(w[w.size() - 2]), -12.96 * brho, 1e-4) << lis.substr(row, 200);
}

// A run killed while its batch writes the listing and the pages at the end: "Fini.lis" and
// "Fini.ps" stay those of the last whole run, or are whole new ones, never cut; a kill before
// they took their places keeps the jobs in the job file, and the next run's batch lists them.
TEST_F(BatchRun, AKillDuringTheBatchLeavesTheListingAndPagesWhole) {
  folder.write("jobs.mak", e2e_data("batch_jobs.mak"));
  run("LANG,'D'\n@jobs.mak\nEXIT\n");
  const std::string lis = folder.read("Fini.lis"), pages = folder.read("Fini.ps");
  ASSERT_EQ(occurrences(lis, "DAZUVOVIX"), 7);
  ASSERT_FALSE(pages.empty());
  // Killed as soon as the batch has begun to write its listing.
  const auto writing = [&] {
    std::error_code e;
    return std::filesystem::exists(folder.path / "Fini.lis.~tmp", e) ||
           std::filesystem::file_size(folder.path / "Fini.lis", e) != lis.size();
  };
  run_tarvo_killed_when(TARVO_BINARY, {"--terminal"}, "LANG,'D'\n@jobs.mak\nEXIT\n", folder.path, writing);
  const std::string after = folder.read("Fini.lis");
  if (after == lis) {
    EXPECT_EQ(folder.read("Fini.ps"), pages);
    ASSERT_TRUE(exists("jorabel"));
  } else {
    // The batch ended before the kill: both files are the new ones, whole.
    EXPECT_EQ(occurrences(after, "DAZUVOVIX"), 7) << after;
    EXPECT_EQ(after.size(), lis.size());
    EXPECT_EQ(folder.read("Fini.ps").size(), pages.size());
  }
  const bool jobs_kept = exists("jorabel");
  run("LANG,'D'\nSKIP,'-2D-'\nFINI,0\nnoch einer\nEXIT\n");
  EXPECT_FALSE(exists("Fini.lis.~tmp"));
  EXPECT_FALSE(exists("Fini.ps.~tmp"));
  EXPECT_EQ(occurrences(folder.read("Fini.lis"), "DAZUVOVIX"), jobs_kept ? 8 : 1);
}

TEST_F(BatchRun, AListingThatCannotBeWrittenKeepsTheJobFile) {
  std::filesystem::create_directory(folder.path / "Fini.lis");
  run("LANG,'D'\nSKIP,'-2D-'\nFINI,0\nerster\nEXIT\n");
  EXPECT_TRUE(exists("jorabel"));
  const std::string prot = folder.read("prot");
  EXPECT_NE(prot.find(" --- Warnung: es gibt keine Ausgabedatei"), std::string::npos) << prot;
  EXPECT_NE(prot.find("bleibt erhalten"), std::string::npos);
}

TEST_F(BatchRun, NoJobNoListing) {
  run("LANG,'D'\nSKIP,'-2D-'\nEXIT\n");
  EXPECT_FALSE(exists("Fini.lis"));
  EXPECT_FALSE(exists("jorabel"));
}

TEST_F(BatchRun, ADamagedJobIsSkippedAndNamed) {
  // A run stopped after its job leaves the job file behind; its element count is then damaged.
  run_tarvo_killed(TARVO_BINARY, {"--terminal"}, "LANG,'D'\nSKIP,'-2D-'\nFINI,0\nerster\nZEIT\n", folder.path,
                   "cpu-Zeit");
  ASSERT_TRUE(exists("jorabel"));
  testing::patch_unformatted_record(folder.path / "jorabel", 2, 0, 1 << 30);
  run("LANG,'D'\nSKIP,'-2D-'\nFINI,0\nzweiter\nEXIT\n");
  const std::string lis = folder.read("Fini.lis");
  EXPECT_EQ(occurrences(lis, "Auftrag Nr.     1 der Datei \"jorabel\" ist besch\xE4" "digt und wird \xFC" "bersprungen"), 1) << lis;
  EXPECT_EQ(occurrences(lis, "DAZUVOVIX"), 1);
  EXPECT_EQ(occurrences(lis, "zweiter"), 1);
  EXPECT_FALSE(exists("jorabel"));
}

}  // namespace
}  // namespace tarvo::e2e
