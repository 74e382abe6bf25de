// An exchange file is taken whole or refused: for every way a file can refuse the import (a line
// beyond the table's room, a data line that does not read or holds a number that is not finite,
// a file cut short, a file that holds nothing), the line, the beam, the fit table, the matrices,
// the system and the library file are afterwards exactly what they were before.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/exchange_import.h"
#include "exchange_fixture.h"
#include "interp/language.h"
#include "ring/compression.h"
#include "store/library_fixture.h"
#include "store/system_selection.h"

namespace tarvo::testing {
namespace {

// The example library with "-BB-" loaded, a fit table, an external matrix and a stored setting of
// its own, so that a file that leaked into any of them would show.
struct LoadedLibrary {
  LibraryProgram a;
  Program& p = a.p;
  LoadedLibrary() {
    select_language(p, 'E');
    p.SETTINGS_VARIABLES.system = "    ";
    EXPECT_EQ(a.open(), 0);
    EXPECT_EQ(SMALTA(p, 0), SELECTION_FINISHED);
    FitConstraints& f = p.FIT_CONSTRAINTS;
    f.row[2].CODE_I = 3, f.row[2].CODE_J = 4, f.TARGET[2] = -0.75, f.WEIGHT[2] = 2.0;
    for (int j = 1; j <= 7; ++j) p.EXTERNAL_MATRICES.at(7, 3, j) = 0.25 * j;
    EXPECT_EQ(a.put(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET + 1 + 3, {2, 0x3F800000, 0x40000000}), 0);
  }
  std::string file(const std::string& name) { return a.t.dir.file(name); }
};

// What an import may change, taken at one moment: the exchange file the program would write (line,
// beam, fit table, matrices met by the line, system name and title, the system's stored settings),
// the element table to the last byte, all external matrices, the kept text and the library file.
struct State {
  std::vector<std::string> file;
  std::unique_ptr<ElementTable> table;
  ExternalMatrices matrices;
  int compression = 0;
  int kept_lines = 0;
  std::string stored_name;
  std::string library;

