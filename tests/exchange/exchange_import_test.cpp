// The import of the program's own exchange file: a line written and read back gives the same
// tables and writes the same file again; append, fit set 2, the kept text, old files and their
// upgrade, the limits and the faults of a file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/exchange_import.h"
#include "exchange/exchange_reader.h"
#include "exchange/export_dispatcher.h"
#include "exchange_fixture.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "optics/higher_order.h"
#include "optics/optics_line.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

// The all-types line with a beam, both fit sets, an external matrix and a transport map.
struct FullLine : AllTypesProgram {
  FullLine() {
    BeamState& b = p.BEAM_STATE;
    b.mass_number = 238;
    b.charge_state = 28;
    b.velocity = 15.54321;
    b.SEPARATE_PARTICLE = {238, 28, 11.4, 0};
    b.horizontal_emittance = 12.5;
    b.vertical_emittance = 8.0;
    b.S(1, 1) = 4.0, b.S(2, 2) = 39.0625e-6, b.S(3, 3) = 2.0, b.S(4, 4) = 32e-6;
    b.S(1, 2) = b.S(2, 1) = 0.0;
    b.start_trajectory = {1.5, -0.2, 0.25, 0, 0, 0.001};
    FitConstraints& f = p.FIT_CONSTRAINTS;
    f.row[1].CODE_I = 1, f.row[1].CODE_J = 2, f.TARGET[1] = 0.5, f.WEIGHT[1] = 1.0;
    f.row[2].OTHER_CODE_I = 3, f.row[2].OTHER_CODE_J = 4, f.OTHER_TARGET[2] = -2.25, f.WEIGHT[8] = 0.125;
    for (int j = 1; j <= 7; ++j) p.EXTERNAL_MATRICES.at(7, 2, j) = 0.5 * j;
    const int i = add({32, 3, 0, 10, 0.25, 0, 0, 0, "TMAP"});
    (void)i;
    HigherOrder& h = p.HIGHER_ORDER;
    h.SLOT_ORDER[3] = 3;
    for (int r = 1; r <= 6; ++r) h.FIRST_ORDER[3](r, r) = 1.0 + 0.125 * r;
    h.T(3, 2, 5) = -0.75;
    h.U(3, 4, 56) = 1.5e-3;
    p.ELEMENT_TABLE.code(4, 4) = 9;  // Q1's code in the other fit set
  }
};

std::vector<std::string> lines_of(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The same file but for the date line.
void expect_same_file(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (n != 1) EXPECT_EQ(a[n], b[n]) << "line " << n + 1;
  }
}

