// The delivered help texts against what the commands do: the fields an INPU line and a KELE
// parameter number fill, the element types of the element table with what their parameters mean,
// the units the beam commands take, the ranges the help gives for a default, and the earlier
// build's chapters. The help file is built from the delivered source, in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "dispatcher_driver.h"
#include "interp/command_table.h"
#include "interp/help_file.h"
#include "interp/path_names.h"
#include "model/element_types.h"
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"
#include "ring/fit_quantities.h"
#include "platform/text/latin1.h"
#include "shell/manuals.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

std::string source_file(char letter) { return std::string(TARVO_HELP_SOURCES) + "/help_" + letter + ".inp"; }

// Builds the help file of the driver's language from the delivered source in its scratch folder,
// where the online help then finds it.
void build_help(DispatcherDriver& d) {
  const char letter = d.p.MESSAGE_TABLE.letter;
  d.p.PATH_NAMES.slot[PATH_HELP_FOLDER] = d.t.dir.path.string() + "/";
  ASSERT_EQ(rebuild_help_file(d.p, source_file(letter), d.t.dir.file(std::string("help_") + letter + ".dat")), 0);
}

// The numbered entries of a command's input text: entry k with its wrapped lines joined.
std::vector<std::string> entries(const HelpText& inputs) {
  std::vector<std::string> out;
  for (const std::string& line : inputs.lines) {
    const std::string number = "  " + std::to_string(out.size() + 1) + "  ";
    if (line.rfind(number, 0) == 0) {
      out.push_back(line.substr(number.size()));
    } else if (!out.empty() && line.rfind("     ", 0) == 0 && line.size() > 5 && line[5] != ' ') {
      out.back() += " " + line.substr(5);
    }
  }
  return out;
}

std::string joined(const HelpText& text) {
  std::string all;
  for (const std::string& line : text.lines) all += " " + std::string(used_part(line));
  return std::regex_replace(all, std::regex(" +"), " ");
}

class HelpTexts : public ::testing::TestWithParam<const char*> {
protected:
  bool german() const { return GetParam()[0] == 'D'; }
  std::string word(const char* de, const char* en) const { return utf8_to_latin1(german() ? de : en); }
};

// What an INPU line's items and KELE's parameter numbers fill, and the word the help uses for it.
struct Field {
  int inpu_item;   // 0: INPU has no item for it
  int kele_param;  // −1: KELE has no number for it
  const char* de;
  const char* en;
  bool (*holds)(const ElementTable& t, int i);
};

const Field FIELDS[] = {
    {1, 0, "Label", "label", [](const ElementTable& t, int i) { return t.label(i).trimmed() == "ZZ"; }},
    {2, 1, "Kopplungscode", "coupling code", [](const ElementTable& t, int i) { return t.coupling(i) == 7; }},
    {3, 2, "Typ", "type", [](const ElementTable& t, int i) { return t.type(i) == 3; }},
    {4, 3, "Subtyp", "subtype", [](const ElementTable& t, int i) { return t.subtype(i) == 4; }},
    {5, 4, "Länge", "length", [](const ElementTable& t, int i) { return t.param(i, 4) == 250.0; }},
    {6, 5, "Stärke", "strength", [](const ElementTable& t, int i) { return t.param(i, 5) == 0.005; }},
    {7, -1, "Parameter 6", "parameter 6", [](const ElementTable& t, int i) { return t.param(i, 6) == 31.0; }},
    {8, -1, "Parameter 7", "parameter 7", [](const ElementTable& t, int i) { return t.param(i, 7) == 32.0; }},
};

