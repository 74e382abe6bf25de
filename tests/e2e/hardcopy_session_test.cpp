// The hardcopy command at the terminal: which kinds ask for a comment, the window's picture on a
// PostScript page Ghostscript renders, and no file for a window without a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"
#include "plotlib/ghostscript.h"

namespace tarvo::e2e {
namespace {

TEST(HardcopyCommand, CommentQuestionByKindAndTheWindowOnPaper) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nLOES\nHCOP,'e',16\nPENV\n1,9\nHCOP,'a',15\nmein Kommentar\nHCOP,'b',-3\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // With the envelope window of the start cleared the window holds no picture: no file, and the
  // program says why.
  EXPECT_FALSE(std::filesystem::exists(folder.path / "e.PS"));
  EXPECT_NE(r.output.find(" +++ Hardcopy: the window holds no picture, no PostScript file was written"),
            std::string::npos)
      << r.output;
  // Kind 15 asks for the comment; -3 does not.
  EXPECT_NE(r.output.find(" Comment: mein Kommentar"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Comment:", r.output.find("HCOP,'b',-3")), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("PostScript file open"), std::string::npos) << r.output;
  for (const char* name : {"a.PS", "b.PS"}) {
    const std::string file = testing::slurp((folder.path / name).string());
    ASSERT_EQ(file.rfind("%!PS-Adobe-2.0", 0), 0u) << name;
    // The beam line rides along as comment lines, and the page is closed.
    EXPECT_NE(file.find("\n%"), std::string::npos) << name;
    EXPECT_NE(file.find("\n%!  auf " + (folder.path / name).string() + " am "), std::string::npos) << name;
    EXPECT_NE(file.find("showpage"), std::string::npos) << name;
    const auto png = testing::ghostscript((folder.path / name).string(), "ppmraw", (folder.path / (std::string(name) + ".ppm")).string());
    EXPECT_EQ(png.status, 0) << name;
    EXPECT_EQ(png.errors, "") << name;
    EXPECT_GT(png.dark_pixels(), 1000) << name;
  }
  // Kind 15 writes the text block with the comment; -3 writes no text block.
  EXPECT_NE(testing::slurp((folder.path / "a.PS").string()).find("(mein Kommentar) tx"), std::string::npos);
  EXPECT_EQ(testing::slurp((folder.path / "b.PS").string()).find("Emittances="), std::string::npos);
}

TEST(HardcopyCommand, TheMenuItemsCopyTheWindowAndWriteTheScene) {
  ScratchFolder folder;
  // File 3 "Hardcopy" asks for the file; Export 12 "Export POV-ray" asks nothing.
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nPENV\n1,9\n::menu 1,3\nm\n::menu 3,12\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find(" PS-Hardcopy file: \"" + (folder.path / "m.PS").string() + "\""), std::string::npos) << r.output;
  EXPECT_EQ(testing::slurp((folder.path / "m.PS").string()).rfind("%!PS-Adobe-2.0", 0), 0u);
  EXPECT_NE(r.output.find(" The scene file \"POV-Ray.pov\" was generated."), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::exists(folder.path / "POV-Ray.pov"));
}

// Names that cannot be used are refused before anything is drawn, each with what failed and the
// file or folder: a missing folder, a "]", a name too long for the writer, a file that cannot be
// opened (here: a folder of that name). A missing hardcopy folder is not taken, so the next
// hardcopy still lands in the folder that was in force.
TEST(HardcopyCommand, FailuresSayWhatFailedAndWithWhichFile) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path / "taken.PS");
  const std::string longest(240, 'n');
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nSKIP,'-2D-'\nPENV,0,8,1\nHCOP,'nix/a',16\nHCOP,'x]y',16\nHCOP,'" + longest +
                                    "',16\nHCOP,'taken',16\nHCOP,'nodir/',16\nHCOP,'next',16\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const std::string out = r.output;
  const std::string here = folder.path.string() + "/";
  EXPECT_NE(out.find(" +++ Hardcopy: this folder does not exist: \"" + here + "nix\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" +++ Hardcopy: a name with \"]\" cannot name a file: \"x]y\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" +++ Hardcopy: file name longer than 255 characters: \"" +
                     (here + longest).substr(0, 40) + "...\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" +++ Hardcopy: this file cannot be written: \"" + here + "taken.PS\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" +++ Hardcopy: no such folder, the hardcopy folder stays: \"" + here + "nodir/\""),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("the window holds no picture"), std::string::npos) << out;
  EXPECT_EQ(out.find("PS-Hardcopy path"), std::string::npos) << out;
  // Only the last hardcopy was written, in the program folder.
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(folder.path))
    if (e.path().extension() == ".PS" && e.is_regular_file()) written.push_back(e.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"next.PS"});
}

}  // namespace
}  // namespace tarvo::e2e
