// A Fortran program reads an exported exchange file with the formats of its own keyword lines; the
// values it gets back equal the beam and the element table to the precision of each field.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "exchange/exchange_import.h"
#include "exchange/export_dispatcher.h"
#include "interp/language.h"
#include "exchange_fixture.h"
#include "platform/system/process.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

// Looks in three fixed folders in turn and returns the first gfortran found; an empty string means
// none was found, and each test then skips instead of failing.
std::string gfortran() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / "gfortran";
    if (std::filesystem::exists(candidate)) return candidate.string();
  }
  return {};
}

TEST(FortranReader, ReadsTheValuesBackWithTheFormatsOfTheFile) {
  const std::string compiler = gfortran();
  if (compiler.empty()) GTEST_SKIP() << "gfortran not found";
  AllTypesProgram line;
  TestProgram& t = line.t;
  Program& p = line.p;
  BeamState& b = p.BEAM_STATE;
  b.mass_number = 238;
  b.charge_state = 28;
  b.velocity = 15.54321;
  b.SEPARATE_PARTICLE = {238, 28, 11.4, 0};
  b.horizontal_emittance = 12.345678;
  b.vertical_emittance = 0.5;
  b.start_trajectory = {1.5, -0.2, 0.25, 0, 0, 0.001};
  p.ELEMENT_TABLE.count = 1;
  struct Row {
    int type, subtype, code;
    double p4, p5, p6, p7;
    const char* label;
    const char* nomen;
    // Decimals the exchange file's field keeps for each parameter, so the check accepts half a
    // unit of the last kept decimal; for example, 4 for 1234.56789 allows up to 0.00005 off. -1
    // means the field is blank and must read back as exactly zero.
    int decimals4, decimals5, decimals6, decimals7;  // -1: the field is blank
  };
  const Row rows[] = {
      {2, 1, 0, 1234.56789, 0, 0, 0, "DRIFT", "", 4, -1, -1, -1},
      {3, 1, 7, 250, -1.23456789012, 30, 20, "QUAD", "QDEVICE", 4, 10, 3, 3},
      {5, 2, 0, 22.5, 3187.654321, 35, 25, "BEND", "", 8, 8, 3, 3},
      {17, 0, 0, 100, 0.0025, -12.5, 12.5, "SLIT", "SL", 4, 10, 3, 3},
      {1, 0, 0, 0, 0.00123, 30, 20, "LENS", "", -1, 10, 3, 3},
  };
  for (const Row& r : rows) line.add({r.type, r.subtype, r.code, r.p4, r.p5, r.p6, r.p7, 0, r.label, "", r.nomen});
  ASSERT_EQ(EXPORT(p, t.dir.file("in.jix"), "M", 1, 0, 0), 1);

  // The Fortran reader is copied into the temporary folder, built there without optimisation and
  // run with that folder as its working directory, so it finds in.jix and leaves out.txt beside
  // it.
  std::filesystem::copy_file(JIX_READER_SOURCE, t.dir.path / "jix_reader.f90");
  const sys::ProcessResult compiled =
      sys::run_program(compiler, {"-O0", "-o", "jix_reader", "jix_reader.f90"}, t.dir.path.string());
  ASSERT_TRUE(compiled.started && compiled.exit_code == 0) << compiled.error;
  const sys::ProcessResult ran = sys::run_program(t.dir.file("jix_reader"), {}, t.dir.path.string());
  ASSERT_TRUE(ran.started && ran.exit_code == 0);

  std::istringstream out(t.dir.read("out.txt"));
  std::string kind;
  // The factor 1 + 1e-9 keeps a value that lies exactly half a unit off, give or take binary
  // rounding, from failing the check.
  const auto near = [](double read, double value, int decimals) {
    if (decimals < 0) return read == 0.0;
    return std::abs(read - value) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
  };
  out >> kind;
  ASSERT_EQ(kind, "STRAHL");
  double a = 0, q = 0, q2 = 0, e = 0;
  out >> a >> q >> q2 >> e;
  EXPECT_EQ(a, 238);
  EXPECT_EQ(q, 28);
  // The energy follows from the velocity in percent of light speed: beta squared is 1e-4 times v
  // squared, so v = 15.54321 gives gamma - 1 of about 0.0123, times the atomic mass unit.
  EXPECT_NEAR(e, (1 / std::sqrt(1 - 1e-4 * b.velocity * b.velocity) - 1) * ATOMIC_MASS_UNIT_MEV, 0.5e-5);
  // The second record reuses the same variables; only its energy is checked, against the 11.4
  // given to the separate particle.
  out >> kind >> a >> q >> q2 >> e;
  EXPECT_NEAR(e, 11.4, 0.5e-5);
  double ex = 0, ey = 0;
  out >> kind >> ex >> ey;
  EXPECT_EQ(kind, "EMITTANZEN");
  EXPECT_NEAR(ex, 12.345678, 0.5e-5);
  EXPECT_NEAR(ey, 0.5, 0.5e-5);
  out >> kind;
  EXPECT_EQ(kind, "SOLLBAHN");
  for (double v : b.start_trajectory) {
    double read = 0;
    out >> read;
    // The tolerance is relative to each value; the 1e-300 keeps it above zero for the components
    // that are 0.
    EXPECT_NEAR(read, v, std::abs(v) * 1e-8 + 1e-300);
  }
  for (const Row& r : rows) {
    std::string label, nomen;
    int c1 = 0, type = 0, subtype = 0, c2 = 0;
    double v4 = 0, v5 = 0, v6 = 0, v7 = 0;
    std::string line;
    // An element record gives kind, label, code, type, subtype, four parameters and a second code
    // in this order; the rest of the line is the nomen.
    out >> kind >> label >> c1 >> type >> subtype >> v4 >> v5 >> v6 >> v7 >> c2;
    std::getline(out, nomen);
    // For a blank nomen the first erase clears the whole string, and the second then erases from
    // 0, so an empty nomen compares equal to "".
    nomen.erase(0, nomen.find_first_not_of(' '));
    nomen.erase(nomen.find_last_not_of(' ') + 1);
    EXPECT_EQ(kind, "ELEMENT");
    EXPECT_EQ(label, r.label);
    EXPECT_EQ(c1, r.code);
    EXPECT_EQ(type, r.type);
    // Type 1 elements must come back with subtype 0, whatever subtype the row gives.
    EXPECT_EQ(subtype, r.type == 1 ? 0 : r.subtype);
    EXPECT_TRUE(near(v4, r.p4, r.decimals4)) << r.label << " " << v4;
    EXPECT_TRUE(near(v5, r.p5, r.decimals5)) << r.label << " " << v5;
    EXPECT_TRUE(near(v6, r.p6, r.decimals6)) << r.label << " " << v6;
    EXPECT_TRUE(near(v7, r.p7, r.decimals7)) << r.label << " " << v7;
    EXPECT_EQ(nomen, r.nomen);
  }
}