TEST(ExchangeImport, LineWrittenAndReadBackIsTheSameLine) {
  FullLine first;
  Program& p = first.p;
  const std::string file = first.t.dir.file("line.jix");
  ASSERT_EQ(EXPORT(p, file, "M", 1, 0, 0), 1);
  const std::string written = first.t.dir.read("line.jix");

  for (int set : {1, 2}) {
    TestProgram t;
    Program& q = t.p();
    select_language(q, 'D');
    q.CALC_CONTROL.ACTIVE_FIT_SET = static_cast<std::int16_t>(set);
    ASSERT_EQ(IMPORT(q, file, "m", 1, 1), 1) << t.output();
    const ElementTable& a = p.ELEMENT_TABLE;
    const ElementTable& b = q.ELEMENT_TABLE;
    ASSERT_EQ(b.count, a.count);
    EXPECT_EQ(b.label(4), a.label(4));
    EXPECT_DOUBLE_EQ(b.param(4, 5), a.param(4, 5));
    EXPECT_EQ(b.code(4, 2 + set), 5);  // fit set 1's code
    EXPECT_EQ(b.code(4, 5 - set), 9);
    EXPECT_EQ(b.second_text(12).trimmed(), "BLK");  // reference
    EXPECT_EQ(b.second_text(14).trimmed(), "FGEN1");  // buncher's generator
    EXPECT_DOUBLE_EQ(b.param(14, 4), 0.0);
    EXPECT_EQ(b.ELEMENT_NOMEN[2].trimmed(), "NOMEN-THIN-LENS1");
    EXPECT_DOUBLE_EQ(b.param(8, 6), 1.25);  // matrix element
    EXPECT_DOUBLE_EQ(b.param(30, 8), 5.0);  // attribute's parameter 8
    EXPECT_EQ(q.BEAM_STATE.mass_number, 238);
    EXPECT_NEAR(q.BEAM_STATE.velocity, 15.54321, 1e-5);
    EXPECT_NEAR(q.BEAM_STATE.S(1, 1), 4.0, 1e-12);
    EXPECT_NEAR(q.BEAM_STATE.start_trajectory[1], -0.2, 1e-12);
    const FitConstraints& f = q.FIT_CONSTRAINTS;
    const FitRow& r1 = f.row[1];
    EXPECT_EQ(set == 1 ? r1.CODE_J : r1.OTHER_CODE_J, 2);
    EXPECT_DOUBLE_EQ(set == 1 ? f.OTHER_TARGET[2] : f.TARGET[2], -2.25);
    EXPECT_DOUBLE_EQ(q.EXTERNAL_MATRICES.at(7, 2, 7), 3.5);
    EXPECT_EQ(q.HIGHER_ORDER.SLOT_ORDER[3], 3);
    EXPECT_DOUBLE_EQ(q.HIGHER_ORDER.T(3, 2, 5), -0.75);
    EXPECT_DOUBLE_EQ(q.HIGHER_ORDER.U(3, 4, 56), 1.5e-3);
    EXPECT_DOUBLE_EQ(q.HIGHER_ORDER.FIRST_ORDER[3](6, 6), 1.75);

    // Written again, the file is the same but for its date line.
    const std::string again = t.dir.file("again.jix");
    ASSERT_EQ(EXPORT(q, again, "M", 1, 0, 0), 1);
    expect_same_file(lines_of(written), lines_of(t.dir.read("again.jix")));

    // The text is kept for the update: the whole file, the end line last.
    EXPECT_TRUE(q.IMPORT_STATE.text.stored);
    EXPECT_EQ(q.IMPORT_STATE.text.count, static_cast<int>(lines_of(written).size()));
    EXPECT_EQ(q.IMPORT_STATE.text.section_start[17], q.IMPORT_STATE.text.count);
  }
}

TEST(ExchangeImport, AppendPutsTheFileBehindTheLineAndKeepsNoText) {
  FullLine line;
  Program& p = line.p;
  const std::string file = line.t.dir.file("line.jix");
  ASSERT_EQ(EXPORT(p, file, "M", 1, 0, 0), 1);
  const int n = p.ELEMENT_TABLE.count;
  const double velocity = p.BEAM_STATE.velocity;
  p.BEAM_STATE.velocity = 10.0;
  ASSERT_EQ(IMPORT(p, file, "M", 3, 1), 1);
  // The attribute set "AT" is in the line already: the file's set merges with it.
  EXPECT_EQ(p.ELEMENT_TABLE.count, n + (n - 1) - 1);
  EXPECT_EQ(p.ELEMENT_TABLE.label(n + 3), "Q1");
  EXPECT_EQ(p.ELEMENT_TABLE.label(p.ELEMENT_TABLE.count), "TMAP");
  EXPECT_EQ(p.BEAM_STATE.velocity, 10.0);  // no beam in append mode
  EXPECT_FALSE(p.IMPORT_STATE.text.stored);
  (void)velocity;
}

TEST(ExchangeImport, AppendedCouplingsFollowTheirPartners) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  t.dir.write("c.jix",
              "$ELEMENTE           (3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)\n"
              "   QA               504   3   1         100.0000     0.0010000000       0.000       0.000   0\n"
              "   QB               497   3   1         100.0000     0.0010000000       0.000       0.000   0\n"
              "   QC               502   3   1         100.0000     0.0010000000       0.000       0.000   0\n"
              "$$\n");
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 300;
  for (int i = 2; i <= 300; ++i) e.type(i) = 2;
  ASSERT_EQ(IMPORT(p, t.dir.file("c.jix"), "M", 3, 1), 1);
  EXPECT_EQ(e.count, 303);
  EXPECT_EQ(e.coupling(301), 500 + 303);
  EXPECT_EQ(e.coupling(303), 500 + 301);
  EXPECT_EQ(e.coupling(302), 0);  // 500 − 302: no longer a coupling code
  EXPECT_NE(t.output().find("Kopplung"), std::string::npos);
}

