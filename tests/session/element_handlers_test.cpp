// The element commands through the dispatcher: stretch edits, extent and compaction, the element
// input, linking, switching, coupling, increments and the file slots of OPEN and CLOSE, with their
// protocol records and refusals.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "dispatcher_driver.h"
#include "model/preparation_pass.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

struct LineElement {
  int type;
  double length;
  const char* label;
  int subtype = 1;
};

// The start element and then the given elements; the whole table is the calculated system.
void make_line(DispatcherDriver& d, std::initializer_list<LineElement> elements) {
  ElementTable& t = d.p.ELEMENT_TABLE;
  t.count = 1;
  t.clear_element(1);
  t.type(1) = 16;
  for (const LineElement& e : elements) {
    const int i = ++t.count;
    t.clear_element(i);
    t.type(i) = e.type;
    t.subtype(i) = e.subtype;
    t.param(i, 4) = e.length;
    t.label(i) = e.label;
  }
  d.p.CALC_CONTROL.END_ELEMENT = t.count;
  d.p.CALC_CONTROL.COMPRESSION_STATE = 0;
  VARUS(d.p);
}

// Eight drifts E1..E8 (element numbers 1 to 8).
void eight_drifts(DispatcherDriver& d) {
  make_line(d, {{2, 1, "E1"}, {2, 2, "E2"}, {2, 3, "E3"}, {2, 4, "E4"}, {2, 5, "E5"}, {2, 6, "E6"}, {2, 7, "E7"},
                {2, 8, "E8"}});
}

std::string labels(const Program& p) {
  std::string s;
  for (int i = 2; i <= p.ELEMENT_TABLE.count; ++i) s += p.ELEMENT_TABLE.label(i).trimmed() + " ";
  return s;
}

TEST(StretchHandlers, DefaultsProtocolAndTheTargetInsideTheSource) {
  DispatcherDriver d("COPY,7\nCOPY,2,5,3\nMOVE,2\nTAUS,4,4\n");
  d.start();
  eight_drifts(d);
  d.p.CALC_CONTROL.END_ELEMENT = 9;  // element 8 is the end element
  d.run();
  // COPY 7 puts a copy of E7 behind the end element; MOVE 2 moves E2 behind the new end element.
  EXPECT_EQ(labels(d.p), "E1 E3 E4 E5 E6 E7 E8 E7 E2 ");
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Ziel darf nicht in der Quelle liegen"));
  const std::string prot = d.written("prot", 2);
  EXPECT_NE(prot.find("          COPY            \n+                     7     7     8\n"), std::string::npos) << prot;
  EXPECT_NE(prot.find("+                     2     5     3\n"), std::string::npos) << prot;
  EXPECT_NE(prot.find("+                     2     2     9\n"), std::string::npos) << prot;
  EXPECT_NE(prot.find("+                     4     4     1\n"), std::string::npos) << prot;  // nothing to reverse
}

TEST(StretchHandlers, OverwriteReverseAndRingShift) {
  DispatcherDriver d("OVER,3,4\nTAUS,1,3\nZYKL,2,0\n");
  d.start();
  eight_drifts(d);
  d.run();
  // OVER 3 4 overwrites the last element with E3 and appends E4; TAUS reverses E1..E3; ZYKL starts at E2.
  EXPECT_EQ(labels(d.p), "E2 E1 E4 E5 E6 E7 E3 E4 E3 ");
  EXPECT_NE(d.written("prot", 2).find("+                     2        0.000000\n"), std::string::npos);
}

