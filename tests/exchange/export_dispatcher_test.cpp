// The export dispatcher: companion names, the kinds that return at once, the exchange file on disk
// (CR LF, Latin-1, written whole or not at all), the update mode without an import, kinds whose
// writer is missing or given by the test, failing companions and the PostScript embedding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "exchange/exchange_import.h"
#include "exchange/export_dispatcher.h"
#include "exchange_fixture.h"
#include "interp/language.h"
#include "interp/output_units.h"
#include "interp/staged_files.h"
#include "plotlib/eps_file.h"
#include "plotlib/eps_file_names.h"
#include "program/program.h"
#include "support/killed_child.h"
#include "support/small_disk.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

TEST(CompanionName, NamesFollowTheMainFile) {
  struct Case {
    std::string main, extension, expected;
  };
  const Case cases[] = {
      {"line.igs", "igs.ps", "line.igs.ps"},
      {"line.igs", "igs.csv", "line.igs.csv"},
      {"line", "igs.ps", "line.igs.ps"},
      {"run.prm", "ps", "run.ps"},
      {"run.in", "ps", "run.ps"},
      {"beam.parm", "ps", "beam.parm.ps"},
      {"beam.", "ps", "beam.ps"},
      {"a.b.c", "ps", "a.ps"},
      {"ab.c.d", "ps", "ab.ps"},
      {"x.tar.gz", "ps", "x.tar.ps"},
      // The dot rule looks only after the last separator: a dotted folder name is never cut.
      {"C:\\x.y\\z", "ps", "C:\\x.y\\z.ps"},
      {"/d/x.y/z", "ps", "/d/x.y/z.ps"},
      {"C:\\data.old\\run", "ps", "C:\\data.old\\run.ps"},
      {"  beam", "ps", "  beam.ps"},
      {"my beam.prm", "ps", "my beam.ps"},
      {"a", "ps", "a.ps"},
      {".", "ps", ".ps"},
      {".x", "ps", ".ps"},
      {"a.b", "ps", "a.ps"},
      {"ab", "csv", "ab.csv"},
      {"mag.txt", "csv", "mag.csv"},
      {"x.igs.ps", "igs.ps", "x.igs.igs.ps"},
      {std::string("abc\0xyz", 7), "ps", "abc.ps"},
      {"beam.ps", "ps", "beam.ps"},
      {std::string(248, 'n'), "igs.ps", std::string(248, 'n') + ".igs.ps"},
      {std::string(249, 'n'), "igs.ps", std::string(249, 'n') + ".igs.p"},
      {std::string(255, 'n'), "ps", std::string(255, 'n')},
  };
  for (const Case& c : cases) EXPECT_EQ(COMPANION_NAME(c.main, c.extension), c.expected) << c.main;
}

struct Export : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  Export() { select_language(p, 'D'); }
  std::string file(const std::string& name) { return t.dir.file(name); }
  bool exists(const std::string& name) { return std::filesystem::exists(t.dir.path / name); }
};

TEST_F(Export, KindsWithoutFilesReturnAtOnce) {
  EXPECT_EQ(EXPORT(p, " ", "R", 5, 0, 0), 5);
  EXPECT_EQ(EXPORT(p, " ", "v", 1, 0, 0), 6);
  EXPECT_EQ(EXPORT(p, file("z.jix"), "Z", 1, 0, 0), 0);
  EXPECT_EQ(EXPORT(p, file("z.jix"), " ", 1, 0, 0), 0);
  // An unknown letter says so; the earlier build stays silent.
  EXPECT_EQ(t.output(), " +++ Fehler: Exportart \"Z\" gibt es nicht; nichts geschrieben\n"
                        " +++ Fehler: Exportart \" \" gibt es nicht; nichts geschrieben\n");
  EXPECT_TRUE(std::filesystem::is_empty(t.dir.path));
  TestProgram earlier({}, BuildVariant::Earlier);
  EXPECT_EQ(EXPORT(earlier.p(), earlier.dir.file("w.jix"), "W", 1, 0, 0), 0);
  EXPECT_EQ(earlier.output(), "");
}