TEST(ExchangeImport, RecordKindsOfAHandWrittenFile) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 3;
  e.param(2, 8) = 7.0;
  e.ELEMENT_NOMEN[2] = "OLDNAME";
  t.dir.write("k.jix",
              "$VERSION              7.07.07-W  vom  03.03.2015\r\n"
              "$ELEMENTE           (3X,a16,3I4,F17.4,F17.10,2F12.3,I4)\r\n"
              "   M9                     9            0.5000000       -0.1250000        1.2500000        0.7500000\r\n"
              "   AT                 0  38   3        1.0000000        2.0000000        3.0000000        4.0000000        5.0000000   0\r\n"
              "                      0  38   3        6.0000000\r\n"
              "   AT                 0  38   3        9.0000000\r\n"
              "                      0  38   3        9.0000000\r\n"
              "   BAD               x1   3\r\n"
              "   MK                -2  16   4          10.0000      20.00000000     0.50000       2.000   7\r\n"
              "$UNBEKANNT\r\n"
              "   IGNORED            0   2   1         100.0000\r\n"
              "$$ - Ende der Fahnenstange -\r\n"
              "$ELEMENTE\r\n"
              "   NEVER              0   2   1\r\n");
  ASSERT_EQ(IMPORT(p, t.dir.file("k.jix"), "M", 1, 3), 1);
  ASSERT_EQ(e.count, 5) << t.output();
  EXPECT_EQ(e.type(2), 9);
  EXPECT_DOUBLE_EQ(e.param(2, 5), -0.125);
  EXPECT_DOUBLE_EQ(e.param(2, 8), 0.0);  // nothing of the element it replaced
  EXPECT_TRUE(e.ELEMENT_NOMEN[2].is_blank());
  EXPECT_DOUBLE_EQ(e.param(4, 4), 6.0);  // the repeated set was merged
  EXPECT_EQ(e.type(5), 16);
  EXPECT_EQ(e.coupling(5), 0);  // marker code with second mode 3
  EXPECT_NE(t.output().find(" +++ Fehler in Zeile    8:    BAD"), std::string::npos) << t.output();
  EXPECT_FALSE(e.label(5) == "IGNORED");
}

// A type code that no element has (0, 41 to 712, 794 and above, negatives beyond −40) would make an
// element that every walk and the optics pass over: its line is named and left out, as a line whose
// type field holds a letter is. Types 1 to 40, switched off or parked (753 ± t), are elements.
TEST(ExchangeImport, TypeCodesThatNoElementHasAreNamedAndLeftOut) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'E');
  const std::string format = "$ELEMENTE           (3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)\n";
  const auto line = [](std::string_view label, int code) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "   %-16s   0%4d   1         100.0000\n", std::string(label).c_str(), code);
    return std::string(buffer);
  };
  const int refused[] = {0, 41, 99, -99, 712, 794, -754};
  const int taken[] = {2, 40, -40, 754, 713, 793};
  std::string file = format;
  for (int code : refused) file += line("NONE" + std::to_string(code), code);
  for (int code : taken) file += line("TAKEN" + std::to_string(code), code);
  t.dir.write("t.jix", file + "$$\n");
  ASSERT_EQ(IMPORT(p, t.dir.file("t.jix"), "M", 1, 1), 1) << t.output();
  const ElementTable& e = p.ELEMENT_TABLE;
  ASSERT_EQ(e.count, 1 + 6) << t.output();
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(e.type(2 + k), taken[k]);
    EXPECT_EQ(e.label(2 + k).trimmed(), "TAKEN" + std::to_string(taken[k]));
  }
  for (int k = 0; k < 7; ++k) {
    char said[96];
    std::snprintf(said, sizeof said, " +++ error in line%5d:    NONE%d", k + 2, refused[k]);
    EXPECT_NE(t.output().find(said), std::string::npos) << said << "\n" << t.output();
    std::snprintf(said, sizeof said, "      no element has the type code%7d\n", refused[k]);
    EXPECT_NE(t.output().find(said), std::string::npos) << said;
  }
}