TEST(FortranWriter, FileWrittenWithTheKeywordFormatsImportsToItsValues) {
  const std::string compiler = gfortran();
  if (compiler.empty()) GTEST_SKIP() << "gfortran not found";
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  std::filesystem::copy_file(JIX_WRITER_SOURCE, t.dir.path / "jix_writer.f90");
  const sys::ProcessResult compiled =
      sys::run_program(compiler, {"-O0", "-o", "jix_writer", "jix_writer.f90"}, t.dir.path.string());
  ASSERT_TRUE(compiled.started && compiled.exit_code == 0) << compiled.error;
  // The Fortran writer leaves out.jix in the temporary folder, written with the formats of the
  // keyword lines, which the import below must read back to these values.
  const sys::ProcessResult ran = sys::run_program(t.dir.file("jix_writer"), {}, t.dir.path.string());
  ASSERT_TRUE(ran.started && ran.exit_code == 0);

  ASSERT_EQ(IMPORT(p, t.dir.file("out.jix"), "M", 1, 1), 1) << t.output();
  const ElementTable& e = p.ELEMENT_TABLE;
  ASSERT_EQ(e.count, 4);
  EXPECT_EQ(e.label(2), "DRIFT-ONE");
  EXPECT_EQ(e.type(2), 2);
  EXPECT_DOUBLE_EQ(e.param(2, 4), 1234.5678);
  EXPECT_EQ(e.coupling(3), 7);
  EXPECT_EQ(e.link(3), 2);
  EXPECT_DOUBLE_EQ(e.param(3, 5), -1.2345678901);
  EXPECT_DOUBLE_EQ(e.param(3, 6), 30.0);
  EXPECT_EQ(e.ELEMENT_NOMEN[3].trimmed(), "QDEV");
  EXPECT_EQ(e.type(4), 38);
  EXPECT_DOUBLE_EQ(e.param(4, 8), 5.5);
  EXPECT_EQ(p.BEAM_STATE.mass_number, 12.0);
  EXPECT_EQ(p.BEAM_STATE.charge_state, 6.0);
  EXPECT_NEAR(p.BEAM_STATE.SEPARATE_PARTICLE.energy, 7.5, 1e-12);
  // The import must not leave a .neu file beside the file it read.
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("out.jix.neu")));
}

}  // namespace
}  // namespace tarvo::testing