TEST_P(HelpTexts, InputItemsAndParameterNumbersNameTheFieldsTheCommandsFill) {
  // One INPU line gives every field a value of its own; KELE then sets each field of the drift
  // before it by its parameter number.
  DispatcherDriver d("INPU\n'ZZ',7,3,4,250,0.005,31,32\n\nKELE,1,0,'ZZ'\n1,1,7\n1,2,3\n1,3,4\n1,4,250\n1,5,0.005\n*\n",
                     GetParam());
  d.start(false);
  d.build_line();
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  ASSERT_EQ(t.count, 5);
  build_help(d);
  const std::vector<std::string> inpu = entries(collect_help(d.p, 57, 2));
  const std::vector<std::string> kele = entries(collect_help(d.p, 1, 2));
  ASSERT_EQ(static_cast<int>(inpu.size()), current_command_record(d.p).argument_count(57));
  ASSERT_EQ(kele.size(), 3u);
  for (const Field& f : FIELDS) {
    const std::string name = word(f.de, f.en);
    SCOPED_TRACE(name);
    // The new element holds INPU item k where the help says, and the help's entry k names it.
    EXPECT_TRUE(f.holds(t, 5));
    EXPECT_NE(inpu[static_cast<std::size_t>(f.inpu_item - 1)].find(name), std::string::npos)
        << inpu[static_cast<std::size_t>(f.inpu_item - 1)];
    if (f.kele_param < 0) continue;
    EXPECT_TRUE(f.holds(t, 2));
    EXPECT_NE(kele[1].find(std::to_string(f.kele_param) + " " + name), std::string::npos) << kele[1];
  }
}

TEST_P(HelpTexts, InputListsEveryElementTypeWithTheMeaningOfItsParameters) {
  DispatcherDriver d("", GetParam());
  d.start(false);
  build_help(d);
  const std::string all = joined(collect_help(d.p, 57, 2));
  for (int type = 1; type <= ELEMENT_TYPE_COUNT; ++type) {
    const ElementType row = element_type(type);
    const std::string line = " " + std::to_string(type) + " " +
                             utf8_to_latin1(german() ? row.german_name : row.long_name) + ": " +
                             utf8_to_latin1(type_parameters(type, GetParam()[0])) + " ";
    EXPECT_NE((all + " ").find(line), std::string::npos) << type << line;
  }
}

// A default outside the range the help gives for its argument: "(1 to 6)", "(1, 2 or 3)".
TEST_P(HelpTexts, EveryRangeTheInputHelpGivesHoldsItsDefault) {
  DispatcherDriver d("", GetParam());
  d.start(false);
  build_help(d);
  const CommandRecord& r = current_command_record(d.p);
  const std::regex range(german() ? R"(\((-?\d+) bis (-?\d+)[);,])" : R"(\((-?\d+) to (-?\d+)[);,])");
  const std::regex choice(german() ? R"(\((-?\d+(?:, -?\d+)*) oder (-?\d+)\))" : R"(\((-?\d+(?:, -?\d+)*) or (-?\d+)\))");
  int checked = 0;
  for (int c = 1; c <= 180; ++c) {
    const std::vector<std::string> e = entries(collect_help(d.p, c, 2));
    for (std::size_t k = 0; k < e.size() && static_cast<int>(k) < r.argument_count(c); ++k) {
      const int slot = r.ARG_START[c] + static_cast<int>(k);
      if (r.ARG_KINDS[slot] != 'R') continue;
      const double v = r.ARG_DEFAULTS[slot].number();
      const std::string meaning = e[k].substr(0, e[k].rfind(';'));
      std::smatch m;
      if (std::regex_search(meaning, m, range)) {
        ++checked;
        EXPECT_TRUE(v >= std::stod(m[1]) && v <= std::stod(m[2])) << r.CMD_KEYWORDS[c].view() << ": " << e[k];
      } else if (std::regex_search(meaning, m, choice)) {
        ++checked;
        std::string values = std::string(m[1]) + ", " + std::string(m[2]);
        EXPECT_NE((", " + values + ",").find(", " + shortest_text(v) + ","), std::string::npos)
            << r.CMD_KEYWORDS[c].view() << ": " << e[k];
      }
    }
  }
  EXPECT_GT(checked, 5);
}