TEST_F(Export, ExchangeFileIsWrittenWholeWithCrLfAndLatin1) {
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "TEST";
  p.READER_STATE.hooks.current_system = [](const Program& q) { return q.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.trimmed(); };
  EXPECT_EQ(EXPORT(p, file("&"), "m", 1, 0, 0), 1) << t.output();
  ASSERT_TRUE(exists("TEST.jix"));
  EXPECT_FALSE(exists("TEST.jix.~tmp"));
  const std::string content = t.dir.read("TEST.jix");
  const std::vector<std::string> records = crlf_records(content);
  ASSERT_GT(records.size(), 20u);
  EXPECT_EQ(records[1], "!  auf " + file("TEST.jix") + " am 05.03.2015 um 09:05:03 Uhr");
  EXPECT_NE(content.find("au\xDF" "er"), std::string::npos);
  EXPECT_NE(content.find("Gesamtl\xE4nge"), std::string::npos);
  EXPECT_EQ(records.back(), "$$ - Ende der Fahnenstange -");
  EXPECT_NE(t.output().find(" Export-File: \""), std::string::npos);
}

TEST_F(Export, UnwritableFolderShowsTheNameAndFails) {
  EXPECT_EQ(EXPORT(p, "/nonexistent-folder/x.jix", "M", 1, 0, 0), -1);
  const std::string out = t.output();
  EXPECT_NE(out.find("Export-File: \"/nonexistent-folder/x.jix\""), std::string::npos) << out;
  EXPECT_NE(out.find("File ging nicht zu"), std::string::npos) << out;
}

TEST_F(Export, UpdateWithoutImportLeavesTheFileAsItWas) {
  t.dir.write("x.jix", "kept as it is\r\n");
  EXPECT_EQ(EXPORT(p, file("x.jix"), "M", 10, 0, 0), 1);
  EXPECT_EQ(t.dir.read("x.jix"), "kept as it is\r\n");
  EXPECT_NE(t.output().find(" +++ da gibt es keinen passenden Import ..."), std::string::npos);
  EXPECT_FALSE(exists("x.jix.~tmp"));
  EXPECT_FALSE(exists("x.jix.bak"));
}

// The update pairs the file's element records with the elements from element 2 on: a line with
// elements added or taken away since the import is not written into the file, whatever changed.
TEST_F(Export, UpdateRefusesALineWithMoreOrFewerElementsThanTheFile) {
  ElementTable& e = p.ELEMENT_TABLE;
  start_line(p);
  const auto add = [&](int type, double length, double strength) {
    append_element(p, type, 1, "", {length, strength, 0, 0, 0});
  };
  add(2, 100.0, 0.0);
  add(3, 200.0, 0.002);
  add(2, 300.0, 0.0);
  ASSERT_EQ(EXPORT(p, file("u.jix"), "M", 1, 0, 0), 1);
  ASSERT_EQ(IMPORT(p, file("u.jix"), "M", 1, 1), 1);
  const std::string imported = t.dir.read("u.jix");
  e.param(3, 5) = 0.003;
  for (const int count : {6, 3}) {
    SCOPED_TRACE(count);
    while (e.count < count) add(2, 50.0, 0.0);
    e.count = count;
    t.out.str("");
    EXPECT_EQ(EXPORT(p, file("u.jix"), "M", 10, 0, 0), 1);
    char said[128];
    std::snprintf(said, sizeof said, " +++ Fehler: die Datei hat     3 Elemente, die Strahlführung%6d; Exportfile nicht aktualisiert",
                  count - 1);
    EXPECT_NE(t.output().find(said), std::string::npos) << t.output();
    EXPECT_EQ(t.output().find("aktualisiert\n", t.output().find(said) + std::strlen(said)), std::string::npos);
    EXPECT_EQ(t.dir.read("u.jix"), imported);
    EXPECT_FALSE(exists("u.jix.bak"));
  }
  // With the elements of the file the change is written.
  e.count = 3;
  add(2, 300.0, 0.0);
  t.out.str("");
  EXPECT_EQ(EXPORT(p, file("u.jix"), "M", 10, 0, 0), 1);
  EXPECT_NE(t.output().find(" Exportfile wurde aktualisiert"), std::string::npos) << t.output();
  EXPECT_NE(t.dir.read("u.jix").find("0.0030000000"), std::string::npos);
}