// Every element the exporter writes comes back as it was: type 40 in the record the import reads
// for it, and parked elements in the record of their type (an attribute in its table layout, a
// multipole with its reference name in the length field).
TEST(ExchangeImport, Type40AndParkedElementsSurviveTheirRoundTrip) {
  TestProgram first;
  Program& p = first.p();
  select_language(p, 'D');
  ElementTable& e = p.ELEMENT_TABLE;
  start_line(p);
  const auto add = [&](int type, int subtype, std::string_view label, std::array<double, 5> v) {
    return append_element(p, type, subtype, label, v);
  };
  add(2, 1, "D1", {100.0, 0, 0, 0, 0});
  add(40, 2, "T40", {250.0, 0.125, 30.0, 20.0, 0});
  add(-40, 3, "T40OFF", {12.5, -0.5, 0, 0, 0});
  add(753 + 38, 3, "ATPARK", {1.0, 2.0, 3.0, 4.0, 5.0});
  const int m = add(753 + 21, 2, "MPARK", {0, 1.5e-3, 30.0, 30.0, 0});
  e.second_text(m) = "REFLINE";
  add(2, 1, "D2", {300.0, 0, 0, 0, 0});
  const std::string file = first.dir.file("park.jix");
  ASSERT_EQ(EXPORT(p, file, "M", 1, 0, 0), 1);

  TestProgram second;
  Program& q = second.p();
  select_language(q, 'D');
  ASSERT_EQ(IMPORT(q, file, "M", 1, 1), 1);
  EXPECT_EQ(second.output().find("Fehler"), std::string::npos) << second.output();
  const ElementTable& b = q.ELEMENT_TABLE;
  ASSERT_EQ(b.count, e.count);
  for (int i = 2; i <= e.count; ++i) {
    SCOPED_TRACE(e.label(i).trimmed());
    EXPECT_EQ(b.label(i), e.label(i));
    EXPECT_EQ(b.type(i), e.type(i));
    EXPECT_EQ(b.subtype(i), e.subtype(i));
    EXPECT_EQ(b.second_text(i), e.second_text(i));
    for (int k = 4; k <= 8; ++k) EXPECT_DOUBLE_EQ(b.param(i, k), e.param(i, k)) << "parameter " << k;
  }
  const std::string again = second.dir.file("again.jix");
  ASSERT_EQ(EXPORT(q, again, "M", 1, 0, 0), 1);
  expect_same_file(lines_of(first.dir.read("park.jix")), lines_of(second.dir.read("again.jix")));
}

// The compact export writes the label of a run of drifts to the right of its field; read back it
// starts at its first character, so that the next compact export writes it again.
TEST(ExchangeImport, MergedDriftLabelsAreReadFromTheirFirstCharacter) {
  TestProgram first;
  Program& p = first.p();
  select_language(p, 'D');
  start_line(p);
  for (const auto& [type, length, label] : {std::tuple{2, 100.0, "DA"}, std::tuple{2, 200.0, "DLONG"},
                                            std::tuple{3, 250.0, "QF"}, std::tuple{2, 300.0, ""}})
    append_element(p, type, 1, label, {length, 0, 0, 0, 0});
  ASSERT_EQ(EXPORT(p, first.dir.file("c.jix"), "M", 3, 0, 0), 1);
  const std::string written = first.dir.read("c.jix");
  EXPECT_NE(written.find("\r\n           DLONG      0   2   1         300.0000"), std::string::npos) << written;

  TestProgram second;
  Program& q = second.p();
  select_language(q, 'D');
  second.dir.write("c.jix", written);
  ASSERT_EQ(IMPORT(q, second.dir.file("c.jix"), "M", 1, 1), 1);
  ASSERT_EQ(q.ELEMENT_TABLE.count, 4);
  EXPECT_EQ(q.ELEMENT_TABLE.label(2), "DLONG");
  ASSERT_EQ(EXPORT(q, second.dir.file("again.jix"), "M", 3, 0, 0), 1);
  // The same records; only the count of the summary line is that of the elements read.
  const std::vector<std::string> a = lines_of(written), b = lines_of(second.dir.read("again.jix"));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t n = 2; n < a.size(); ++n)
    if (a[n].find("Elemente, Gesamt") == std::string::npos) EXPECT_EQ(a[n], b[n]) << "line " << n + 1;
}