TEST(StretchHandlers, CompressedLineRefusesTheStructuralEdits) {
  struct Case {
    const char* command;
    const char* keyword;
  };
  const Case refused[] = {{"COPY,1\n", "COPY"}, {"MOVE,1\n", "MOVE"}, {"DELE,1\n", "DELE"}, {"TEIL,1\n", "TEIL"},
                          {"GANZ\n", "GANZ"},   {"KILL\n", "KILL"},   {"INPU,'X',0,2,1,10\n", "INPU"}};
  for (const Case& k : refused) {
    DispatcherDriver d(k.command);
    d.start(false);
    eight_drifts(d);
    d.p.CALC_CONTROL.COMPRESSION_STATE = 1;
    d.p.CALC_CONTROL.END_ELEMENT = 5;
    d.run();
    EXPECT_TRUE(d.shows_line(std::string(" +++ Fehler: ") + k.keyword + " geht nicht bei komprimierten Strukturen (==>expa)"))
        << k.command;
    EXPECT_EQ(labels(d.p), "E1 E2 E3 E4 E5 E6 E7 E8 ") << k.command;
    EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 5) << k.command;
  }
  // OVER, TAUS and ZYKL work on a compressed line.
  DispatcherDriver d("TAUS,1,2\n");
  d.start(false);
  eight_drifts(d);
  d.p.CALC_CONTROL.COMPRESSION_STATE = 1;
  d.run();
  EXPECT_EQ(labels(d.p), "E2 E1 E3 E4 E5 E6 E7 E8 ");
}

TEST(ExtentHandlers, TeilGanzAndKillAfterTeil) {
  DispatcherDriver d("TEIL,5\nTEIL,5\nLAZY,2,3\nKILL\n");
  d.start();
  eight_drifts(d);
  d.run();
  EXPECT_EQ(labels(d.p), "E1 E4 E5 ");  // E2, E3 switched off, E6..E8 behind the end element
  EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 4);
  EXPECT_FALSE(d.p.RUN_FLAGS.STRUCTURE_UNCHANGED);
  EXPECT_NE(d.written("prot", 2).find("          TEIL            \n+                (  6)\n          TEIL"), std::string::npos);
}

TEST(ExtentHandlers, TeilClampsAndGanzTakesTheWholeTable) {
  DispatcherDriver d("TEIL,-3\nGANZ\n");
  d.start(false);
  eight_drifts(d);
  d.p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED = {true, false};
  d.run();
  EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 9);
  EXPECT_FALSE(d.p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0]);
  EXPECT_TRUE(d.p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1]);
}

TEST(InputHandler, LinesTakeTheNumbersTheyLeaveOutFromThePreviousLine) {
  DispatcherDriver d("INPU\n'Q1',0,3,1,200,0.02\n'Q2',,,,300\n*\n");
  d.start();
  make_line(d, {{2, 100, "D"}});
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  ASSERT_EQ(t.count, 4);
  EXPECT_EQ(labels(d.p), "D Q1 Q2 ");
  EXPECT_EQ(t.type(4), 3);
  EXPECT_EQ(t.param(4, 4), 300.0);
  EXPECT_EQ(t.param(4, 5), 0.02);
  EXPECT_EQ(t.param(4, 6), 20.0);
  EXPECT_EQ(t.param(4, 7), 20.0);
  EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 4);
  EXPECT_EQ(d.count(" Element-Parameter: "), 3);
  // Value 8 not given: the last field of the record cannot hold NO_VALUE.
  EXPECT_NE(d.written("prot", 2).find("                'Q2              '      0.     3.     1.    300.000000      0.020000"
                                      "     20.000000     20.000000**************  9\n"),
            std::string::npos);
}

TEST(InputHandler, EachReplayedEntryAppendsOneElement) {
  DispatcherDriver d("#PRO,'QQ'\nINPU,'S',0,2,1,150\n#END\nQQ\nQQ\n");
  d.start(false);
  make_line(d, {{2, 100, "D"}});
  d.run();
  EXPECT_EQ(d.p.ELEMENT_TABLE.count, 4);
  EXPECT_EQ(d.p.ELEMENT_TABLE.type(4), 2);
  EXPECT_EQ(d.p.ELEMENT_TABLE.param(4, 4), 150.0);
  EXPECT_EQ(d.count(" Element-Parameter: "), 0);  // no further line is asked for
}

