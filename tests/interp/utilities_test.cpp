// File time stamps and the report of a failed file dialog.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "interp/file_dialogs.h"
#include "interp/small_utilities.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// For an existing file FILESTEMPEL returns 1 with that day's local date and a clock time, even
// with trailing blanks after the name. A missing file or an all-blank name returns 0 and sets the
// fixed stamp checked in the loop.
TEST(FileStamp, LastChangeOfAFileOrTheNotFoundStamp) {
  testing::TestProgram t;
  t.dir.write("a.txt", "x");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The expected date is built from the local calendar day, the same day the file was just
  // written.
  localtime_r(&now, &local);
  std::int32_t date = 0;
  std::int32_t time = 0;
  EXPECT_EQ(FILESTEMPEL(t.p(), t.dir.file("a.txt") + "   ", date, time), 1);
  // The date packs the four-digit year, the month and the day into one decimal number: year*10000
  // + month*100 + day.
  EXPECT_EQ(date, (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
  EXPECT_GE(time, 0);
  // The time is packed the same way as hours, minutes and seconds, so it stays below 240000.
  EXPECT_LT(time, 240000);
  for (const std::string& name : {t.dir.file("missing.txt"), std::string("   ")}) {
    EXPECT_EQ(FILESTEMPEL(t.p(), name, date, time), 0);
    EXPECT_EQ(date, 19421208);
    EXPECT_EQ(time, 53000);
  }
}

// COMDLGER leaves a code of 0 unchanged and prints nothing. Any other code is replaced by 1, and
// the code's text is printed after "FILE OPEN DIALOG FAILURE: ". Numbers with no text, negative
// ones included, map to "Unknown error number".
TEST(FileDialogError, FailureIsShownInABoxAndNoErrorShowsNothing) {
  testing::TestProgram t;
  int code = 0;
  COMDLGER(t.p(), code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(t.output(), "");
  code = 12290;
  COMDLGER(t.p(), code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(t.output(), "FILE OPEN DIALOG FAILURE: A filename is invalid.\n");
  EXPECT_EQ(file_dialog_error_text(65535), "Unknown error number");
  EXPECT_EQ(file_dialog_error_text(-5), "Unknown error number");
}

// Each build takes the typed line as the chosen file. The later build lists a PS filter among its
// choices, and the earlier one lists the all-files entry instead.
TEST(FileDialogFilter, EarlierBuildAlwaysOffersAllFiles) {
  for (BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier}) {
    // The typed line answers the dialog, so the test needs no window.
    testing::TestProgram t("chosen.jix\n", variant);
    std::string result;
    EXPECT_EQ(INQ_FILE(t.p(), 1, "TARVO-Import-File", " ", "jix", " ", result), 0);
    EXPECT_EQ(result, "chosen.jix");
    const bool later = variant == BuildVariant::Later;
    EXPECT_EQ(t.output().find("[PS-Files *.PS]") != std::string::npos, later);
    EXPECT_EQ(t.output().find("[Alle Files(*.*) *.*]") != std::string::npos, !later);
  }
}

}  // namespace
}  // namespace tarvo
