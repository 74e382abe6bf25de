// The device commands in every edition and device mode, and a facility edition without its
// control-system library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

TEST(DeviceAccess, EveryEditionAndDeviceModeRunsTheDeviceCommands) {
  setenv("TARVO_CONTROL_LIBRARY", "/nonexistent/KorvalDLL.so", 1);
  for (int edition = 1; edition <= 4; ++edition)
    for (int mode = 1; mode <= 3; ++mode) {
      ScratchFolder folder;
      folder.write("tarvo.inf", "sprache=D\nxversion=" + std::to_string(edition) + "\ndevicemode=" +
                                    std::to_string(mode) + "\n");
      // Device mode 2 asks for every value: the empty answers keep them.
      const std::string answers(60, '\n');
      const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                    "XEIN,0,99\n" + answers + "XAUS,0,99\n" + answers +
                                        "XEIN,0,0,7,0\nTSTART,250\nTFMODE,0\nTFMODE,1\n",
                                    folder.path);
      EXPECT_EQ(r.exit_code, 0) << edition << " " << mode << "\n" << r.errors;
      EXPECT_EQ(r.output.find("nicht eingerichtet"), std::string::npos) << edition << " " << mode << "\n" << r.output;
      EXPECT_NE(r.output.find(" Zeitfunktionen bei t=  250.0000 ms eingefroren"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find(" Zeitfunktionen aktiv"), std::string::npos);
      const bool library_edition = edition == 2 || edition == 3;
      EXPECT_EQ(r.output.find("ohne Steuerungsbibliothek weiter") != std::string::npos, library_edition)
          << edition << "\n" << r.output;
    }
  unsetenv("TARVO_CONTROL_LIBRARY");
}

TEST(DeviceAccess, WithoutTheLibraryTheProgramWorksOn) {
  setenv("TARVO_CONTROL_LIBRARY", "/nonexistent/KorvalDLL.so", 1);
  ScratchFolder folder;
  folder.write("tarvo.inf", "sprache=D\nxversion=2\ndevicemode=1\n");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "KART,12,6\nXEIN,0,99\n", folder.path);
  unsetenv("TARVO_CONTROL_LIBRARY");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("/nonexistent/KorvalDLL.so"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("no such file"), std::string::npos);
}

// On the simulated machine: INQU takes a label typed at its prompt "Element-Nr. bzw. Label";
// XAUS and XEIN show each value line once, with no prompt between them and none doubled after.
TEST(DeviceAccess, LabelsAtThePromptAndNoStrayPrompts) {
  ScratchFolder folder;
  folder.write("tarvo.inf", "sprache=D\nxversion=2\ndevicemode=1\n");
  folder.write("machine.txt", "DRIFT 1.2\nQUAD kL_QF1 0.2 0.5\nDRIFT 0.1\nQUAD kL_QD1 0.2 -0.5\nPARAM BRHO_HEBT 1.2\n");
  setenv("TARVO_CONTROL_LIBRARY", TARVO_SIMULATOR, 1);
  setenv("TARVO_SIMULATOR_FILE", (folder.path / "machine.txt").c_str(), 1);
  const RunResult r =
      run_tarvo(TARVO_BINARY, {"--terminal"}, "INQU\nQD1\n\nXAUS,1,4\nXEIN,1,4\n", folder.path);
  unsetenv("TARVO_CONTROL_LIBRARY");
  unsetenv("TARVO_SIMULATOR_FILE");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.output.find("ist weder Zahl noch Anweisung"), std::string::npos) << r.output;
  EXPECT_NE(folder.read("punch").find("QD1"), std::string::npos) << folder.read("punch");
  EXPECT_EQ(occurrences(r.output, " FSetFloatValue - kL_QF1:="), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, " Ausgelesener Wert:"), 2);
  // A prompt on a line of its own: only the last one, which the end of the input ends.
  EXPECT_EQ(occurrences(r.output, "Gib Anweisungen: \n"), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, "Gib Anweisungen:  Gib Anweisungen:"), 0);
}

