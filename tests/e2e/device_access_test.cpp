// The device commands in every edition and device mode, and a facility edition without its
// control-system library.
#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
}  // namespace tarvo::e2e