// The default type of the export and import commands is the program's name: it means the exchange
// file in both builds, and a type that only begins with "T" still means TRANSPORT.
TEST_F(Export, TheProgramsNameAsTypeMeansTheExchangeFile) {
  for (const BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier}) {
    TestProgram u({}, variant);
    Program& q = u.p();
    select_language(q, 'D');
    EXPECT_EQ(exchange_kind_letter("TARVO"), 'M');
    EXPECT_EQ(exchange_kind_letter("tarvo   "), 'M');
    EXPECT_EQ(exchange_kind_letter("TRANSPORT"), 'T');
    EXPECT_EQ(exchange_kind_letter("T"), 'T');
    EXPECT_EQ(exchange_kind_letter("TARVOX"), 'T');
    ASSERT_EQ(EXPORT(q, u.dir.file("nu20.jix"), "TARVO", 1, 0, 0), 1) << u.output();
    EXPECT_EQ(u.dir.read("nu20.jix").rfind("$$-TARVO-Export", 0), 0u);
    EXPECT_EQ(IMPORT(q, u.dir.file("nu20.jix"), "TARVO", 1, 1), 1) << u.output();
    EXPECT_EQ(EXPORT(q, u.dir.file("t.tra"), "TRANSPORT", 1, 0, 0), -1);  // TRANSPORT, whose writer is not given here
    EXPECT_NE(u.output().find("JORTRA"), std::string::npos) << u.output();
  }
}

TEST_F(Export, KindWithoutItsWriterCreatesNoFile) {
  for (const char* type : {"T", "P", "I", "Q", "H", "X", "G"}) {
    t.out.str("");
    EXPECT_EQ(EXPORT(p, file("f"), type, 1, 0, 0), -1) << type;
    EXPECT_NE(t.output().find("nicht eingerichtet"), std::string::npos) << type;
  }
  EXPECT_TRUE(std::filesystem::is_empty(t.dir.path));
}

TEST_F(Export, CompanionsAreNamedAfterTheMainFileAndHandedToTheWriters) {
  ExportWriters& w = p.EXPORT_STATE.writers;
  std::string refp_csv;
  w.IGES = [](Program& q, int main, int, int tab, int csv, int) {
    q.units.write_record(main, "iges");
    q.units.write_record(tab, "tab");
    q.units.write_record(csv, "csv");
  };
  w.IGES_REFP = [&refp_csv](Program& q, int unit, int, std::string_view csv) {
    refp_csv = csv;
    q.units.write_record(unit, "refp");
  };
  w.MAGTAB = [](Program& q, int main, int second, int mode) {
    q.units.write_record(main, "text table");
    if (mode == 3) q.units.write_record(second, "csv table");
  };
  w.PARMELA = [](Program& q, int main, int) { q.units.write_record(main, "elements"); };

  EXPECT_EQ(EXPORT(p, file("A.igs"), "I", 5, 0, 0), 4);
  EXPECT_EQ(t.dir.read("A.igs"), "iges\n");
  EXPECT_EQ(t.dir.read("A.igs.tab"), "tab\n");
  EXPECT_EQ(t.dir.read("A.igs.txt"), "refp\n");
  EXPECT_EQ(t.dir.read("A.igs.csv"), "csv\n");
  EXPECT_EQ(refp_csv, file("A.igs.csv"));
  EXPECT_EQ(EPS_GET_FILE_NAME(p).substr(0, file("A.igs.ps").size()), file("A.igs.ps"));
  EXPECT_FALSE(exists("A.igs.ps"));

  EXPECT_EQ(EXPORT(p, file("mag"), "Q", 3, 0, 0), 7);
  EXPECT_EQ(t.dir.read("mag.txt"), "text table\n");
  EXPECT_EQ(t.dir.read("mag.csv"), "csv table\n");
  EXPECT_FALSE(exists("mag.txt.csv"));

  p.SYSTEM_TITLE.title = "Titel";
  EXPECT_EQ(EXPORT(p, file("run"), "P", 0, 0, 0), 3);
  EXPECT_EQ(t.dir.read("run.prm"), "RUN\nINPUT\nOUTPUT\nTITLE\n" + file("run.prm") + ": Titel" + std::string(67, ' ') +
                                       "\nelements\nSCHEFF\nZOUT\nSTART\nEND\n");
  EXPECT_EQ(EPS_GET_FILE_NAME(p).substr(0, file("run.ps").size()), file("run.ps"));
  for (int unit : {24, 8, 9, 17, 18}) EXPECT_FALSE(EPS_ISOPEN(p, unit)) << unit;
}