TEST(InputHandler, TypeCodesNoElementHasAreRefusedWhereTheyComeIn) {
  // Typed with KELE (parameter 2 is the type word), an INPU line and a replayed INPU row: the type
  // code −2147483648 would overflow wherever a type is made positive.
  DispatcherDriver d("INPU\n'Q1',0,-2147483648,1,200\n'Q2',0,2,1,100\n*\n"
                     "#PRO,'QQ'\nINPU,'S',0,-2147483648,1,150\n#END\nQQ\nKELE,1,2,-2147483648\n");
  d.start(false);
  make_line(d, {{2, 100, "D"}});
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(t.type(2), 2);
  EXPECT_EQ(d.count(" +++ Fehler: Wert au\xC3\x9F" "erhalb des zul\xC3\xA4ssigen Bereichs"), 1) << d.output();
  EXPECT_EQ(labels(d.p), "D Q2 ");
  EXPECT_EQ(d.count(" +++ Fehler: Typ -2147483648 ist kein Elementtyp (1..40, <0 aus, 753+-Typ maskiert); nicht "
                    "\xC3\xBC" "bernommen"),
            2)
      << d.output();
}

TEST(InputHandler, ALineWhoseTypeMakesNoElementIsNotTakenAndSaysSo) {
  // The items of the help's old order (label, type, parameters): type 3 stands where the coupling
  // code belongs, and 200 where the type belongs, which no element has; the next line is taken.
  DispatcherDriver d("INPU\n'QF1',3,200,0.003\n'QD1',0,3,1,200,0.003\n'M',0,757,1,50\n\n", "E");
  d.start(false);
  make_line(d, {{2, 100, "D"}});
  d.run();
  EXPECT_TRUE(d.shows_line(" +++ error: type 200 is no element type (1..40, <0 off, 753+-type masked); not taken"))
      << d.output();
  EXPECT_EQ(labels(d.p), "D QD1 M ");
  EXPECT_EQ(d.p.ELEMENT_TABLE.type(3), 3);
  EXPECT_EQ(d.p.ELEMENT_TABLE.type(4), 757);  // a masked quadrupole is an element
}

TEST(StretchHandlers, DeletionAndAListingWithNothingToListSayWhatHappened) {
  DispatcherDriver d("DELE,2,3\nDELE,20,30\nAELE,10,12\nDELE,1,100\nAELE,1,20\n", "E");
  d.start(false);
  eight_drifts(d);
  d.run();
  EXPECT_TRUE(d.shows_line(" --- elements deleted: 2; the system has 6 elements now"));
  EXPECT_TRUE(d.shows_line(" --- elements deleted: 0; the system has 6 elements now"));
  EXPECT_TRUE(d.shows_line(" --- no elements to list: the system has 6 elements"));
  EXPECT_TRUE(d.shows_line(" --- elements deleted: 6; the system has 0 elements now"));
  EXPECT_EQ(d.count(" --- no elements to list: the system has 0 elements"), 1) << d.output();
}

TEST(ParameterHandlers, ParameterNumbersFromTwentyOnCountByTheirLastDigit) {
  // 20 sets the label (20 modulo 10), 25 the strength as 15 does, 35 likewise.
  DispatcherDriver d("KELE,1,20,'QX'\n1,25,0.004\n2,35,0.002\n*\n");
  d.start(false);
  make_line(d, {{3, 200, "Q"}, {3, 200, "R"}});
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(labels(d.p), "QX R ");
  EXPECT_EQ(t.param(2, 5), 0.004);
  EXPECT_EQ(t.param(3, 5), 0.002);
  EXPECT_EQ(d.count("au\xC3\x9F" "erhalb"), 0) << d.output();
}