TEST(ExchangeImport, FileOfTheEarlierBuildIsReadAndLeftUpgraded) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  t.dir.write("old.jix", data_file("all_types_earlier_modes1_3.jix"));
  ASSERT_EQ(IMPORT(p, t.dir.file("old.jix"), "M", 1, 1), 1) << t.output();
  const ElementTable& a = p.ELEMENT_TABLE;
  EXPECT_EQ(a.label(4), "Q1");
  EXPECT_EQ(a.second_text(12).trimmed(), "BLK");
  EXPECT_EQ(a.ELEMENT_NOMEN[2].trimmed(), "NOMEN-TH");
  EXPECT_DOUBLE_EQ(a.param(8, 4), 0.5);
  EXPECT_DOUBLE_EQ(a.param(29, 6), 0.125);

  const std::vector<std::string> neu = lines_of(t.dir.read("old.jix.neu"));
  ASSERT_GT(neu.size(), 10u);
  std::size_t v = 0;
  while (v < neu.size() && neu[v].rfind("$VERSION", 0) != 0) ++v;
  ASSERT_LT(v, neu.size());
  EXPECT_EQ(neu[v].substr(20, 32), "  7.07.07-W  vom  03.03.2015");
  EXPECT_EQ(neu[v + 1].rfind("$KOPF", 0), 0u);
  std::size_t e = v;
  while (e < neu.size() && neu[e].rfind("$ELEMENTE", 0) != 0) ++e;
  ASSERT_LT(e + 5, neu.size());
  EXPECT_EQ(neu[e].size(), 110u);
  for (std::size_t r = 1; r <= 4; ++r) EXPECT_EQ(neu[e + r][0], '!');
  EXPECT_EQ(neu[e + 5].rfind("   LENS1            ", 0), 0u);

  TestProgram u;
  Program& q = u.p();
  select_language(q, 'D');
  u.dir.write("new.jix", t.dir.read("old.jix.neu"));
  ASSERT_EQ(IMPORT(q, u.dir.file("new.jix"), "M", 1, 1), 1) << u.output();
  EXPECT_FALSE(std::filesystem::exists(u.dir.file("new.jix.neu")));
  const ElementTable& b = q.ELEMENT_TABLE;
  ASSERT_EQ(b.count, a.count);
  for (int i = 2; i <= a.count; ++i) {
    EXPECT_EQ(b.label(i), a.label(i)) << i;
    EXPECT_EQ(b.ELEMENT_CODES[i], a.ELEMENT_CODES[i]) << i;
    EXPECT_EQ(b.second_text(i), a.second_text(i)) << i;
    EXPECT_EQ(b.ELEMENT_NOMEN[i], a.ELEMENT_NOMEN[i]) << i;
    for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(b.ELEMENT_PARAMS[i][static_cast<std::size_t>(k)], a.ELEMENT_PARAMS[i][static_cast<std::size_t>(k)]) << i << " " << k;
  }
}

TEST(ExchangeImport, EarlierBuildReadsItsOwnFileWithoutUpgrade) {
  AllTypesProgram first('D', {}, BuildVariant::Earlier);
  const std::string file = first.t.dir.file("e.jix");
  ASSERT_EQ(EXPORT(first.p, file, "M", 1, 0, 0), 1);
  TestProgram t({}, BuildVariant::Earlier);
  Program& q = t.p();
  select_language(q, 'D');
  ASSERT_EQ(IMPORT(q, file, "M", 1, 1), 1) << t.output();
  EXPECT_EQ(q.ELEMENT_TABLE.count, first.p.ELEMENT_TABLE.count);
  EXPECT_FALSE(std::filesystem::exists(file + ".neu"));
  EXPECT_EQ(IMPORT(q, file, "G", 1, 1), 0);  // no GICOSY kind in the earlier build
  const std::string again = t.dir.file("again.jix");
  ASSERT_EQ(EXPORT(q, again, "M", 1, 0, 0), 1);
  expect_same_file(lines_of(first.t.dir.read("e.jix")), lines_of(t.dir.read("again.jix")));
}

