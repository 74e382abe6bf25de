// The expert console and the beam-line sections of the second edition run by the built program at
// the terminal, on the device simulator and on typed-in values.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct Simulator {
  explicit Simulator(const ScratchFolder& folder, const std::string& machine) {
    folder.write("machine.txt", machine);
    setenv("TARVO_CONTROL_LIBRARY", TARVO_SIMULATOR, 1);
    setenv("TARVO_SIMULATOR_FILE", (folder.path / "machine.txt").c_str(), 1);
  }
  ~Simulator() {
    unsetenv("TARVO_CONTROL_LIBRARY");
    unsetenv("TARVO_SIMULATOR_FILE");
  }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ExpertConsole, SessionOnTheSimulator) {
  ScratchFolder folder;
  folder.write("tarvo.inf", "sprache=D\nxversion=2\ndevicemode=1\n");
  const Simulator simulator(folder,
                            "VACC 3 1080\nMEFI 200 5 1 9 120.5 3.0 1e9 120\nPARAM kL_Q1 0.5\nRAMP kL_Q1 50 10 0.9\n");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "QOXEXP\n-vacc 3\n-mefi 3 200 5 1 9\n-getMEFI\n-dvm kL_Q1\n-sd x kL_Q1\n"
                                "-prepramp 3 200 5 1\n-readramp 50 10 kL kL_Q1\n-readsync 1 1 50 10 1\n"
                                "-executechanges 1\n?\n-X\nASYM,1,99\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const std::string& o = r.output;
  EXPECT_TRUE(has(o, "Kommandozeile:")) << o;
  EXPECT_TRUE(has(o, " -vacc =      3\n")) << o;
  EXPECT_TRUE(has(o, " BEAMLINE_ID=  1080"));
  EXPECT_TRUE(has(o, " LIBC-Werte:   120.5000    3.0000  .100E+10  120.0000\n"));
  EXPECT_TRUE(has(o, "Fokus [mm]=              3.000\n"));
  EXPECT_TRUE(has(o, " EFI=200 5  1 - gantry= 9\n"));
  EXPECT_TRUE(has(o, " vacc      3 kL_Q1 =      0.50000000\n"));
  EXPECT_TRUE(has(o, " vacc      3 kL_Q1 =      0.50000000 aktuell\n"));
  EXPECT_TRUE(has(o, "useVACC=    3\n"));
  EXPECT_TRUE(has(o, " ramptype= kLEnd"));
  EXPECT_TRUE(has(o, "Rampenwert=      0.9000\n"));
  EXPECT_TRUE(has(o, "startelement=    1\n"));
  EXPECT_TRUE(has(o, " ExecuteChanges liefert:       1\n"));
  EXPECT_TRUE(has(o, " -x (Ende!)\n"));
  // The symbol of the squared focus of focus index 5.
  EXPECT_TRUE(has(o, "F5")) << o;
  EXPECT_TRUE(has(o, "9.00")) << o;
}

TEST(ExpertConsole, TypedValuesAndABeamPathSection) {
  ScratchFolder folder;
  folder.write("tarvo.inf", "sprache=D\nxversion=2\ndevicemode=2\n");
  std::filesystem::create_directory(folder.path / "Makros");
  // The section's macro names itself through a line that nothing else prints.
  folder.write("Makros/T1.mak", "MENUE,9,9\n");
  setenv("TARVO_CONTROL_LIBRARY", "/nonexistent/KorvalDLL.so", 1);
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "QOXEXP\n-dvm ABC\n5\n-dvm ABC\n\n-Strahlweg t1\n1060\n" + std::string(40, '\n') +
                                    "-X\nEXIT\n",
                                folder.path);
  unsetenv("TARVO_CONTROL_LIBRARY");
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const std::string& o = r.output;
  EXPECT_TRUE(has(o, " FGetFloatValue[SD] - ABC [   0.00000]:")) << o;
  EXPECT_TRUE(has(o, " vacc      0 ABC =      5.00000000\n"));
  EXPECT_TRUE(has(o, " FGetFloatValue[SD] - ABC [   5.00000]:"));
  EXPECT_EQ(o.find(" vacc      0 ABC =      0.00000000"), std::string::npos);  // the empty answer keeps 5
  EXPECT_TRUE(has(o, " BEAMLINE_ID=  1060\n"));
  EXPECT_TRUE(has(o, "Men\xC3\xBC-Nr \" 9\" ist falsch.")) << o;  // T1.mak ran
  EXPECT_TRUE(has(o, " -getMEFI\n"));  // then "Alle lesen"
}

// The two-grid dialogs of the test command refuse without a usable device-table line, in the
// language of the moment.
TEST(TwoGridDialogs, TestToolRefusalsInBothLanguages) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'D'\ntest,13,2\nLANG,'E'\ntest,13,4,1\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has(r.output, " +++ Fehler: keine brauchbare Zeile in der Ger\xC3\xA4tetabelle (mba-File); nichts gemacht\n"))
      << r.output;
  EXPECT_TRUE(has(r.output, " +++ error: line  1 of the device table is no line with two grids; nothing done\n"));
  EXPECT_FALSE(has(r.output, "not available"));
}

}  // namespace
}  // namespace tarvo::e2e
