// Time stamps, the version banner, the CPU-time report and the edition's display values.
#include <gtest/gtest.h>

#include "interp/language.h"
#include "interp/time_helpers.h"
#include "interp/version_banner.h"
#include "platform/fio/unit_table.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

TEST(TimeHelpers, ClockTextsKeepTheirLeadingZeros) {
  testing::TestProgram t;
  // Day, month, hour, minute and second are all one digit here, and each must come out padded with
  // a leading zero.
  t.p().clock.local = [] { return sys::LocalDateTime{2015, 2, 1, 9, 5, 3, 0}; };
  std::string time;
  std::string date;
  UHRDAT(t.p(), time, date);
  EXPECT_EQ(time, "09:05:03");
  EXPECT_EQ(date, "01.02.2015");
}

TEST(VersionBanner, BannerAndCpuTimes) {
  testing::TestProgram t;
  Program& p = t.p();
  select_language(p, 'E');
  double cpu = 1.25;
  // The lambda reads cpu by reference, so each STARTM_ZEIT sees the value set just before it.
  p.clock.cpu = [&cpu] { return cpu; };
  STARTM(p);
  cpu = 3.5;
  STARTM_ZEIT(p);
  cpu = 4.0;
  STARTM_ZEIT(p);
  cpu = 10004.5;
  STARTM_ZEIT(p);
  // Starting from 1.25 at STARTM: 3.5 gives a step of 2.250 and a total of 2.250, and 4.0 gives
  // 0.500 and 2.750. At 10004.5 the step is 10000.5 and the total 10003.25. Both are too wide for
  // the eight-character field, so both print as asterisks.
  EXPECT_EQ(t.output(),
            " Start TARVO  - Version  7.07.07-W  vom  03.03.2015\n"
            " xversion=1, devicemode=1\n"
            " cpu time:   2.250 seconds,   total:   2.250 seconds\n"
            " cpu time:   0.500 seconds,   total:   2.750 seconds\n"
            " cpu time:******** seconds,   total:******** seconds\n");
}

TEST(VersionBanner, CpuTimeGoesToTheProtocolUnitEvenWithTheProtocolOff) {
  testing::TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  fio::OpenOptions o;
  o.file = t.dir.file("prot");
  // Unit 2 is opened on "prot" with no protocol switch set. The German cpu-time line must still
  // land there, and the banner must not. The default test clock gives 0.000.
  ASSERT_EQ(p.units.open(2, o), 0);
  STARTM(p);
  STARTM_ZEIT(p);
  p.units.close(2);
  EXPECT_EQ(t.dir.read("prot"), " cpu-Zeit:   0.000 sek. - insgesamt:   0.000 Sekunden\n");
}

TEST(VersionBanner, EditionOutsideOneDigitShowsAnAsterisk) {
  testing::TestProgram t;
  // Edition 12 has two digits, so the banner's one-character field shows "*".
  t.p().SETTINGS_VARIABLES.xversion = 12;
  select_language(t.p(), 'D');
  STARTM(t.p());
  EXPECT_NE(t.output().find(" xversion=*, devicemode=1\n"), std::string::npos);
}

TEST(VersionBanner, PageLengthAndPickLevelByEdition) {
  struct Case {
    int edition;
    BuildVariant variant;
    int page, pick;
  };
  // Only edition 4 on the Later build gives page length 19 and pick level 1. Other editions, and
  // edition 4 on the Earlier build, give 500 and 3.
  const Case cases[] = {{1, BuildVariant::Later, 500, 3},   {4, BuildVariant::Later, 19, 1},
                        {0, BuildVariant::Later, 500, 3},   {5, BuildVariant::Later, 500, 3},
                        {4, BuildVariant::Earlier, 500, 3}};
  for (const Case& c : cases) {
    testing::TestProgram t({}, c.variant);
    t.p().SETTINGS_VARIABLES.xversion = c.edition;
    int page = 0;
    int pick = 0;
    JORIO_INF(t.p(), page, pick);
    EXPECT_EQ(page, c.page) << c.edition;
    EXPECT_EQ(pick, c.pick) << c.edition;
  }
}

TEST(VersionBanner, StopWritesTheEndLineAndTheStopBannerAndEndsTheProgram) {
  testing::TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  fio::OpenOptions o;
  o.file = t.dir.file("log.txt");
  ASSERT_EQ(p.units.open(RUN_LOG_UNIT, o), 0);
  // STARTM_STOP ends the program by throwing ProgramStop, after writing the end line to the
  // output.
  EXPECT_THROW(STARTM_STOP(p), ProgramStop);
  EXPECT_NE(t.output().find(" Ende TARVO  - Version  7.07.07-W  vom  03.03.2015\n"), std::string::npos);
  const std::string frame = run_log_frame_line();
  const std::string gap = run_log_gap_line();
  const std::string stop = " _/_/_/_/_/_/_/_   Stop Tarvo-log  05.03.2015 - 09:05:03  /_/_/_/_/_/_/_/_/_/_/_/_/_/_";
  // The frame, gap and stop lines are all 86 characters wide, so the banner forms an even box.
  EXPECT_EQ(frame.size(), 86u);
  EXPECT_EQ(gap.size(), 86u);
  EXPECT_EQ(stop.size(), 86u);
  const std::string log = t.dir.read("log.txt");
  // The log must end with frame, gap, stop line, gap and frame, each on its own line, followed by
  // three empty lines.
  const std::string banner = "\n" + frame + "\n" + gap + "\n" + stop + "\n" + gap + "\n" + frame + "\n\n\n\n";
  ASSERT_GE(log.size(), banner.size());
  EXPECT_EQ(log.substr(log.size() - banner.size()), banner);
  // The stop also closes the run-log unit.
  EXPECT_FALSE(p.units.inquire(RUN_LOG_UNIT).opened);
}

}  // namespace
}  // namespace tarvo