// A mode that a kind does not have is refused before a file is touched: the old file keeps its
// bytes, and the line names the kind, the mode and the modes there are. The kind's own modes write.
TEST_F(Export, AModeThatDoesNotExistKeepsTheOldFileForEveryKind) {
  ExportWriters& w = p.EXPORT_STATE.writers;
  w.JORTRA = [](Program& q, int unit, int) { q.units.write_record(unit, "deck"); };
  w.PARMELA = [](Program& q, int unit, int) { q.units.write_record(unit, "deck"); };
  w.IGES = [](Program& q, int main, int, int, int, int) { q.units.write_record(main, "iges"); };
  w.IGES_REFP = [](Program&, int, int, std::string_view) {};
  w.MAGTAB = [](Program& q, int main, int, int) { q.units.write_record(main, "table"); };
  w.XHTMLEXPORT = [](Program& q, int unit, int) { q.units.write_record(unit, "page"); };
  w.GICOSY_AUS = [](Program& q, std::string_view, int unit) { q.units.write_record(unit, "deck"); };
  w.GICOSY_AUS_ = [](Program&, std::string_view, int) {};
  struct Case {
    const char* type;
    int mode;
    const char* file;
    const char* modes;
  };
  const Case refused[] = {
      {"Q", 9, "old.txt", "(Modi 1 - 5)"},  {"Q", 0, "old.txt", "(Modi 1 - 5)"},
      {"Q", 6, "old.txt", "(Modi 1 - 5)"},  {"H", 9, "old.html", "(Modi 1, 2)"},
      {"H", 0, "old.html", "(Modi 1, 2)"},  {"I", 0, "old.igs", "(Modi 1 - 5, 11 - 15)"},
      {"I", 9, "old.igs", "(Modi 1 - 5, 11 - 15)"}, {"G", 9, "old.dat", "(Modi 0, 1)"},
      {"T", 2, "old.tra", "(Modi 0, 1)"},   {"P", 7, "old.prm", "(Modi 0, 1)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.mode));
    t.dir.write(c.file, "the old file\n");
    t.out.str("");
    EXPECT_EQ(EXPORT(p, file(c.file), c.type, c.mode, 0, 0), -1);
    EXPECT_EQ(t.dir.read(c.file), "the old file\n");
    char said[80];
    std::snprintf(said, sizeof said, " +++ Fehler: Export %s: Modus%6d gibt es nicht ", c.type, c.mode);
    EXPECT_NE(t.output().find(std::string(said) + c.modes), std::string::npos) << t.output();
  }
  EXPECT_EQ(EXPORT(p, file("old.txt"), "Q", 5, 0, 0), 7);
  EXPECT_EQ(t.dir.read("old.txt"), "table\n");
  EXPECT_EQ(EXPORT(p, file("old.igs"), "I", 15, 0, 0), 4);
  EXPECT_EQ(t.dir.read("old.igs"), "iges\n");
  EXPECT_EQ(EXPORT(p, file("old.html"), "H", 1, 0, 0), 9);
  EXPECT_EQ(EXPORT(p, file("old.dat"), "G", 1, 0, 0), 13);
  EXPECT_EQ(t.dir.read("old.dat"), "deck\n");
}

// A name with "]" names no file: the export and the import say so and touch nothing.
TEST_F(Export, ANameWithABracketIsRefusedWithALine) {
  EXPECT_EQ(EXPORT(p, file("a]b.jix"), "M", 1, 0, 0), -2);
  EXPECT_NE(t.output().find(" +++ Fehler: ein Name mit \"]\" kann keine Datei benennen: \"" + file("a]b.jix") + "\""),
            std::string::npos)
      << t.output();
  t.out.str("");
  EXPECT_EQ(IMPORT(p, file("a]b.jix"), "M", 1, 1), -2);
  EXPECT_NE(t.output().find("kann keine Datei benennen"), std::string::npos) << t.output();
  EXPECT_TRUE(std::filesystem::is_empty(t.dir.path));
}

TEST_F(Export, FailingCompanionClosesEverythingOfTheCall) {
  ExportWriters& w = p.EXPORT_STATE.writers;
  w.IGES = [](Program&, int, int, int, int, int) {};
  w.IGES_REFP = [](Program&, int, int, std::string_view) {};
  std::filesystem::create_directory(t.dir.path / "B.igs.txt");  // cannot be opened as a file
  EXPECT_EQ(EXPORT(p, file("B.igs"), "I", 5, 0, 0), -2);
  // The message names the file that failed; no file of the export is left behind, not even empty.
  EXPECT_NE(t.output().find("lässt sich nicht zum Schreiben öffnen; Export abgebrochen, nichts verändert:\n    \"" +
                            file("B.igs.txt") + "\""),
            std::string::npos)
      << t.output();
  EXPECT_EQ(t.output().find("punch"), std::string::npos);
  for (const char* name : {"B.igs", "B.igs.tab", "B.igs.csv", "B.igs.~tmp", "B.igs.tab.~tmp"}) EXPECT_FALSE(exists(name)) << name;
  for (int unit : {24, 8, 9, 17, 18}) EXPECT_FALSE(EPS_ISOPEN(p, unit)) << unit;
  t.out.str("");
  EXPECT_EQ(EXPORT(p, file("C.igs"), "I", 5, 0, 0), 4);
  EXPECT_EQ(t.output().find("allready open"), std::string::npos) << t.output();

  // A companion that would take the main file's name.
  w.PARMELA = [](Program&, int, int) {};
  t.out.str("");
  EXPECT_EQ(EXPORT(p, file("beam.ps"), "P", 0, 0, 0), -2);
  EXPECT_FALSE(EPS_ISOPEN(p, 24));
  // The whole message shows: the name stands on a line of its own.
  EXPECT_NE(t.output().find("hätte den Namen der Exportdatei; Export abgebrochen:\n    \"" + file("beam.ps") + "\"\n"),
            std::string::npos)
      << t.output();
}

// Every kind writes through temporary files: on a full disk the export fails with the file's name
// and the old files stay as they were, with no temporary file left.
TEST_F(Export, EveryKindOnAFullDiskKeepsTheOldFilesAndSaysSo) {
  ExportWriters& w = p.EXPORT_STATE.writers;
  const auto lots = [](Program& q, int unit) {
    for (int k = 0; k < 200; ++k) q.units.write_record(unit, std::string(60, 'x'));
  };
  w.XHTMLEXPORT = [lots](Program& q, int unit, int) { lots(q, unit); };
  w.MADXPORT = [lots](Program& q, int unit, int) { lots(q, unit); };
  w.MAGTAB = [lots](Program& q, int unit, int, int) { lots(q, unit); };
  w.IGES = [lots](Program& q, int main, int, int tab, int, int) {
    q.units.write_record(main, "iges");
    lots(q, tab);
  };
  w.IGES_REFP = [](Program& q, int unit, int, std::string_view) { q.units.write_record(unit, "refp"); };
  w.GICOSY_AUS = [lots](Program& q, std::string_view, int unit) { lots(q, unit); };
  w.GICOSY_AUS_ = [](Program&, std::string_view, int) {};
  struct Case {
    const char* type;
    const char* name;
    const char* failing;  // the file that does not fit
  };
  AllTypesProgram a;
  const Case cases[] = {{"H", "t.html", "t.html"}, {"X", "t.twiss", "t.twiss"}, {"Q", "t.txt", "t.txt"},
                        {"I", "t.igs", "t.igs.tab"}, {"G", "t.dat", "t.dat"}, {"M", "t.jix", "t.jix"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Program& q = std::string(c.type) == "M" ? a.p : p;
    TestProgram& tq = std::string(c.type) == "M" ? a.t : t;
    if (&q == &a.p) select_language(q, 'D');
    q.EXPORT_STATE.writers = w;
    tq.dir.write(c.name, "old\n");
    tq.dir.write(std::string(c.name) + ".tab", "old tab\n");
    tq.out.str("");
    int result = 0;
    {
      SmallDisk disk(1024);
      result = EXPORT(q, tq.dir.file(c.name), c.type, 1, 0, 0);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(tq.dir.read(c.name), "old\n");
    EXPECT_EQ(tq.dir.read(std::string(c.name) + ".tab"), "old tab\n");
    for (const auto& entry : std::filesystem::directory_iterator(tq.dir.path))
      EXPECT_EQ(entry.path().string().find(".~tmp"), std::string::npos) << entry.path();
    EXPECT_NE(tq.output().find("Schreiben fehlgeschlagen; Export abgebrochen, die Datei bleibt unverändert:\n    \"" +
                               tq.dir.file(c.failing) + "\""),
              std::string::npos)
        << tq.output();
  }
}

// A writer that refuses the line leaves the old file as it was.
TEST_F(Export, AWriterThatRefusesTheLineLeavesTheOldFile) {
  p.EXPORT_STATE.writers.MADXPORT = [](Program& q, int unit, int) {
    q.units.write_record(unit, "half");
    q.EXPORT_STATE.writer_refused = true;
  };
  t.dir.write("r.seq", "old\n");
  EXPECT_EQ(EXPORT(p, file("r.seq"), "X", 2, 0, 0), -1);
  EXPECT_EQ(t.dir.read("r.seq"), "old\n");
  EXPECT_FALSE(exists("r.seq.~tmp"));
  EXPECT_FALSE(p.EXPORT_STATE.writer_refused);
}

// A temporary file left beside the file by a killed export is stale: the next export of that name
// removes it first, so that none of its bytes become part of the new file.
TEST_F(Export, AStaleTemporaryIsRemovedBeforeTheNextExport) {
  p.EXPORT_STATE.writers.MADXPORT = [](Program&, int, int) {};  // a line of no elements: nothing written
  t.dir.write("r.seq", "old\n");
  t.dir.write("r.seq.~tmp", "stale line left by a killed export\n");
  EXPORT(p, file("r.seq"), "X", 2, 0, 0);
  EXPECT_EQ(t.dir.read("r.seq").find("stale"), std::string::npos) << t.dir.read("r.seq");
  EXPECT_FALSE(exists("r.seq.~tmp"));
}

// The files of an IGES export, its PostScript listing included, change together: a kill before
// the journal names them all keeps every old file; a kill among the renames leaves files of two
// versions, which the next start completes.
TEST_F(Export, AKilledIgesExportLeavesOneVersionOfAllItsFilesAfterTheNextStart) {
  ExportWriters& w = p.EXPORT_STATE.writers;
  w.IGES = [](Program& q, int main, int, int tab, int csv, int) {
    for (int unit : {main, tab, csv}) q.units.write_record(unit, "new");
    EPS_GRAPHX(q, "PS4Q");  // the listing, into the file the export named
    eps_line(q, "new");
    EPS_CLOSE_PAGE(q);
  };
  w.IGES_REFP = [](Program& q, int unit, int, std::string_view) { q.units.write_record(unit, "new"); };
  const std::vector<std::string> names = {"line.igs", "line.igs.ps", "line.igs.tab", "line.igs.txt", "line.igs.csv"};
  const auto versions = [&] {
    int news = 0;
    for (const std::string& n : names) news += t.dir.read(n).find("new") != std::string::npos;
    return news == 0 ? "old" : news == static_cast<int>(names.size()) ? "new" : "mixed";
  };
  struct Case {
    CommitStep step;
    int renamed;
    const char* on_disk;
    const char* after_start;
  };
  for (const Case& c : {Case{CommitStep::Written, 0, "old", "old"}, Case{CommitStep::Renamed, 2, "mixed", "new"}}) {
    for (const std::string& n : names) t.dir.write(n, "old\n");
    ASSERT_TRUE(killed_in_child([&] {
      kill_at(p, c.step, c.renamed);
      EXPORT(p, file("line.igs"), "I", 5, 0, 0);
    }));
    EXPECT_STREQ(versions(), c.on_disk);
    finish_interrupted_commit(p);
    remove_stale_temporaries(p);
    EXPECT_STREQ(versions(), c.after_start);
    for (const auto& entry : std::filesystem::directory_iterator(t.dir.path))
      EXPECT_EQ(entry.path().string().find("~"), std::string::npos) << entry.path();
  }
}

// An update killed between its two renames (the new text, then the old text as its backup): the
// next start puts the backup in place too, so neither text is lost.
TEST_F(Export, AnUpdateKilledAmongItsRenamesIsCompletedAtTheNextStart) {
  AllTypesProgram a;
  Program& q = a.p;
  const std::string u = a.t.dir.file("u.jix");
  ASSERT_EQ(EXPORT(q, u, "M", 1, 0, 0), 1);
  const std::string old = a.t.dir.read("u.jix");
  ASSERT_EQ(IMPORT(q, u, "M", 1, 1), 1) << a.t.output();
  ASSERT_EQ(q.ELEMENT_TABLE.label(4).trimmed(), "Q1");
  q.ELEMENT_TABLE.param(4, 5) = 0.0025;
  ASSERT_TRUE(killed_in_child([&] {
    kill_at(q, CommitStep::Renamed, 1);
    EXPORT(q, u, "M", 10, 0, 0);
  }));
  EXPECT_FALSE(std::filesystem::exists(u + ".bak"));
  finish_interrupted_commit(q);
  remove_stale_temporaries(q);
  EXPECT_EQ(a.t.dir.read("u.jix.bak"), old);
  EXPECT_NE(a.t.dir.read("u.jix"), old);
  for (const auto& entry : std::filesystem::directory_iterator(a.t.dir.path))
    EXPECT_EQ(entry.path().string().find("~"), std::string::npos) << entry.path();
}

// A folder typed alone becomes the folder of the next exports; "\\" separates folders as "/" does;
// a MAD-X mode without a table is refused before a file is made.
TEST_F(Export, FolderAloneIsRememberedBackslashSeparatesAndAnUnknownModeMakesNoFile) {
  p.EXPORT_STATE.writers.MADXPORT = [](Program& q, int unit, int) { q.units.write_record(unit, "seq"); };
  std::filesystem::create_directory(t.dir.path / "sub");
  EXPECT_EQ(EXPORT(p, file("sub") + "/", "M", 1, 0, 0), -1);
  EXPECT_NE(t.output().find("/sub/\""), std::string::npos) << t.output();
  EXPECT_EQ(EXPORT(p, "rel", "M", 1, 0, 0), 1);
  EXPECT_TRUE(exists("sub/rel.jix")) << t.output();

  EXPECT_EQ(EXPORT(p, file("sub") + "\\back.jix", "M", 1, 0, 0), 1);
  EXPECT_TRUE(exists("sub/back.jix"));
  EXPECT_FALSE(exists("sub\\back.jix"));

  t.out.str("");
  EXPECT_EQ(EXPORT(p, file("x4"), "X", 4, 0, 0), -1);
  EXPECT_NE(t.output().find("MADXPORT: unsupported mode=   4"), std::string::npos);
  EXPECT_FALSE(exists("x4.twiss"));
  EXPECT_EQ(EXPORT(p, file("x2"), "X", 2, 0, 0), 10);
  EXPECT_EQ(t.dir.read("x2.seq"), "seq\n");
}

// The earlier build's letters "Y" and "Z" write sequence files.
TEST(EarlierExport, SequenceLettersProposeSequenceFiles) {
  TestProgram t("", BuildVariant::Earlier);
  Program& p = t.p();
  p.EXPORT_STATE.writers.MADXPORT = [](Program& q, int unit, int mode) { q.units.write_record(unit, std::to_string(mode)); };
  EXPECT_EQ(EXPORT(p, t.dir.file("ptc"), "Y", 2, 0, 0), 11);
  EXPECT_EQ(t.dir.read("ptc.seq"), "1\n");
  EXPECT_EQ(EXPORT(p, t.dir.file("thin"), "Z", 2, 0, 0), 12);
  EXPECT_EQ(t.dir.read("thin.seq"), "2\n");
}

TEST_F(Export, PostScriptEmbeddingNeedsAnOpenFileAndLeavesItOpen) {
  EXPECT_EQ(EXPORT(p, " ", " ", -1, 0, 0), -1);
  EXPECT_NE(t.output().find("keine PostScript-Datei offen"), std::string::npos);

  AllTypesProgram a;
  a.p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "TYPS";
  a.p.SYSTEM_TITLE.title = "Alle Typen";
  a.p.EXTERNAL_MATRICES.at(7, 1, 1) = 2.5;
  a.p.ELEMENT_TABLE.count = std::min(a.p.ELEMENT_TABLE.count, 31);
  int unit = EPS_GET_UNIT(a.p);
  EPS_SET_FILE_NAME(a.p, "page.ps");
  ASSERT_EQ(EPS_OPEN(a.p, unit, a.t.dir.file("page.ps")), 0);
  a.p.units.write_record(unit, "%!PS-Adobe-2.0");
  EXPECT_EQ(EXPORT(a.p, "ignored", "ignored", -1, 0, 0), 1);
  EXPECT_TRUE(EPS_ISOPEN(a.p, unit));
  EPS_CLOSE(a.p, unit);
  const std::string page = a.t.dir.read("page.ps");
  std::istringstream in(page);
  std::string line;
  while (std::getline(in, line)) EXPECT_EQ(line[0], '%') << line;
  EXPECT_NE(page.find("%!  auf page.ps am "), std::string::npos);
  expect_golden("all_types_mode-1.ps", page);
  EXPECT_NE(page.find("\n%$STRAHL             (2X,F10.5,2F5.0,F12.5,A)\n"), std::string::npos);
  // The next ordinary export writes plain lines on its own unit again.
  EXPECT_EQ(EXPORT(a.p, a.t.dir.file("plain.jix"), "M", 1, 0, 0), 1);
  EXPECT_EQ(a.t.dir.read("plain.jix").substr(0, 16), "$$-TARVO-Export ");
}

}  // namespace
}  // namespace tarvo::testing