TEST(LabelHandlers, ANumberForTheTextIsStoredAsTyped) {
  // 0.5 and 0 are no label kinds to copy: they are the text, as typed; 1 copies the label.
  DispatcherDriver d("XLABEL,2,2,0.5\n1,1,0\n2,3,1\n\n");
  d.start(false);
  make_line(d, {{2, 100, "D1"}, {2, 100, "D2"}});
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(t.ELEMENT_TEXT[3].xl.view().substr(0, static_cast<std::size_t>(t.ELEMENT_TEXT[3].xl_length)), "0.5");
  EXPECT_EQ(t.label(2).trimmed(), "0");
  EXPECT_EQ(t.ELEMENT_TEXT[3].xxl.view().substr(0, 2), "D2");
}

TEST(GeometryHandlers, TypedNumbersFarOutOfRangeSaturate) {
  // The button code 10 × button + key of +CURSOR, and the reach of OVER, from typed numbers that
  // would overflow a 32-bit sum.
  DispatcherDriver d("+CURSOR,1,0,0,0,1e9\nOVER,-1e9,1e9,2e9\n");
  d.start(false);
  eight_drifts(d);
  d.run();
  EXPECT_EQ(d.p.CLICK_STATE.button_code, 2147483647);
  EXPECT_EQ(labels(d.p), "E1 E2 E3 E4 E5 E6 E7 E8 ") << "OVER beyond the end of the line is refused";
}

TEST(LinkHandler, StretchOfAStoredSystemAndItsRefusals) {
  DispatcherDriver d("LINK,'-BB-',1,3\nLINK,'ZZZZ',1,2\nLINK,'-BB-',7,3\n");
  d.start(false);
  make_line(d, {{2, 100, "D"}});
  d.run();
  EXPECT_EQ(labels(d.p), "D  QF1  ");  // -BB- begins with a drift, QF1 and a drift
  EXPECT_TRUE(d.shows_line(" +++ Fehler: die geforderten Daten sind nicht vorhanden"));
  EXPECT_TRUE(d.shows_line(" --- Warnung: es waren keine Elemente zu kopieren"));
  EXPECT_EQ(d.p.ELEMENT_TABLE.count, 5);
}

TEST(SwitchHandlers, TheSubtypeFilterStaysForTheSameType) {
  DispatcherDriver d("LAZY,1,1000,21,9\nBUSY,1,1000,21\nLAZY,1,1000,21\n");
  d.start();
  make_line(d, {{21, 0, "M9", 9}, {21, 0, "M-9", -9}, {21, 0, "M3", 3}, {2, 10, "D"}});
  d.run();
  // Subtype 9 (either sign for multipoles) off, on again and off again; M3 and the drift stay on.
  const ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(t.type(2), -21);
  EXPECT_EQ(t.type(3), -21);
  EXPECT_EQ(t.type(4), 21);
  EXPECT_EQ(t.type(5), 2);
  // Arguments 1 to 4 and whether the subtype was typed.
  const std::string prot = d.written("prot", 2);
  EXPECT_NE(prot.find("          LAZY            \n+                     1  1000    21     9 T\n"), std::string::npos) << prot;
  EXPECT_NE(prot.find("          BUSY            \n+                     1  1000    21     0 F\n"), std::string::npos) << prot;
  EXPECT_NE(prot.find("+                     1  1000    21     9 F\n"), std::string::npos) << prot;
}

TEST(SwitchHandlers, CouplingCodesAndRefusals) {
  DispatcherDriver d("KORE,5,7\n*\nKORE,3,-4\n5,5\n0,7\n400,7\n5,-300\n*\n");
  d.start(false);
  eight_drifts(d);
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(t.coupling(6), 508);
  EXPECT_EQ(t.coupling(8), 506);
  EXPECT_EQ(t.coupling(4), 495);  // opposite sense: 500 − partner
  EXPECT_EQ(t.coupling(5), 496);
  // 5,5 / 0,7 / 400,7 and an opposite-sense partner whose code would read as a fit code.
  EXPECT_EQ(d.count(" +++ Fehler: falsche Element-Nr"), 4);
  EXPECT_EQ(d.count(" Element-Nr, gekoppelt mit Nr: "), 6);
}