// The earlier build reads the records of a later version's file with its own layouts of eight-
// character labels; a record whose layout it does not read (the references, the matrices of types
// 9 and 10, the tables of types 37 to 39) is named with its line and left out, the others are read.
TEST(ExchangeImport, EarlierBuildNamesTheRecordsOfALaterLayoutItCannotRead) {
  TestProgram t({}, BuildVariant::Earlier);
  Program& p = t.p();
  select_language(p, 'E');
  const std::string later = data_file("all_types_mode1.jix");
  t.dir.write("later.jix", later);
  ASSERT_EQ(IMPORT(p, t.dir.file("later.jix"), "M", 1, 1), 1);
  const std::vector<std::string> lines = lines_of(later);
  int records = 0;
  std::size_t first = 0;
  while (first < lines.size() && lines[first].rfind("$ELEMENTE", 0) != 0) ++first;
  for (std::size_t n = first + 1; n < lines.size() && lines[n][0] != '$'; ++n) {
    if (lines[n][0] == '!') continue;
    ++records;
    const std::string label = lines[n].substr(3, 4);
    if (label != "M1  " && label != "REF1" && label != "GR  " && label != "AT  ") continue;
    char said[64];
    std::snprintf(said, sizeof said, " +++ error in line%5d:    %s", static_cast<int>(n) + 1, label.c_str());
    const std::size_t at = t.output().find(said);
    ASSERT_NE(at, std::string::npos) << said << "\n" << t.output();
    EXPECT_EQ(t.output().find("      the record has the layout of another version, which this program does not read\n", at),
              t.output().find('\n', at) + 1);
  }
  EXPECT_EQ(p.ELEMENT_TABLE.count, 1 + records - 4) << t.output();
  std::size_t said = 0;
  for (std::size_t at = t.output().find("error in line"); at != std::string::npos; at = t.output().find("error in line", at + 1)) ++said;
  EXPECT_EQ(said, 4u) << t.output();
}

TEST(ExchangeImport, FaultsOfTheFileAndItsName) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  std::string card;
  int unit = 0;
  INIT_GETNAME(p, SLOT_INPUT_FILE, card, unit);

  // A missing file: the message, −1, and no file made.
  EXPECT_EQ(IMPORT(p, t.dir.file("none.jix"), "M", 1, 1), -1);
  EXPECT_NE(t.output().find("File ging nicht zu öffnen" + std::string()), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("none.jix")));
  EXPECT_EQ(IMPORT(p, "x", "Q", 1, 1), 0);

  // More than 4000 lines: read, not kept; a tab is warned about; the card file keeps its slot.
  const std::string format = "$ELEMENTE           (3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)\n";
  const std::string drift = "   D                  0   2   1         100.0000\n";
  std::string big = format + "!\ttab\n" + drift;
  for (int n = 0; n < 4000; ++n) big += "!\n";
  big += "$$\n";
  t.dir.write("big.jix", big);
  ASSERT_EQ(IMPORT(p, t.dir.file("big.jix"), "M", 1, 1), 1);
  EXPECT_FALSE(p.IMPORT_STATE.text.stored);
  EXPECT_EQ(p.ELEMENT_TABLE.count, 2);
  EXPECT_NE(t.output().find("tab"), std::string::npos);
  std::string after;
  INIT_GETNAME(p, SLOT_INPUT_FILE, after, unit);
  EXPECT_EQ(after, card);

  // 19999 element lines fill the table up to element 20000; one more, and the file does not fit:
  // said once, and nothing of it is taken.
  std::string full = format;
  for (int n = 0; n < MAX_ELEMENTS - 1; ++n) full += drift;
  t.dir.write("full.jix", full);
  ASSERT_EQ(IMPORT(p, t.dir.file("full.jix"), "M", 1, 1), 1);
  EXPECT_EQ(p.ELEMENT_TABLE.count, MAX_ELEMENTS);
  p.ELEMENT_TABLE.count = 5;
  t.dir.write("over.jix", full + drift);
  const std::size_t before = t.output().size();
  ASSERT_EQ(IMPORT(p, t.dir.file("over.jix"), "M", 1, 1), -1);
  EXPECT_EQ(p.ELEMENT_TABLE.count, 5);
  const std::string said = t.output().substr(before);
  const std::size_t first = said.find("kein Platz");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(said.find("kein Platz", first + 1), std::string::npos);
  EXPECT_NE(said.find("Import abgelehnt"), std::string::npos);
}

TEST(ExchangeImport, ElementLinesWithNumbersThatAreNoFiniteValuesAreReportedAndSkipped) {
  const std::string format = "$ELEMENTE           (3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)\n";
  for (const std::string strength : {"NaN", "Infinity", "-Inf", "1e400"}) {
    SCOPED_TRACE(strength);
    TestProgram t;
    Program& p = t.p();
    select_language(p, 'E');
    std::string bad = "   QF                 0   3   1         200.0000" + std::string(17 - strength.size(), ' ') + strength;
    t.dir.write("n.jix", format + "   D1                 0   2   1         100.0000\n" + bad + "\n" +
                             "   D2                 0   2   1         300.0000\n$$\n");
    ASSERT_EQ(IMPORT(p, t.dir.file("n.jix"), "M", 1, 1), 1);
    EXPECT_NE(t.output().find(" +++ error in line    3:    QF"), std::string::npos) << t.output();
    ASSERT_EQ(p.ELEMENT_TABLE.count, 3);
    EXPECT_EQ(p.ELEMENT_TABLE.label(3), "D2");
    EXPECT_DOUBLE_EQ(p.ELEMENT_TABLE.param(3, 4), 300.0);
  }
}

