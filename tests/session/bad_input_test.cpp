// Bad input to the beam, listing, element and fit commands: numbers out of range, element numbers
// beyond the line, labels that no element carries, words where numbers belong and arguments left
// out. Each gives its message and leaves the element table, the beam and the fit table as they were.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dispatcher_driver.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// What a command may change: the elements, the extent of the system, the beam and the fit rows.
struct Snapshot {
  std::vector<std::string> elements;
  int end = 0;
  std::array<double, 49> beam{};
  std::array<double, 6> start{};
  double ex = 0, ey = 0, velocity = 0, mass = 0, charge = 0;
  std::vector<double> fit;

  explicit Snapshot(const Program& p) {
    const ElementTable& t = p.ELEMENT_TABLE;
    for (int i = 1; i <= t.count; ++i) {
      std::string e = t.label(i).trimmed() + ":" + std::to_string(t.type(i)) + "," + std::to_string(t.subtype(i)) + "," +
                      std::to_string(t.coupling(i));
      for (int k = 4; k <= 8; ++k) e += "," + std::to_string(t.param(i, k));
      elements.push_back(e);
    }
    end = p.CALC_CONTROL.END_ELEMENT;
    const BeamState& b = p.BEAM_STATE;
    beam = b.BEAM_MATRIX;
    start = b.start_trajectory;
    ex = b.horizontal_emittance;
    ey = b.vertical_emittance;
    velocity = b.velocity;
    mass = b.mass_number;
    charge = b.charge_state;
    const FitConstraints& f = p.FIT_CONSTRAINTS;
    for (int k = 1; k <= FIT_ROWS; ++k) {
      fit.insert(fit.end(), {double(f.row[k].CODE_I), double(f.row[k].CODE_J), f.TARGET[k], f.WEIGHT[k]});
    }
  }
  bool operator==(const Snapshot&) const = default;
};

struct Case {
  const char* input;
  const char* message;  // text the command shows in its line; empty: the command says nothing
};

// On the start system of the library ("-BB-": 27 elements, four fit rows in set 1).
const Case CASES[] = {
    // numbers out of range
    {"KSOL,9,1,1\n*\n", " +++ Fehler: Sollwert-#    9 außerhalb 1 bis 6"},
    {"KSOL,1,17,1\n*\n", " +++ Fehler: Parameter-#    7 jenseits von 4"},
    {"ISOL,0,1\n*\n", " +++ Fehler: falscher Index  0"},
    {"IVAR,9,1\n", " +++ Fehler: falscher Index  9"},
    {"IELE,3,2,1\n", "    2 ist eine unzulässige Parameter-Nr."},
    {"KBET,150\n", ""},
    {"KORE,400,3\n*\n", " +++ Fehler: falsche Element-Nr"},
    {"KORE,5,-300\n*\n", " +++ Fehler: falsche Element-Nr"},
    {"CLOSE,1\n", " +++ Fehler: Finger weg von diesem File!"},
    {"OPEN,'rivad',1\n", " +++ Fehler: Finger weg von diesem File!"},
    // element numbers beyond the line, and stretches that do not fit
    {"IELE,999,5,1\n", "  999 ist eine unzulässige Element-Nr."},
    {"COPY,2,5,3\n", " +++ Fehler: Ziel darf nicht in der Quelle liegen"},
    {"MOVE,2,5,3\n", " +++ Fehler: Ziel darf nicht in der Quelle liegen"},
    {"OVER,2,5,3\n", " +++ Fehler: Ziel darf nicht in der Quelle liegen"},
    {"POSI,0\n", " +++ Fehler: Element          kommt in diesem System nicht vor"},
    {"LINK,'-2D-',9,3\n", " --- Warnung: es waren keine Elemente zu kopieren"},
    {"TAUS,30,40\n", ""},
    // labels that no element carries
    {"COPY,'NIX'\n", " +++ Fehler: Element NIX      kommt in diesem System nicht vor"},
    {"DELE,'NIX',5\n", " +++ Fehler: Element NIX      kommt in diesem System nicht vor"},
    {"TEIL,'NIX'\n", " +++ Fehler: Element NIX      kommt in diesem System nicht vor"},
    {"LAZY,1,'NIX'\n", " +++ Fehler: Element NIX      kommt in diesem System nicht vor"},
    {"IELE,'NIX',5,1\n", "    0 ist eine unzulässige Element-Nr."},
    {"KORE,'NIX',3\n*\n", " +++ Fehler: falsche Element-Nr"},
    {"LINK,'ZZZZ',1,2\n", " +++ Fehler: die geforderten Daten sind nicht vorhanden"},
    {"PENV,'NIX',8\n", " +++ Fehler: Element NIX      kommt in diesem System nicht vor"},
    {"PENV,1,'NIX'\n", " +++ Fehler: Element NIX      kommt in diesem System nicht vor"},
    {"CURS,'NIX',2\n", " +++ Fehler: Element NIX      kommt in diesem System nicht vor"},
    // words where numbers belong
    {"IELE,2,x,1\n", " +++ Fehler: \"x\" ist weder Zahl noch Anweisung; die Anweisung wird nicht ausgeführt"},
    {"KELE,3,4,abc\n", " +++ Fehler: \"abc\" ist weder Zahl noch Anweisung; die Anweisung wird nicht ausgeführt"},
    {"DELE,2,4O\n", " +++ Fehler: \"4O\" ist weder Zahl noch Anweisung; die Anweisung wird nicht ausgeführt"},
    {"COPY,2,3,5x\n", " +++ Fehler: \"5x\" ist weder Zahl noch Anweisung; die Anweisung wird nicht ausgeführt"},
    {"KEMI,emit\n*\n", " +++ Fehler: \"emit\" ist weder Zahl noch Anweisung; die Anweisung wird nicht ausgeführt"},
    {"KOMP,1e400\nAELE,1,20\n", " +++ Fehler: \"1e400\" ist weder Zahl noch Anweisung; die Anweisung wird nicht ausgeführt"},
    // arguments left out, and no data to work on
    {"KEMI,,\n", ""},
    {"KART,,\n", ""},
    {"MATF\n", ""},
    {"FAKZ\n", " +++ Fehler: es sind weder Akzeptanz noch Zielpunkt definiert"},
    {"LESS\n", " +++ Fehler: noch keine Strahldaten gespeichert"},
};

TEST(BadInput, EachCommandSaysWhyAndChangesNothing) {
  for (const Case& k : CASES) {
    DispatcherDriver d(k.input);
    d.start(false);
    const Snapshot before(d.p);
    const std::size_t shown = d.output().size();
    d.run();
    EXPECT_TRUE(Snapshot(d.p) == before) << k.input;
    const std::string out = d.output().substr(shown);
    if (*k.message != '\0') {
      EXPECT_NE(out.find(k.message), std::string::npos) << k.input << out;
    }
  }
}

TEST(BadInput, NothingWhereTheCommandFindsNothingToWorkOn) {
  // Without fit variables: the fit, its increments and its derivatives say so.
  for (const char* input : {"IVAR,1,1\n", "MATF\n", "AVAR\n", "RECH\n"}) {
    DispatcherDriver d(input);
    d.start(false);
    d.p.CALC_CONTROL.FIT_ROW_COUNT = 0;
    for (int i = 1; i <= d.p.ELEMENT_TABLE.count; ++i) d.p.ELEMENT_TABLE.coupling(i) = 0;
    d.run();
    EXPECT_EQ(d.count(" +++ Fehler: kein Element variabel"), 1) << input;
  }
}

}  // namespace
}  // namespace tarvo
