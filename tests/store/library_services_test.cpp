// The services around the library: the compress, stored quadrupole settings, the stores of
// matrices and acceptances with their journal, the job result file, the card file, the DIR
// listing, the macro menu table and the guard of "&" substitution.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "interp/file_names.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "model/undo_journal.h"
#include "store/card_file.h"
#include "store/job_results.h"
#include "store/library_compress.h"
#include "store/library_fixture.h"
#include "store/library_listings.h"
#include "store/macro_menus.h"
#include "store/matrix_stores.h"
#include "store/quadrupole_settings.h"
#include "store/system_record.h"
#include "store/system_selection.h"

namespace tarvo {
namespace {

using testing::counting;
using testing::LibraryProgram;

// Every test here runs in German, and slots 2, 3, 4, 6, 10, 11 and 14 name files in the scratch
// folder, so all store, journal and card files stay inside it.
struct Services : ::testing::Test {
  LibraryProgram a;
  Program& p = a.p;
  void SetUp() override {
    select_language(p, 'D');
    for (const auto& [slot, name] : {std::pair{2, "orkusm"}, {3, "orkuse"}, {4, "orkusa"}, {6, "jorabel"},
                                     {10, "card.dat"}, {11, "punch"}, {14, "orkbkup"}}) {
      int unit = 0;
      INIT_SETNAME(p, slot, a.t.dir.file(name), unit);
    }
  }
  // Sets the keyword the session loop would have read; each call of LESM or LESM_SAVM below is
  // preceded by one.
  void keyword(std::string_view k) { p.SESSION_LOOP_STATE.CUR_KEYWORD = k; }
  // Quadrupoles (type 3) at elements 3, 5, 7 and 9 between drifts.
  void quadrupole_line() {
    ElementTable& t = p.ELEMENT_TABLE;
    t.count = 10;
    for (int i = 1; i <= 10; ++i) {
      t.type(i) = i >= 3 && i % 2 == 1 ? 3 : 2;
      // Slot 1 holds 0.001 times the element number, so the quadrupole at element 3 carries 0.003.
      t.slot(i, 1) = 0.001 * i;
    }
    // With the end element at 10, all four quadrupoles lie in range.
    p.CALC_CONTROL.END_ELEMENT = 10;
  }
};

TEST_F(Services, CompressGivesBackAbandonedRoomAndKeepsOrShrinksReservations) {
  ASSERT_EQ(a.open(), 0);
  auto words = counting(30);
  words.push_back(50);
  // With a negative number the last word is the reservation: 30 words are stored in an area booked
  // for 50.
  ASSERT_EQ(a.put(-120, words), LIB_DONE);
  ASSERT_EQ(a.put(121, counting(10)), LIB_DONE);
  // A length of 0 deletes set 121, leaving its area booked until a compress.
  ASSERT_EQ(a.put(121, {}, 0), LIB_DONE);
  ASSERT_EQ(a.put(122, counting(10, 7)), LIB_DONE);
  int status = -1;
  // Command 6 is the compress that keeps every reservation.
  RAMCOM(p, 6, status);
  ASSERT_EQ(status, 0);
  // The three extra words are the reservation and the positions of the length word and the last
  // booked word: 4005 plus 50 gives 4055.
  EXPECT_EQ(a.get(-120, 30, status), [] {
    auto w = counting(30);
    w.insert(w.end(), {50, 4005, 4055});
    return w;
  }());
  a.get(121, 10, status);
  EXPECT_EQ(status, LIB_MISSING) << "deleted sets do not come back";
  // Index 11 of a 10-word set is its start: 4056 lies right after 120's area, so deleted set 121's
  // room was given back.
  EXPECT_EQ(a.get(-122, 10, status)[11], 4056);

  // Command 7 shrinks each reservation, so the reservation word of set 120 (index 30) drops from
  // 50 to its stored 30.
  RAMCOM(p, 7, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(a.get(-120, 30, status)[30], 30) << "the reservation shrinks to the stored length";
  EXPECT_EQ(a.get(122, 10, status), counting(10, 7));

  RAMCOM(p, 3, status);
  EXPECT_EQ(status, 0) << "other commands do nothing";
}

// A compress cut short once its index is marked as being rebuilt: the file holds the marked fresh
// index in record 1 and the old index after it, and the backup is whole. The next open finishes
// the compress only from the backup of that same compress.
TEST(InterruptedCompress, GoesOnOnlyFromTheBackupOfThatCompress) {
  namespace fs = std::filesystem;
  LibraryProgram a;
  ASSERT_EQ(a.open(), 0);
  ASSERT_EQ(a.put(120, counting(30)), LIB_DONE);
  ASSERT_EQ(a.put(121, counting(10)), LIB_DONE);
  // Twenty words do not fit the 10-word area of set 121, so it moves and the old area stays booked
  // until a compress.
  ASSERT_EQ(a.put(121, counting(20, 5)), LIB_DONE);  // outgrows its area: the first stays abandoned
  a.flush();
  // The folder of the interrupted compress: the library as the compress found it, then its first
  // step, the fresh marked index.
  testing::ScratchDir cut;
  ASSERT_EQ(a.put(101, counting(102)), LIB_DONE);  // a directory: the new library takes its name
  a.flush();
  // The copy in the second folder is the library exactly as the compress found it.
  fs::copy_file(a.t.dir.file("rivad"), cut.file("rivad"));
  int status = -1;
  RAMCOM(a.p, 6, status);
  ASSERT_EQ(status, 0);
  // The backup written by this compress is kept as the one that matches the marked copy.
  const std::string backup = a.t.dir.read("orkbkup");
  { LibraryProgram(cut.path.string()).open(-1); }
  const std::string marked = cut.read("rivad");

  struct Case {
    const char* what;
    std::string backup;  // empty: none
  };
  // A later compress writes another backup, after a set outgrew its place again.
  ASSERT_EQ(a.put(121, counting(40)), LIB_DONE);
  RAMCOM(a.p, 6, status);
  // The cut and the extended backup differ from the right one by the same 28 bytes at the end.
  const Case refused[] = {{"no backup", ""},
                          {"the backup of another compress", a.t.dir.read("orkbkup")},
                          {"the backup cut before its mark", backup.substr(0, backup.size() - 28)},
                          {"the backup with bytes after its mark", backup + backup.substr(0, 28)}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    // The backup is removed at the start of every pass, so no earlier case's file is left over.
    fs::remove(cut.file("orkbkup"));
    if (!c.backup.empty()) cut.write("orkbkup", c.backup);
    LibraryProgram b(cut.path.string());
    // Opening still answers 0, but the library is read only and its marked file stays unchanged.
    EXPECT_EQ(b.open(), 0);
    EXPECT_EQ(library_state(b.p), LIBRARY_READ_ONLY);
    EXPECT_EQ(cut.read("rivad"), marked) << "the library keeps its mark for the right backup";
  }

  // The backup gone between the open and the reload: the emptied index is never flushed.
  cut.write("orkbkup", backup);
  {
    LibraryProgram gone(cut.path.string());
    // With the matching backup the open answers 1, and the reload is left to RAMCOM with command
    // 1.
    ASSERT_EQ(gone.open(), 1);
    fs::remove(cut.file("orkbkup"));
    RAMCOM(gone.p, 1, status);
    // Without the backup the reload answers 2, and the flush answers -1 without writing.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(gone.flush(), -1);
    EXPECT_EQ(cut.read("rivad"), marked);
  }

  cut.write("orkbkup", backup);
  LibraryProgram b(cut.path.string());
  ASSERT_EQ(b.open(), 1);
  RAMCOM(b.p, 1, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(b.get(120, 30, status), counting(30));
  // Set 101 ends at 4107 and set 120 runs from 4108 to 4138, so set 121 starts at 4139 and its 20
  // words end at 4159.
  EXPECT_EQ(b.get(-121, 20, status), [] {
    auto w = counting(20, 5);
    w.insert(w.end(), {20, 4139, 4159});  // right behind sets 101 and 120: the abandoned area is given back
    return w;
  }());
  // The lock is released first, so the next program can open the library for writing.
  b.end();
  LibraryProgram c(cut.path.string());
  EXPECT_EQ(c.open(), 0) << "the reload removed the mark";
  EXPECT_EQ(library_state(c.p), LIBRARY_WRITABLE);
}

TEST_F(Services, QuadrupoleSettingsAreStoredAndPutBackInElementOrder) {
  ASSERT_EQ(a.open(), 0);
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET = system_set(1);
  quadrupole_line();
  keyword("SAVM");
  // With 3, LESM_SAVM stores the quadrupole values in set 4 after the current system's set: a
  // count of 4, then one 32-bit float each.
  LESM_SAVM(p, 3);
  int status = 0;
  const auto stored = a.get(system_set(1) + 4, 10, status);
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[0], 4);
  // Values are stored as float bits, so the word is reinterpreted, not converted.
  EXPECT_EQ(std::bit_cast<float>(stored[1]), 0.003f);

  ElementTable& t = p.ELEMENT_TABLE;
  // Slot 1 of every element is set to -1 so that the values LESM puts back stand out.
  for (int i = 1; i <= 10; ++i) t.slot(i, 1) = -1.0;
  p.CALC_CONTROL.END_ELEMENT = 6;
  keyword("LESM");
  LESM(p, 3);
  // The value comes back through float, so it equals 0.003f widened, not the double 0.003.
  EXPECT_EQ(t.slot(3, 1), static_cast<double>(0.003f));
  EXPECT_EQ(t.slot(5, 1), static_cast<double>(0.005f));
  // The end element is now 6, so only the quadrupoles at 3 and 5 are restored.
  EXPECT_EQ(t.slot(7, 1), -1.0) << "only up to the end element";
  EXPECT_EQ(t.slot(4, 1), -1.0) << "drifts keep their values";
  // One step back restores element 3 to -1, so the whole LESM was recorded as a single undo step.
  EXPECT_EQ(UNDO_BACK(p, 0), 1) << "one undo step";
  EXPECT_EQ(t.slot(3, 1), -1.0);

  // These calls only produce output; the checks below only require that both texts appear in it.
  LESM(p, 19);
  LESM(p, -3);
  keyword("SAVM");
  LESM_SAVM(p, -3);
  keyword("LESM");
  LESM(p, 3);
  const std::string out = a.t.output();
  EXPECT_NE(out.find(" +++ Fehler: Datei enthält den geforderten Satz nicht (LESM)"), std::string::npos);
  EXPECT_NE(out.find(" +++ Fehler: LESM mit ierr=2 aus ramdat beendet"), std::string::npos);
}

TEST_F(Services, CardFileModificationsAreTakenInTurnAndEmptyOnesRefused) {
  ASSERT_EQ(a.open(), 0);
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET = system_set(1);
  quadrupole_line();
  // The first entry carries two values and the second none.
  a.t.dir.write("card.dat",
                "MODIFIKAT.      2... JOR-ABCD-05.03.2015/09:05:03   1\n"
                "  0.150000E+01 -0.250000E-02\n"
                "MODIFIKAT.      0... JOR-ABCD-05.03.2015/09:05:03   2\n"
                "\n");
  keyword("LESM");
  // The first entry's two values go to the first two quadrupoles in order; element 7 keeps its
  // 0.007 from the line.
  LESM(p, 0);  // the card file is opened by LESM itself
  EXPECT_EQ(p.ELEMENT_TABLE.slot(3, 1), 1.5);
  EXPECT_EQ(p.ELEMENT_TABLE.slot(5, 1), static_cast<double>(-0.0025f));
  EXPECT_EQ(p.ELEMENT_TABLE.slot(7, 1), 0.007);
  // The second call reaches the entry without values: nothing changes, and a message naming LESM
  // is written.
  LESM(p, 0);  // an entry without values changes nothing
  EXPECT_EQ(p.ELEMENT_TABLE.slot(3, 1), 1.5);
  EXPECT_NE(a.t.output().find("(LESM)"), std::string::npos);
}

TEST_F(Services, MatrixAndAcceptanceStoresInMemoryAndInTheirFiles) {
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 7; ++j) p.EXTERNAL_MATRICES.at(2, i, j) = 0.1 * i + j;
  int n = 101;
  int status = 0;
  PUTM(p, n, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(p.RESULT_BUFFER.tag(), "  69    ");
  // After GETM, entry (1,1) is 1.1 rounded through float, which shows that the matrix is stored in
  // single precision.
  p.EXTERNAL_MATRICES.at(2, 1, 1) = 99.0;
  n = 101;
  PUTM_GETM(p, n, status);
  EXPECT_EQ(p.EXTERNAL_MATRICES.at(2, 1, 1), static_cast<double>(static_cast<float>(1.1)));
  EXPECT_EQ(p.EXTERNAL_MATRICES.at(2, 3, 7), 0.0) << "the offset column is not stored";
  EXPECT_TRUE(p.RUN_FLAGS.STRUCTURE_OUTPUT_PENDING);

  n = 100;
  PUTM(p, n, status);
  EXPECT_EQ(n, 101) << "100 stands for the last record";
  // After the call with -101, reading record 101 reports that the record is missing.
  n = -101;
  PUTM(p, n, status);
  n = 101;
  PUTM_GETM(p, n, status);
  EXPECT_NE(a.t.output().find("Satz nicht (GETM)"), std::string::npos);
  // Numbers 5, 0, 151 and -101 are each refused by GETM with status 1.
  for (const int refused : {5, 0, 151, -101}) {
    n = refused;
    PUTM_GETM(p, n, status);
    EXPECT_EQ(status, 1) << refused;
  }
  n = 100;
  PUTM_PUTA(p, n, status);
  EXPECT_EQ(status, 1) << "no file access of that kind yet";

  // An acceptance of the full-precision form comes back bit for bit.
  PlotRangeSet& r = p.PLOT_RANGE_SET;
  // These fractions have no exact float form, so any pass through float would fail the equality
  // checks.
  r.ACCEPTANCE_VALUES = {1.0 / 3.0, -2.0 / 7.0, 0.0, 5.0 / 11.0, 0.0, 0.0};
  r.TARGET_POINT_DEFINED = true;
  n = 2;
  PUTM_PUTA(p, n, status);
  // Store number 2 marks entry 1 of ACCEPTANCE_DEFINED.
  EXPECT_TRUE(r.ACCEPTANCE_DEFINED[1]);
  r.ACCEPTANCE_VALUES = {};
  PUTM_GETA(p, n, status);
  EXPECT_EQ(r.ACCEPTANCE_VALUES[0], 1.0 / 3.0);
  EXPECT_EQ(r.ACCEPTANCE_VALUES[3], 5.0 / 11.0);

  // A reading operation whose file is missing is switched off until its partner makes the file.
  n = 120;
  // GETS on the missing file writes the message; the following PUTS still creates the file.
  PUTM_GETS(p, n, status);
  EXPECT_NE(a.t.output().find(" +++ Fehler: ... da fehlt irgendeine Datei ..."), std::string::npos);
  PUTM_PUTS(p, n, status);
  EXPECT_TRUE(std::filesystem::exists(a.t.dir.file("orkuse")));
}

TEST_F(Services, JournalEntriesCarryTagCountNameDateAndValues) {
  // Both journal entries go to the punch file: the stored quadrupole values first, then the two
  // values given to KSTAUD.
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "ABCD";
  quadrupole_line();
  keyword("SAVM");
  LESM_SAVM(p, 0);
  const std::vector<double> values = {1.5, -0.0025};
  KSTAUD(p, "ELLIPSOID.", "ABCD", values);
  EXPECT_EQ(a.t.dir.read("punch"),
            "MODIFIKAT.      4... JOR-ABCD-05.03.2015/09:05:03   1\n"
            "  0.300000E-02  0.500000E-02  0.700000E-02  0.900000E-02\n"
            "ELLIPSOID.      2... JOR-ABCD-05.03.2015/09:05:03   2\n"
            "  0.150000E+01 -0.250000E-02\n");
}

// The first words of the records of an unformatted sequential file.
std::vector<std::int32_t> first_words(const std::string& content) {
  std::vector<std::int32_t> words;
  // Each record is its byte length as a 4-byte word, the data, then the length again, so the next
  // record starts at length plus 8.
  for (std::size_t at = 0; at + 4 <= content.size();) {
    std::uint32_t length = 0;
    std::memcpy(&length, content.data() + at, 4);
    std::int32_t first = 0;
    // A record shorter than one word reports 0 as its first word.
    if (length >= 4) std::memcpy(&first, content.data() + at + 4, 4);
    words.push_back(first);
    // The loop ends once fewer than 4 bytes remain, even if a damaged length jumps past the end.
    at += length + 8;
  }
  return words;
}

TEST_F(Services, JobsFollowEachOtherAndTheFileEndsWithOneEndMark) {
  p.ELEMENT_TABLE.count = 2;
  // The first FINI has no number, so its job code is 0.
  p.ARG_RECORD.ARG_VALUE[1] = NO_VALUE;  // FINI without a number: code 0
  p.INPUT_LINE = "erster Job";
  FINI(p);
  p.ARG_RECORD.ARG_VALUE[1] = 21;
  FINI(p);
  const auto words = first_words(a.t.dir.read("jorabel"));
  // Seven records: each job starts with a header of kind 1 (records 0 and 3) and takes three
  // records, then the end mark 999 follows.
  ASSERT_EQ(words.size(), 7u);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[3], 1);
  EXPECT_EQ(words[6], 999);
  // The pending count equals 2 after the two FINI calls.
  EXPECT_EQ(p.UNIT_TABLE[UNIT_BATCH_PENDING], 2);

  // A later run continues behind the jobs; a damaged file is kept as ".bak".
  LibraryProgram b(a.t.dir.path.string());
  int unit = 0;
  INIT_SETNAME(b.p, 6, a.t.dir.file("jorabel"), unit);
  // A later program that writes only the end mark leaves seven records: it continues behind the
  // two jobs, and the end mark is not doubled.
  FINIOUT(b.p, 0, 0, true);
  EXPECT_EQ(first_words(a.t.dir.read("jorabel")).size(), 7u);

  // The file is cut to 100 bytes, inside the records, to make it damaged.
  a.t.dir.write("jorabel", a.t.dir.read("jorabel").substr(0, 100));
  LibraryProgram c(a.t.dir.path.string());
  select_language(c.p, 'D');
  INIT_SETNAME(c.p, 6, a.t.dir.file("jorabel"), unit);
  FINIOUT(c.p, 0, 0, true);
  // The damaged file is replaced by one holding only the end mark, and its 100 bytes are kept in
  // the .bak file.
  EXPECT_EQ(first_words(a.t.dir.read("jorabel")), (std::vector<std::int32_t>{999}));
  EXPECT_EQ(a.t.dir.read("jorabel.bak").size(), 100u);
  EXPECT_NE(c.t.output().find("war besch\xC3\xA4" "digt"), std::string::npos);
}

TEST_F(Services, CardsAreFoundByKeyAndNumberOrInTurn) {
  a.t.dir.write("card.dat",
                "PXST        0   7   erste Karte\n"
                "  0.100000E+01  0.200000E+01  0.300000E+01  0.400000E+01  0.500000E+01  0.600000E+01\n"
                "  0.700000E+01\n"
                "OTHR        1   0   andere\n"
                "ROW-ROW-\n"
                "PXST        0   1   zweite Karte\n"
                "  0.900000E+01\n");
  FixedText<52> title;
  std::vector<double> values(10);
  int nvalues = 10;
  int nrows = 0;
  int status = 0;
  // Number 2 finds the second PXST card, passing the OTHR card that lies between the two.
  KARIN(p, "PXST", 2, title, values, {}, nvalues, nrows, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(title.trimmed(), "zweite Karte");
  EXPECT_EQ(values[0], 9.0);
  nvalues = 6;
  // The first card has seven values but only six are allowed: status 3, and nvalues is cut to 6.
  KARIN(p, "PXST", 1, title, values, {}, nvalues, nrows, status);
  EXPECT_EQ(status, 3) << "values cut at the limit";
  EXPECT_EQ(nvalues, 6);
  nvalues = 10;
  KARIN(p, "PXST", 0, title, values, {}, nvalues, nrows, status);
  EXPECT_EQ(title.trimmed(), "zweite Karte") << "n = 0 goes on from the card last returned";
  // After the second card, the last PXST, a further call with 0 answers status 2.
  KARIN(p, "PXST", 0, title, values, {}, nvalues, nrows, status);
  EXPECT_EQ(status, 2);
  KARIN(p, "PXST", 0, title, values, {}, nvalues, nrows, status);
  EXPECT_EQ(title.trimmed(), "erste Karte") << "after the last one the search starts again from the top";
  KARIN(p, "NONE", 1, title, values, {}, nvalues, nrows, status);
  EXPECT_EQ(status, 1);

  // A new program binds slot 10 to its own folder, which holds no card file, and KARIN answers -1.
  LibraryProgram b;
  int unit = 0;
  INIT_SETNAME(b.p, 10, b.t.dir.file("card.dat"), unit);
  KARIN(b.p, "PXST", 1, title, values, {}, nvalues, nrows, status);
  EXPECT_EQ(status, -1);
}

TEST_F(Services, DirListsSortedAndRepairsNames) {
  ASSERT_EQ(a.open(), 0);
  SMALTA(p, 0);  // the two examples; "-BB-" is in memory
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  // The name holds an apostrophe; ORKOUT stores the system under slot 3 with that name.
  d.CURRENT_SYSTEM = "AB'C";
  d.CURRENT_SLOT = 3;
  d.CURRENT_SET = system_set(3);
  int status = 0;
  ORKOUT(p, status);
  d.SYSTEM_NAMES[3] = "AB'C";
  d.SYSTEM_NAMES[4] = "LOST";  // no record
  // DIREX lists the systems sorted and rewrites the names it changes, so slot 3 becomes "AB  " and
  // slot 4 becomes ENDE.
  DIREX(p);
  const std::string out = a.t.output();
  const std::size_t bb = out.find(" -BB-:  Zwei Biegemagnete");
  const std::size_t ab = out.find(" AB  :  Zwei Biegemagnete");
  ASSERT_NE(bb, std::string::npos) << out;
  ASSERT_NE(ab, std::string::npos) << out;
  EXPECT_LT(out.find(" -2D-:  Zwei Dupletts"), bb);
  EXPECT_LT(bb, ab);
  EXPECT_EQ(out.find("LOST"), std::string::npos);
  EXPECT_EQ(d.SYSTEM_NAMES[4].view(), "ENDE");
  EXPECT_EQ(d.SYSTEM_NAMES[3].view(), "AB  ");
}

TEST_F(Services, MacroMenuTexts) {
  p.MENU_STATE.macro = 3;
  // The text carries a German and an English part: in German only the part before the marker is
  // shown.
  EXPECT_EQ(MAKRO_LIB(p, "Optik%EOptics", 0, "", 1), 0);
  EXPECT_EQ(p.MACRO_MENUS.at(1, 0).shown.trimmed(), "Optik");
  select_language(p, 'E');
  // After the language changes, the update re-shows the entry in English.
  MAKRO_LIB_UPDATE(p);
  EXPECT_EQ(p.MACRO_MENUS.at(1, 0).shown.trimmed(), "Optics");
  // A text with only a German part is shown blank in English.
  EXPECT_EQ(MAKRO_LIB(p, "%DNur deutsch", 1, "a.mak", 0), 0);
  EXPECT_TRUE(p.MACRO_MENUS.at(1, 1).shown.is_blank());
  // Counting the earlier call with a.mak, twenty such calls succeed, and the next answers 340.
  for (int k = 2; k <= 20; ++k) EXPECT_EQ(MAKRO_LIB(p, "x", 1, "b.mak", 0), 0);
  EXPECT_EQ(MAKRO_LIB(p, "x", 1, "b.mak", 0), 340);
  EXPECT_EQ(MAKRO_LIB(p, "x", 6, "", 0), 342);
  EXPECT_EQ(MAKRO_LIB(p, "x", 0, "", 5), 341);
  // Called again with an empty file name, the entry keeps its file and its code becomes 3.
  EXPECT_EQ(MAKRO_LIB(p, "%DNur deutsch", 3, "", 0), 0);
  EXPECT_EQ(p.MACRO_MENUS.at(1, 1).code, 3) << "an empty file name changes the entry's state";
}

TEST(EarlierMacroMenus, TextsShownAsGiven) {
  // In the earlier build the texts are shown as given, language markers included.
  testing::TestProgram t("", BuildVariant::Earlier);
  Program& p = t.p();
  p.MENU_STATE.macro = 3;
  EXPECT_EQ(MAKRO_LIB(p, "Optik%EOptics", 0, "", 1), 0);
  EXPECT_EQ(p.MACRO_MENUS.at(1, 0).shown.trimmed(), "Optik%EOptics");
  EXPECT_EQ(MAKRO_LIB(p, "%DNur deutsch", 1, "a.mak", 0), 0);
  EXPECT_EQ(p.MACRO_MENUS.at(1, 1).shown.trimmed(), "%DNur deutsch");
}

TEST(SystemNames, SubstitutionNeverLeavesTheFolder) {
  testing::TestProgram t;
  Program& p = t.p();
  p.READER_STATE.hooks.current_system = [](const Program&) { return std::string("../x"); };
  std::string out;
  // The current system name "../x" goes in with each dot and slash turned into an underscore, and
  // "mak" is appended as the extension.
  EXPECT_EQ(AMPER(p, "dir/&-optik", out, "mak"), 1);
  EXPECT_EQ(out, "dir/___x-optik.mak");
  // A single dot is accepted; two dots in a row, or a slash with a space, are refused.
  EXPECT_TRUE(safe_system_name("AB.C"));
  EXPECT_FALSE(safe_system_name("A..B"));
  EXPECT_FALSE(safe_system_name("A/B "));
}

}  // namespace
}  // namespace tarvo