TEST(ExchangeImport, AnElementFormatThatReadsNoElementGivesWayToTheStandardFormat) {
  for (const std::string format : {"(FOO)", "(F5.1)", "(3X,a16,3I4,F17.4"}) {
    SCOPED_TRACE(format);
    TestProgram t;
    Program& p = t.p();
    select_language(p, 'E');
    t.dir.write("f.jix", "$ELEMENTE           " + format + "\n" +
                             "   QF1                1   3   1         200.0000    -0.0035999999      30.000      30.000   0\n"
                             "   D                  0   2   1         100.0000                                            0\n$$\n");
    ASSERT_EQ(IMPORT(p, t.dir.file("f.jix"), "M", 1, 1), 1);
    EXPECT_NE(t.output().find("the standard format is taken"), std::string::npos) << t.output();
    ASSERT_EQ(p.ELEMENT_TABLE.count, 3);
    EXPECT_EQ(p.ELEMENT_TABLE.label(2), "QF1");
    EXPECT_DOUBLE_EQ(p.ELEMENT_TABLE.param(2, 5), -0.0035999999);
    EXPECT_DOUBLE_EQ(p.ELEMENT_TABLE.param(3, 4), 100.0);
  }
}

TEST(ExchangeImport, CommandLinesAreShownWithTheirControlCharactersAndRunOnTheWholeLine) {
  TestProgram t("y\n");
  Program& p = t.p();
  select_language(p, 'E');
  std::vector<std::string> run;
  int count_seen = 0;
  p.IMPORT_STATE.readers.TARVO_CALL = [&](Program& q, int, std::string_view text) {
    run.emplace_back(text);
    count_seen = q.ELEMENT_TABLE.count;
    return 0;
  };
  const std::string hidden = "EXPORT,'h.jix','M',1,0,0,'\x1b[2K\rAELE,1,2'";
  t.dir.write("c.jix", "$COMMANDS\n" + hidden + "\n$ELEMENTE\n   D                  0   2   1         100.0000\n$$\n");
  ASSERT_EQ(IMPORT(p, t.dir.file("c.jix"), "M", 1, 1), 1);
  const std::string shown = "EXPORT,'h.jix','M',1,0,0,'^[[2K\\rAELE,1,2'";
  EXPECT_NE(t.output().find("IMPORT:  The import file holds command lines. Shall they be run?\n2: " + shown), std::string::npos)
      << t.output();
  EXPECT_NE(t.output().find(" import, line    2: " + shown), std::string::npos) << t.output();
  EXPECT_EQ(t.output().find('\x1b'), std::string::npos);
  EXPECT_EQ(t.output().find('\r'), std::string::npos);
  ASSERT_EQ(run, std::vector<std::string>{hidden});  // the command itself as the file has it
  EXPECT_EQ(count_seen, 2);                          // after the whole file was taken

  EXPECT_EQ(visible_text("a\tb\nc\x7f\x9b\x01\xe4"), "a\\tb\\nc^?\\x9B^A\xe4");
}

TEST(ExchangeImport, ImportsOfEveryKindLeaveTheCardFileSlotAndMarkTheOpticsForRecalculation) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'E');
  std::string card;
  int unit = 0;
  INIT_GETNAME(p, SLOT_INPUT_FILE, card, unit);
  ASSERT_EQ(card.substr(0, 9), "card.dat ");
  int read = 0;
  p.IMPORT_STATE.readers.TRANSPORT_IMPORT = [&read](Program&, int) { return ++read; };
  p.IMPORT_STATE.readers.GICOSY_EIN = [&read](Program&, std::string_view, int) { return ++read; };
  t.dir.write("t.out", "listing\n");
  t.dir.write("g.dat", "listing\n");
  t.dir.write("m.jix", "$ELEMENTE\n   D                  0   2   1         100.0000\n$$\n");
  for (const auto& [file, type, code] : {std::tuple{"t.out", "T", 2}, std::tuple{"m.jix", "M", 1},
                                         std::tuple{"g.dat", "G", 13}, std::tuple{"m.jix", "M", 1}}) {
    SCOPED_TRACE(file);
    p.CALC_CONTROL.MATRICES_STALE = false;
    p.CALC_CONTROL.RESULTS_STALE = false;
    EXPECT_EQ(IMPORT(p, t.dir.file(file), type, 1, 1), code);
    std::string after;
    INIT_GETNAME(p, SLOT_INPUT_FILE, after, unit);
    EXPECT_EQ(after, card);
    EXPECT_TRUE(p.CALC_CONTROL.MATRICES_STALE);
    EXPECT_TRUE(p.CALC_CONTROL.RESULTS_STALE);
  }
  EXPECT_EQ(read, 2);
}