  explicit State(LoadedLibrary& l)
      : file(exchange_lines(l.p, 1)), table(std::make_unique<ElementTable>(l.p.ELEMENT_TABLE)),
        matrices(l.p.EXTERNAL_MATRICES), compression(l.p.CALC_CONTROL.COMPRESSION_STATE),
        kept_lines(l.p.IMPORT_STATE.text.count),
        stored_name(l.p.SYSTEM_LIBRARY_DIRECTORY.STORED_NAME.view()) {
    l.a.flush();
    library = l.a.t.dir.read("rivad");
  }
};

template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void expect_unchanged(const State& before, const State& after) {
  EXPECT_EQ(after.file, before.file);
  EXPECT_EQ(after.table->count, before.table->count);
  EXPECT_TRUE(same_bytes(after.table->ELEMENT_CODES, before.table->ELEMENT_CODES));
  EXPECT_TRUE(same_bytes(after.table->ELEMENT_PARAMS, before.table->ELEMENT_PARAMS));
  EXPECT_TRUE(same_bytes(after.table->ELEMENT_TEXT, before.table->ELEMENT_TEXT));
  EXPECT_TRUE(same_bytes(after.table->ELEMENT_NOMEN, before.table->ELEMENT_NOMEN));
  EXPECT_TRUE(after.matrices.values == before.matrices.values);
  EXPECT_EQ(after.compression, before.compression);
  EXPECT_EQ(after.kept_lines, before.kept_lines);
  EXPECT_EQ(after.stored_name, before.stored_name);
  EXPECT_TRUE(after.library == before.library) << "the library file changed";
}

// The base file with `what` replaced by `by` (the first time it occurs).
std::function<std::string(std::string)> replaced(std::string what, std::string by) {
  return [what, by](std::string s) {
    const std::size_t at = s.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) s.replace(at, what.size(), by);
    return s;
  };
}

// The base file up to `count` characters behind the start of `where`.
std::function<std::string(std::string)> cut(std::string where, std::size_t count, bool without_head = false) {
  return [where, count, without_head](std::string s) {
    s = s.substr(0, s.find(where) + count);
    return without_head ? s.substr(s.find("$VERSION")) : s;
  };
}

// The base file without the text from the start of `from` to the start of `to`.
std::function<std::string(std::string)> between(std::string from, std::string to) {
  return [from, to](std::string s) {
    const std::size_t a = s.find(from);
    const std::size_t b = s.find(to, a);
    EXPECT_NE(b, std::string::npos) << from;
    if (b != std::string::npos) s.erase(a, b - a);
    return s;
  };
}

// A data line of six zeros, as rows of the ellipsoid and the particle sections have.
const std::string ROW_OF_ZEROS =
    "      0.00000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00";

const std::string DRIFT = "                      0   2   1         100.0000                                            0\r\n";
const std::string FIRST_ELEMENT = "                      0   2   3        1000.0000";

std::function<std::string(std::string)> with_drifts(int n) {
  return [n](std::string s) {
    std::string drifts;
    for (int k = 0; k < n; ++k) drifts += DRIFT;
    s.insert(s.find(FIRST_ELEMENT), drifts);
    return s;
  };
}

TEST(ImportRefusal, ARefusedFileLeavesEverythingAsItWas) {
  struct Case {
    const char* what;
    int mode;
    std::function<std::string(std::string)> edit;
    const char* said;
  };
  const std::string base = data_file("refusal_base.jix");
  const Case cases[] = {
      {"one element beyond the table", 1, with_drifts(MAX_ELEMENTS - 10),
       " +++ error in line 20031: no space left for more optical elements"},
      {"appended beyond the table", 3, with_drifts(MAX_ELEMENTS - 30), "no space left for more optical elements"},
      {"NaN energy of the design particle", 2,
       replaced("    12.00000   6.   6.    40.00000", "    12.00000   6.   6.    NaN     "), "error in line    9:"},
      {"infinite beam moment", 1, replaced("      0.50000000E+00\r\n", "      Infinity      \r\n"),
       "error in line   14:"},
      {"emittance too large for a number", 1, replaced("      10.00000    10.00000", "         1e400    10.00000"),
       "error in line   12:"},
      {"matrix row with a word", 1, replaced("      0.00000000E+00   0.10000000E+01", "      abc              0.10000000E+01"),
       "error in line   45:"},
      {"fit row starting with a letter", 2, replaced("    3    3     0.2", "    x    3     0.2"), "error in line   52:"},
      {"bad row after the stored setting", 2,
       replaced("$COMMANDS", "$MATRIX           8 (3X,7(1x,e16.8))\r\n   abc\r\n$COMMANDS"), "error in line   63:"},
      {"stored setting that is not finite", 2, replaced("    -0.35999999E-02    4\r\n", "    -NaN               4\r\n"),
       "error in line   58:"},
      {"cut inside an element record", 1, cut("   QD2", 40), "ends inside a section or a record in line    37"},
      {"cut at a line end inside the element section", 1, cut("   QD2", 0),
       "ends inside a section or a record in line    36"},
      {"cut after two fit rows, no head line", 1, cut("    1    2     0.00000000E+00   0.10000000E+00    0", 0, true),
       "ends inside a section or a record in line    49"},
      {"cut inside the stored setting", 2, cut("     0.35999999E-02    4\r\n     0.35999999E-02", 10),
       "ends inside a section or a record in line    59"},
      // A section of a fixed size that the next section cuts short would keep the old values of
      // the lines it lacks.
      {"ellipsoid with 5 of its 6 rows", 1, between(ROW_OF_ZEROS + "\r\n! Twiss", "! Twiss"),
       "section $ELLIPSOID ends before line    22 with  5 of its  6 data lines"},
      {"fit table with 2 of its 6 rows", 2, between("    1    2     0.00000000E+00   0.10000000E+00    0    0", "$MODIFIKATION"),
       "section $FITBEDINGUNGEN ends before line    53 with  2 of its  6 data lines"},
      {"stored setting with 2 of its 4 values", 2, between("     0.35999999E-02    4\r\n    -0.35999999E-02", "$COMMANDS"),
       "section $MODIFIKATION ends before line    60 with  2 of its  4 data lines"},
      {"single particle without its line", 1, between(ROW_OF_ZEROS + "\r\n$ELEMENTE", "$ELEMENTE"),
       "section $EINZELTEILCHEN ends before line    26 with  0 of its  1 data lines"},
      {"negative energy of the design particle", 1, replaced("    12.00000   6.   6.    40.00000", "    12.00000   6.   6.   -40.00000"),
       "error in line    9:"},
      {"empty file", 1, [](std::string) { return std::string(); }, "nothing was read from the import file"},
      {"only the end line", 1, [](std::string) { return std::string("$$ - Ende der Fahnenstange -\r\n"); },
       "nothing was read from the import file"},
      {"one line of 5 MB", 1, [](std::string) { return std::string(5'000'000, 'x') + "\n"; },
       "nothing was read from the import file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedLibrary l;
    const State before(l);
    const std::size_t said_before = l.a.t.output().size();
    l.a.t.dir.write("bad.jix", c.edit(base));
    EXPECT_EQ(IMPORT(l.p, l.file("bad.jix"), "M", c.mode, 1), -1);
    const std::string said = l.a.t.output().substr(said_before);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    const bool nothing = std::string_view(c.said).starts_with("nothing");
    EXPECT_EQ(said.find("import refused") != std::string::npos, !nothing) << said;
    expect_unchanged(before, State(l));
  }
}

TEST(ImportRefusal, TheSameFileUnbrokenIsTakenWithItsJobAndStoredSetting) {
  LoadedLibrary l;
  const State before(l);
  l.a.t.dir.write("good.jix", data_file("refusal_base.jix"));
  ASSERT_EQ(IMPORT(l.p, l.file("good.jix"), "M", 2, 1), 1) << l.a.t.output();
  EXPECT_EQ(l.p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), "-2D-");
  EXPECT_EQ(l.p.ELEMENT_TABLE.count, 11);
  EXPECT_DOUBLE_EQ(l.p.EXTERNAL_MATRICES.at(7, 1, 2), 2.5);
  EXPECT_EQ(l.p.FIT_CONSTRAINTS.row[2].CODE_I, 3);
  EXPECT_DOUBLE_EQ(l.p.FIT_CONSTRAINTS.TARGET[2], 2.0);
  const State after(l);
  EXPECT_NE(after.library, before.library) << "the stored setting of -2D- is written";
  int status = 0;
  const std::vector<std::int32_t> setting = l.a.get(l.p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET + 1 + 3, 10, status);
  ASSERT_EQ(setting.size(), 5u);
  EXPECT_EQ(setting[0], 4);
}

TEST(ImportRefusal, ACompressedLineStaysCompressed) {
  LoadedLibrary l;
  int status = 0;
  ASSERT_EQ(KOMP(l.p, 1, status), KOMP_DONE);
  ASSERT_EQ(l.p.CALC_CONTROL.COMPRESSION_STATE, 1);
  const State before(l);
  l.a.t.dir.write("bad.jix", cut("   QD2", 40)(data_file("refusal_base.jix")));
  EXPECT_EQ(IMPORT(l.p, l.file("bad.jix"), "M", 3, 1), -1);
  expect_unchanged(before, State(l));
}

}  // namespace
}  // namespace tarvo::testing
