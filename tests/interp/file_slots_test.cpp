// The file-slot manager: opens by slot number with the slot's mode, unit and record layout, and
// the close, delete, rename and lookup entries.
#include "interp/file_slots.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_program.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// Runs the program in its scratch folder, since the slots name files relative to the current folder.
struct FileSlots : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  fs::path previous = fs::current_path();
  FileSlots() { fs::current_path(t.dir.path); }
  ~FileSlots() override { fs::current_path(previous); }
  int open(int k, int mode) {
    int state = -99;
    INIT(p, k, mode, state);
    return state;
  }
  int open_state(int k) {
    int s = -99;
    INIT_ISOPEN(p, k, s);
    return s;
  }
};

TEST_F(FileSlots, ModesDecideWhetherAFileMustExist) {
  struct Case {
    int slot, mode, state, open_state;
  };
  // Default mode 0 opens nothing; card.dat (default mode 1) must exist; prot (default 2) is made.
  const Case cases[] = {{16, 0, 0, 0}, {1, 0, 0, 0}, {10, 0, 0, -1}, {9, 0, 2, 2}, {11, 3, 0, -1}, {17, 2, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(open(c.slot, c.mode), c.state) << "slot " << c.slot;
    EXPECT_EQ(open_state(c.slot), c.open_state) << "slot " << c.slot;
  }
  EXPECT_TRUE(fs::exists("prot"));
  EXPECT_EQ(open(9, 2), 1) << "an open slot is connected again and counts as existing";
}

TEST_F(FileSlots, FirstCallCopiesUnitsAndSlotZeroSetsThePictureTag) {
  EXPECT_EQ(p.UNIT_TABLE[UNIT_FIXI], 63);
  EXPECT_EQ(open(19, 2), 0);
  EXPECT_EQ(p.UNIT_TABLE[UNIT_FIXI], 65);
  int state = 7;
  INIT(p, 0, 0, state);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(p.PLOT_SETTINGS.picture_tag.view(), "W32 ");
  EXPECT_EQ(p.PLOT_SETTINGS.picture_word, 4);
}

TEST_F(FileSlots, NewDirectFileGetsItsZeroRecordsAndTheSignOfTheSlotIsIgnored) {
  EXPECT_EQ(open(-1, 2), 2);
  int unit = 0;
  std::string name;
  INIT_GETNAME(p, 1, name, unit);
  EXPECT_EQ(unit, 15);
  EXPECT_EQ(name.size(), 260u);
  INIT_CLOSE(p, 1);
  EXPECT_EQ(fs::file_size("rivad"), 200u * 4096u);  // records of 1024 four-byte words
  const std::string content = t.dir.read("rivad");
  EXPECT_EQ(content.find_first_not_of('\0'), std::string::npos);
}

TEST_F(FileSlots, ScratchSlotStaysOpenOnCloseAndIsDeletedAtTheEnd) {
  EXPECT_EQ(open(7, 0), 2);
  INIT_CLOSE(p, 7);
  EXPECT_EQ(open_state(7), 2);
  EXPECT_EQ(open(11, 2), 2);  // punch: kept
  INIT_CLOSE_ALL(p);
  EXPECT_FALSE(fs::exists("plop1"));
  EXPECT_TRUE(fs::exists("punch"));
  EXPECT_EQ(open_state(7), 0);
}

TEST_F(FileSlots, RenamingClosesTheOpenFileAndOutOfRangeSlotsChangeNothing) {
  EXPECT_EQ(open(11, 2), 2);
  int unit = -5;
  INIT_SETNAME(p, 11, "other.txt", unit);
  EXPECT_EQ(unit, 7);
  EXPECT_EQ(open_state(11), 0);
  EXPECT_EQ(open(11, 2), 2);
  EXPECT_TRUE(fs::exists("other.txt"));

  for (int k : {0, 19}) {
    unit = -5;
    INIT_SETNAME(p, k, "x", unit);
    EXPECT_EQ(unit, -5);
    EXPECT_EQ(open_state(k), 0);
  }
  INIT_DELETE(p, 11);
  EXPECT_FALSE(fs::exists("other.txt"));
}

}  // namespace
}  // namespace tarvo