// XAUS says how many values it sent. Its default mode 2 sends the fit variables only (QF1 and QD1
// of the start system); over QF2 and QD2, which are none, it sends nothing and says how to send
// every magnet, which mode 1 then does.
TEST(DeviceAccess, ASendSaysHowManyValuesWent) {
  ScratchFolder folder;
  folder.write("tarvo.inf", "sprache=E\nxversion=2\ndevicemode=1\n");
  folder.write("machine.txt", "DRIFT 1.2\nQUAD kL_QF1 0.2 0.5\nDRIFT 0.1\nQUAD kL_QD1 0.2 -0.5\n"
                              "QUAD kL_QF2 0.2 0.5\nQUAD kL_QD2 0.2 -0.5\nPARAM BRHO_HEBT 1.2\n");
  setenv("TARVO_CONTROL_LIBRARY", TARVO_SIMULATOR, 1);
  setenv("TARVO_SIMULATOR_FILE", (folder.path / "machine.txt").c_str(), 1);
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nXAUS,0,4\nXAUS,9,12\nXAUS,9,12,0,1\n", folder.path);
  unsetenv("TARVO_CONTROL_LIBRARY");
  unsetenv("TARVO_SIMULATOR_FILE");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  const std::string hint = " --- mode 2 sends fit variables only (==>VSTD); every magnet of the range: XAUS,from,to,0,1\n";
  const std::size_t first = r.output.find(" values sent to the control system:    2\n");
  const std::size_t none = r.output.find(" values sent to the control system:    0\n" + hint);
  const std::size_t all = r.output.find(" values sent to the control system:    2\n", none);
  ASSERT_NE(first, std::string::npos) << r.output;
  ASSERT_NE(none, std::string::npos) << r.output;
  EXPECT_LT(first, none);
  EXPECT_NE(all, std::string::npos) << r.output;
  EXPECT_EQ(occurrences(r.output, hint), 1);
  EXPECT_EQ(occurrences(r.output, " FSetFloatValue - kL_QF2:="), 1);
}

// The default control library is taken only from the folder of the executable: a "KorvalDLL.so" in
// the folder the program starts in, or beside a link that starts it, is never loaded; beside a copy
// of the executable it is, and the program says which file it loaded.
TEST(DeviceAccess, TheDefaultLibraryComesFromTheExecutablesFolderOnly) {
  namespace fs = std::filesystem;
  unsetenv("TARVO_CONTROL_LIBRARY");
  ScratchFolder work, installed;
  fs::copy_file(TARVO_SIMULATOR, work.path / "KorvalDLL.so");
  fs::create_symlink(TARVO_BINARY, work.path / "tarvo");
  fs::copy_file(TARVO_BINARY, installed.path / "tarvo");
  fs::copy_file(TARVO_SIMULATOR, installed.path / "KorvalDLL.so");
  work.write("tarvo.inf", "sprache=D\nxversion=2\ndevicemode=1\n");
  work.write("machine.txt", "DRIFT 1.0\n");
  setenv("TARVO_SIMULATOR_FILE", (work.path / "machine.txt").c_str(), 1);
  const std::string beside_build = (fs::path(TARVO_BINARY).parent_path() / "KorvalDLL.so").string();
  for (const fs::path& binary : {fs::path(TARVO_BINARY), work.path / "tarvo"}) {
    const RunResult r = run_tarvo(binary.string(), {"--terminal"}, "XEIN,0,99\n", work.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_NE(r.output.find("ohne Steuerungsbibliothek weiter (no such file):\n   " + beside_build + "\n"), std::string::npos)
        << binary << "\n" << r.output;
    EXPECT_EQ(r.output.find("Steuerungsbibliothek geladen"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find((work.path / "KorvalDLL.so").string()), std::string::npos) << r.output;
  }
  const RunResult r = run_tarvo((installed.path / "tarvo").string(), {"--terminal"}, "XEIN,0,99\n", work.path);
  unsetenv("TARVO_SIMULATOR_FILE");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find(" Steuerungsbibliothek geladen:\n   " + (installed.path / "KorvalDLL.so").string() + "\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("ohne Steuerungsbibliothek"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace tarvo::e2e