TEST(SwitchHandlers, IncrementOrderAndNotices) {
  DispatcherDriver d("IELE,4,5,0.1\nMORD,-3,2\nUNSV\nLABEL,1,2\n");
  d.start();
  make_line(d, {{2, 100, "D1"}, {2, 100, "D2"}, {2, 100, "D3"}, {3, 200, "Q"}});
  d.p.RUN_FLAGS.EXACT_DIPOLE = true;
  d.run();
  EXPECT_DOUBLE_EQ(d.p.ELEMENT_TABLE.param(5, 5), 0.1);
  EXPECT_EQ(d.p.CALC_CONTROL.CALC_ORDER, 3);
  EXPECT_TRUE(d.p.RUN_FLAGS.EXACT_DIPOLE);
  EXPECT_TRUE(d.shows_line(" --> Bitte \"scra\" statt \"unsv\" benutzen!"));
  EXPECT_NE(d.written("prot", 2).find("          MORD            \n+                    -3     2\n"), std::string::npos);
}

TEST(GeometryHandlers, PositionOfOneElementBetweenItsDrifts) {
  DispatcherDriver d("POSI,2,,50\nQURF,2\n");
  d.start();
  make_line(d, {{2, 100, "D1"}, {3, 200, "Q"}, {2, 30, "D2"}});
  d.run();
  // Mode 1 (the default) limits the shift to the drift behind: D1 grows by 30, D2 is used up.
  EXPECT_EQ(d.p.ELEMENT_TABLE.param(2, 4), 130.0);
  EXPECT_EQ(d.p.ELEMENT_TABLE.param(4, 4), 0.0);
  EXPECT_TRUE(d.shows_line(" --- Warnung: Positionsverschiebung wurde begrenzt."));
  EXPECT_NE(d.written("prot", 2).find("          QURF            \n+                     2     2     0     0\n"),
            std::string::npos);
}

TEST(FileHandlers, OnlyTheUsersSlotsAreOpenedOrClosed) {
  DispatcherDriver d("CLOSE,1\nOPEN,'anders',1\nOPEN,'karten.dat',10\nOPEN,'ausgabe.txt',11\nSAVE\n");
  d.start(false);
  d.run();
  EXPECT_EQ(d.count(" +++ Fehler: Finger weg von diesem File!"), 2);
  EXPECT_TRUE(d.shows_line(" +++ Fehler: File konnte leider nicht geöffnet werden."));  // no card file here
  EXPECT_TRUE(std::filesystem::exists(d.t.dir.path / "ausgabe.txt"));
  EXPECT_FALSE(std::filesystem::exists(d.t.dir.path / "anders"));
  // The library stayed open: SAVE still works.
  EXPECT_EQ(d.count("Fehler bei"), 0);
}

std::string directory(const SystemLibraryDirectory& library) {
  std::string names;
  for (int k = 1; k <= LIBRARY_SLOTS; ++k) names += library.SYSTEM_NAMES[static_cast<std::size_t>(k)].view();
  return names;
}

TEST(FileHandlers, SaveRefusesASystemWithoutAName) {
  for (const std::string_view name : {std::string_view("    "), std::string_view("\0\0\0\0", 4)}) {
    DispatcherDriver d("SAVE\n");
    d.start(false);
    SystemLibraryDirectory& library = d.p.SYSTEM_LIBRARY_DIRECTORY;
    const std::string before = directory(library);
    library.CURRENT_SYSTEM = name;
    d.run();
    EXPECT_TRUE(d.shows_line(" +++ Fehler: \"    \" ist als Systemname nicht erlaubt"));
    EXPECT_EQ(directory(library), before);
    EXPECT_FALSE(library.STORED_NAME.view() == name);
  }
}

}  // namespace
}  // namespace tarvo