// A mirrored block runs forward and then backward; the face in front of the dipole carries the
// field radius (1900 mm, the field Bρ/1.9 m) while the dipole's own radius (1500 mm) gives its
// geometry. The expanded line of modes 2, 3 and 9 must give each pass of the magnet that field, as
// the engine does: the face in front of each dipole of the file, read back, names 1900 mm, and the
// line read back has the matrix and end ray of the line before the export. Both builds.
class MirroredDipole : public ::testing::TestWithParam<BuildVariant> {};

TEST_P(MirroredDipole, EveryPassOfTheMagnetKeepsItsField) {
  const BuildVariant variant = GetParam();
  struct Line : OpticsLine {
    explicit Line(BuildVariant v) : OpticsLine(v) {}
    void TestBody() override {}
  } line(variant);
  Program& p = line.p;
  ElementTable& e = line.table;
  constexpr double field_radius = 1900.0;  // mm
  line.c.CALC_DIMENSION = 6;
  line.b.start_trajectory = {1.5, 0.0, 0.0, 0.0, 0.0, 0.0};
  line.drift(300);
  line.add(13, 0, 0, -1, "MIR");
  line.drift(200);
  e.param(line.add(7, 15.0, field_radius, 0, "FIN"), 7) = 30.0;
  line.add(5, 20.0, 1500.0, 0, "BM");
  e.param(line.add(7, -5.0, 0.0, 0, "FOUT"), 7) = 20.0;
  line.add(3, 250.0, 0.002, 0, "QA");
  line.add(13, 0, 0, 0, "");
  line.drift(400);
  ASSERT_EQ(line.run(), 0);
  const Matrix6 before = line.R();
  const std::array<double, 6> ray_before = p.BEAM_STATE.running_trajectory;

  for (int mode : {2, 3, 9}) {
    SCOPED_TRACE(mode);
    const std::string file = line.t.dir.file("mirror" + std::to_string(mode) + ".jix");
    ASSERT_EQ(EXPORT(p, file, "M", mode, 0, 0), 1) << line.output();
    TestProgram t("", variant);
    Program& q = t.p();
    select_language(q, 'D');
    INITB(q);
    ASSERT_EQ(IMPORT(q, file, "M", 1, 1), 1) << t.output();
    ElementTable& b = q.ELEMENT_TABLE;
    VARUS(q);
    int dipoles = 0;
    for (int i = 2; i <= b.count; ++i) {
      if (b.type(i) != 5) continue;
      ++dipoles;
      ASSERT_EQ(b.type(i - 1), 7) << "element " << i;
      EXPECT_DOUBLE_EQ(b.param(b.subtype(i - 1), 5), field_radius) << "dipole " << i;
      EXPECT_DOUBLE_EQ(b.param(i, 5), 1500.0);
    }
    EXPECT_EQ(dipoles, 2);
    q.BEAM_STATE = p.BEAM_STATE;
    q.CALC_CONTROL.CALC_DIMENSION = 6;
    q.CALC_CONTROL.END_ELEMENT = b.count;
    ASSERT_EQ(MATRIX(q), 0);
    const Matrix6& after = q.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    for (int r = 1; r <= 6; ++r) {
      for (int k = 1; k <= 6; ++k) EXPECT_NEAR(after(r, k), before(r, k), 1e-7 * std::max(1.0, std::fabs(before(r, k)))) << r << k;
      EXPECT_NEAR(q.BEAM_STATE.running_trajectory[static_cast<std::size_t>(r - 1)], ray_before[static_cast<std::size_t>(r - 1)], 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, MirroredDipole, ::testing::Values(BuildVariant::Later, BuildVariant::Earlier));

}  // namespace
}  // namespace tarvo::testing