TEST_P(HelpTexts, TheEllipsoidTakesTheMomentumSpreadAsThePlainSquare) {
  // σ66 = 1e-6 is a spread of 1 per mille: the help says so, and KELL stores it as typed.
  DispatcherDriver d("KELL,4,0,4,0,0,0.000001\n", GetParam());
  d.start(false);
  d.run();
  EXPECT_EQ(d.p.BEAM_STATE.S(6, 6), 1e-6);
  build_help(d);
  const std::vector<std::string> kell = entries(collect_help(d.p, 3, 2));
  ASSERT_EQ(kell.size(), 7u);
  EXPECT_NE(kell[5].find("1e-6"), std::string::npos) << kell[5];
  EXPECT_EQ(kell[5].find(word("Promille**2)", "per mille**2)")), std::string::npos) << kell[5];
  // The prompt names the square too.
  EXPECT_NE(current_command_record(d.p).prompt(3).find("(dp/p)**2"), std::string::npos);
}

TEST_P(HelpTexts, TheBumpDefinitionNamesThePositionBeforeTheMode) {
  // DEFBUMP,1,2,3 defines bump 1 at element 2 by mode 3 (no steerers): the help's second and
  // third entries say which number is which.
  DispatcherDriver d("DEFBUMP,1,2,3,0,0,0,0\n", GetParam());
  d.start(false);
  d.build_line();
  d.run();
  const BumpRecord& b = d.p.BUMP_TABLE.bumps[1];
  EXPECT_EQ(b.ORT, 3);  // element 2, stored as its index + 1
  EXPECT_EQ(b.BMODE, 3);
  build_help(d);
  const std::vector<std::string> defbump = entries(collect_help(d.p, 148, 2));
  ASSERT_GE(defbump.size(), 3u);
  EXPECT_EQ(defbump[1].rfind(word("Position", "position"), 0), 0u) << defbump[1];
  EXPECT_EQ(defbump[2].rfind(word("Mode", "mode"), 0), 0u) << defbump[2];
}

