// The layer over the control-system library: without a library every wrapper answers its preset
// with a failure status; the typed-in value source; the gantry quadrupoles on the simulator; the
// exported interface of the simulator.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "online/device_library.h"
#include "machine_fixture.h"

namespace tarvo::testing {
namespace {

using DeviceLibrary = MachineFixture;

// Runs the wrapper layer with the library path taken from an environment variable that is read at
// start. A missing or relative path leaves the interface unloaded, and the wrappers then answer
// preset values and record a failure status. A table of inputs checks how typed values are parsed
// in device mode 2. The gantry tests connect to the simulator through the fixture and check what a
// set sends. The last test lists the simulator's defined dynamic symbols with nm. The fixture's
// destructor stops the library after each fixture test.
TEST_F(DeviceLibrary, WithoutTheLibraryEveryWrapperReturnsItsPresetAndAFailure) {
  // The test never writes this file, so loading fails with the "no such file" text checked below.
  setenv("TARVO_CONTROL_LIBRARY", t.dir.file("KorvalDLL.so").c_str(), 1);
  STARTVARDOKORVALDLL(p);
  const InterfaceState& s = p.INTERFACE_STATE;
  EXPECT_FALSE(s.loaded());
  EXPECT_EQ(s.load_failure, "no such file");
  // The expected 10.2 differs from the 3.0 argument, so the answer is not the argument passed in.
  EXPECT_EQ(FGETFLOATVALUE(p, "kL_Q1", 0, 3.0), 10.2);
  EXPECT_EQ(s.iDone_Get, NO_LIBRARY_STATUS);
  EXPECT_EQ(FGETFLOATVALUESD(p, "WidthX_G1", 0, 3.0), 0.77);
  // The trace shows the value it answered in a fixed-width field with five decimals.
  EXPECT_NE(t.output().find(" +++ GetFloatValueSD - no dll access calling WidthX_G1 (value set to   0.77000)"),
            std::string::npos);
  FSETFLOATVALUE(p, "kL_Q1", 1.0, 0);
  EXPECT_EQ(s.iDone_Set, NO_LIBRARY_STATUS);
  // Without a library, the commit and the selection wrappers both return 0.
  EXPECT_EQ(FEXECUTECHANGES(p, 1), 0);
  EXPECT_EQ(FSELECTVACC(p, 3), 0);
  report_control_library(p);
  EXPECT_NE(t.output().find("ohne Steuerungsbibliothek weiter"), std::string::npos);
}

TEST_F(DeviceLibrary, ARelativeLibraryPathIsNotLoaded) {
  // A bare file name gets its own failure text, distinct from the missing-file case.
  setenv("TARVO_CONTROL_LIBRARY", "KorvalDLL.so", 1);
  STARTVARDOKORVALDLL(p);
  EXPECT_FALSE(p.INTERFACE_STATE.loaded());
  EXPECT_EQ(p.INTERFACE_STATE.load_failure, "path is not absolute");
}

// Device mode 2: the number typed (a decimal comma is a decimal point), the current value on an
// empty answer or at the end of input; anything else is refused and the prompt asked again.
TEST(TypedValues, DeviceModeTwoTakesTheNumberMeantOrAsksAgain) {
  // typed is the whole input stream, result is the value expected, and prompts is how often the
  // prompt must appear.
  struct Case {
    const char* typed;
    double result;
    int prompts;
  };
  // "2,5,3" and "1,5.2" are refused, and the third, empty answer keeps 1.5, giving three prompts.
  // "--5" and "abc" are refused, and end of input then keeps 1.5. "" is end of input at the first
  // prompt.
  const Case cases[] = {
      {"\n", 1.5, 1},           {"5\n", 5.0, 1},          {"-0.25\n", -0.25, 1},   {"2,5\n", 2.5, 1},
      {"  -3,75  \n", -3.75, 1}, {"+4e-3\n", 0.004, 1},     {"abc\n7\n", 7.0, 2},     {"1.5 2\n3\n", 3.0, 2},
      {"2,5,3\n1,5.2\n\n", 1.5, 3}, {"--5\nabc", 1.5, 3},  {"", 1.5, 1},
  };
  // The name passed with trailing blanks appears trimmed, and the current 1.5 appears in a fixed
  // width.
  const std::string prompt = "FGetFloatValue[SD] - kL_Q1 [   1.50000]:";
  for (const Case& c : cases) {
    TestProgram t(c.typed);
    Program& p = t.p();
    // German is selected so that the refusal text counted below matches.
    select_language(p, 'D');
    p.SETTINGS_VARIABLES.devicemode = 2;
    double result = 0.0;
    // 1.5 is the current value that an empty answer or end of input keeps.
    DVM_INPUT(p, "kL_Q1   ", result, 1.5);
    EXPECT_EQ(result, c.result) << c.typed;
    const std::string out = t.output();
    const auto count = [&out](std::string_view text) {
      int n = 0;
      // The search resumes one character after each hit, so overlapping matches count too.
      for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(prompt), c.prompts) << c.typed << out;
    // Each refusal prints one error line, so there are always exactly prompts − 1 errors.
    EXPECT_EQ(count("ungültige Eingabe"), c.prompts - 1) << c.typed << out;
  }
}

TEST_F(DeviceLibrary, GantryModeTwoSendsOnlyTheOffset) {
  // In mode 2 the read gives kL + scale·dkL = 1.5 + 2.0·0.1 = 1.7. A set of 1.9 sends only the
  // offset (1.9 − 1.5)/2.0 = 0.2.
  connect("PARAM kL_G3QD41 1.5\nPARAM dkL_G3QD41 0.1\nPARAM Scale_dkL_G3QD41 2.0\nPARAM kL_EFG_G3QD41 0\n");
  GantryQuadrupole& g = p.INTERFACE_STATE.gantry[0];
  g.mode = 2;
  EXPECT_NEAR(FGETFLOATVALUE(p, "kL_G3QD41", 0, 0.0), 1.7, 1e-12);
  EXPECT_EQ(p.INTERFACE_STATE.iDone_Get, 0);
  const double before = machine_value("SIM_SET_COUNT");
  FSETFLOATVALUE(p, "kL_G3QD41", 1.9, 0);
  // One set call goes out, and the machine's kL stays at 1.5.
  EXPECT_EQ(machine_value("SIM_SET_COUNT"), before + 1);
  EXPECT_NEAR(machine_value("dkL_G3QD41"), 0.2, 1e-12);
  EXPECT_NEAR(machine_value("kL_G3QD41"), 1.5, 1e-12);
  EXPECT_NEAR(g.effective, 1.9, 1e-12);
  // With no scale the scale takes the new strength.
  g.scale = 0.0;
  g.dkL = 0.1;
  g.kL = 1.5;
  FSETFLOATVALUE(p, "kL_G3QD41", 1.9, 0);
  EXPECT_NEAR(machine_value("Scale_dkL_G3QD41"), 4.0, 1e-12);
}

TEST_F(DeviceLibrary, ARefusedGantrySetLeavesTheFieldsAsTheMachineHasThem) {
  // The needed offset of 0.2 exceeds dkL's max of 0.15, so the simulator refuses the set.
  connect("PARAM kL_G3QD41 1.5\nPARAM dkL_G3QD41 0.1 min=-0.05 max=0.15\nPARAM Scale_dkL_G3QD41 2.0\n");
  GantryQuadrupole& g = p.INTERFACE_STATE.gantry[0];
  g.mode = 2;
  FGETFLOATVALUE(p, "kL_G3QD41", 0, 0.0);
  FSETFLOATVALUE(p, "kL_G3QD41", 1.9, 0);
  // After the refusal, dkL and the effective strength keep the read values 0.1 and 1.7.
  EXPECT_NE(p.INTERFACE_STATE.iDone_Set, 0);
  EXPECT_NEAR(g.dkL, 0.1, 1e-12);
  EXPECT_NEAR(g.effective, 1.7, 1e-12);
}

TEST(Simulator, ExportsExactlyTheInterface) {
  // The path is quoted so that the shell takes it as one argument.
  const std::string command = "nm -D --defined-only '" + simulator_path() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string s(line);
    // This strips the newline, then keeps the field after the last blank, which is the symbol
    // name.
    s.erase(s.find_last_not_of("\n") + 1);
    names.insert(s.substr(s.find_last_of(' ') + 1));
  }
  // pclose yields nm's exit status, and zero means the listing is complete.
  ASSERT_EQ(pclose(pipe), 0);
  const std::set<std::string> expected = {
      "GetInterfaceInstance", "FreeInterfaceInstance", "GetFloatValue", "GetFloatValueSD", "GetLastFloatValueSD",
      "GetLastFloatValueSD_ZAP", "GetLastFloatValueSD_MEFI", "GetLastFloatValueSD_ZAP_MEFI", "SetFloatValue",
      "GetFloatLimits", "StartRampDataGeneration", "GetRampDataValue", "GetMEFIValue", "GetMEFIValue_ZAP",
      "SelectVAcc", "SelectMEFI", "SelectMEFI_ZAP", "GetSelectedVAcc", "ExecuteChanges", "SetIPC_DVM_ID"};
  // Set equality fails on any missing or extra exported name.
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace tarvo::testing