// Texts that give a sign, a unit or an order against what the engine, the fit and the floor plan
// do with the number: a thin lens of strength S moves x' by S·x (so a positive S defocuses); type 4
// focuses vertically with either sign; a sextupole of strength k kicks x' by k·x², which is MAD-X's
// −K2L/2·x² with K2L = −2!·k; a straggling angle of 0.002 widens the angular half-width by 0.002 rad;
// the fit takes R12 of a 1000 mm drift as 1 (mm/mrad); PSUR's first number is the start's x.
TEST_P(HelpTexts, SignsUnitsAndOrdersAreThoseTheProgramUses) {
  DispatcherDriver d("PSUR,500,20,0,8000,2000,700,100\n", GetParam());
  d.start(false);
  d.build_line();
  d.run();
  EXPECT_EQ(d.p.PLAN_OPTIONS.start_x, 500.0);
  EXPECT_EQ(d.p.PLAN_OPTIONS.x_max, 8000.0);
  EXPECT_EQ(d.p.PLAN_OPTIONS.y_max, 2000.0);
  build_help(d);
  const std::vector<std::string> psur = entries(collect_help(d.p, 112, 2));
  ASSERT_EQ(psur.size(), 7u);
  EXPECT_EQ(psur[0].rfind(word("x des Anfangs (mm)", "x of the start (mm)"), 0), 0u) << psur[0];
  EXPECT_EQ(psur[3].rfind("x-max", 0), 0u) << psur[3];
  EXPECT_EQ(psur[4].rfind("y-max", 0), 0u) << psur[4];
  EXPECT_NE(joined(collect_help(d.p, 30, 1)).find("R12 mm/mrad"), std::string::npos);

  Program& p = d.p;
  ElementTable& t = p.ELEMENT_TABLE;
  const auto one = [&](int type, int subtype, double p4, double p5) {
    t.count = 2;
    t.clear_element(2);
    t.type(2) = type;
    t.subtype(2) = subtype;
    t.param(2, 4) = p4;
    t.param(2, 5) = p5;
    p.CALC_CONTROL.END_ELEMENT = 2;
    p.CALC_CONTROL.CALCULATION_MODE = 0;
    VARUS(p);
    MATRIX(p);
    return p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  };
  const std::string types = joined(collect_help(d.p, 57, 2));
  EXPECT_EQ(one(1, 0, 0.0, 0.001)(2, 1), 0.001);
  EXPECT_NE(types.find("x' += S*x"), std::string::npos);
  for (double k : {0.002, -0.002}) {
    const Matrix6 R = one(4, 0, 100.0, k);
    EXPECT_NEAR(R(3, 3), std::cos(0.2), 1e-12) << k;
    EXPECT_NEAR(R(1, 1), std::cosh(0.2), 1e-12) << k;
  }
  EXPECT_NE(types.find(word("der vertikal fokussiert, gleich welches Vorzeichen", "focuses vertically, whatever the sign")), std::string::npos);
  // The sextupole's kick on a ray at x = 10 mm.
  p.CALC_CONTROL.CALCULATION_MODE = 1;
  t.count = 2;
  t.clear_element(2);
  t.type(2) = 21;
  t.subtype(2) = 3;
  t.param(2, 5) = 1e-6;
  p.BEAM_STATE.start_trajectory = {10.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  VARUS(p);
  MATRIX(p);
  const double k = 1e-6, K2L = -2.0 * k;  // the help's KnL = -n! * k (1/mm²)
  EXPECT_NEAR(p.BEAM_STATE.running_trajectory[1], -K2L / 2.0 * 100.0, 1e-12);
  EXPECT_NE(types.find("KnL = -n! * k"), std::string::npos);
  p.BEAM_STATE.start_trajectory = {};
  // Straggling of 0.002: the uncorrelated angular half-width sqrt(σ22 − σ12²/σ11) grows by 0.002.
  const auto angular_width = [&] {
    const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
    return std::sqrt(S(2, 2) - S(1, 2) * S(1, 2) / S(1, 1));
  };
  one(34, 0, 0.0, 0.0);
  const double before = angular_width();
  t.param(2, 6) = 0.002;
  VARUS(p);
  MATRIX(p);
  EXPECT_NEAR(angular_width() - before, 0.002, 1e-12);
  EXPECT_NE(types.find(word("34 Straggling: 6 Winkelstreuung (rad", "34 Straggling: 6 angular spread (rad")), std::string::npos);
  // The fit's R12 of a 1000 mm drift, in mm/mrad.
  one(2, 0, 1000.0, 0.0);
  EXPECT_NEAR(AUSG(p, -1, 2), 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, HelpTexts, ::testing::Values("D", "E"));

TEST(HelpTextsOfTheEarlierBuild, ChaptersListOnlyTheCommandsThatBuildKnows) {
  for (const BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier}) {
    DispatcherDriver d("", "E", variant);
    d.start(false);
    build_help(d);
    std::string program_chapter;
    for (int k = 403; k <= 413; ++k) program_chapter += joined(collect_help(d.p, 1, k));
    const bool later = variant == BuildVariant::Later;
    EXPECT_EQ(program_chapter.find(" EXIT ") != std::string::npos, later);
    EXPECT_EQ(program_chapter.find(" MKOMP ") != std::string::npos, later);
    EXPECT_NE(program_chapter.find(" STOP "), std::string::npos);
    EXPECT_NE(program_chapter.find(" KELE "), std::string::npos);
    // No text of a command both builds have sends the reader to one of them.
    EXPECT_EQ(joined(collect_help(d.p, 180, 1)).find("EXIT"), std::string::npos);
    EXPECT_EQ(joined(collect_help(d.p, 21, 1)).find("EXIT"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvo
