// The listing commands through the dispatcher: AELE turns the numbers typed into table indices and
// takes the subtype only when it is typed; ASOL and AKOP list the start system.
#include <gtest/gtest.h>

#include "session/dispatcher_driver.h"

namespace tarvo::testing {
namespace {

TEST(ListingCommands, ElementListOfTheStartSystemByTypedNumbers) {
  DispatcherDriver d("AELE,1,2\nAELE,6,8,5\n");
  d.run();
  EXPECT_TRUE(d.shows_line("    1:            0  2  3   1200.0000"));
  EXPECT_TRUE(d.shows_line("    2: QF1        1  3  1    200.0000     0.0035999999    30.00   30.00  23.84752   4.76950"));
  EXPECT_TRUE(d.shows_line(" Die Länge des ausgegebenen Stückes beträgt     1400.000 mm"));
  EXPECT_TRUE(d.shows_line("    7: D1         0  5  1 30.00000000    1000.00000000    35.00   25.00   1.84009   0.96347"));
  EXPECT_EQ(d.count("    6:  "), 0) << "the type filter passes over the pole faces";
  EXPECT_EQ(d.count("    3:  "), 0);
}

TEST(ListingCommands, HeaderAndFitRowsInEnglish) {
  DispatcherDriver d("LANG,'E'\nAKOP\nASOL\n");
  d.run();
  EXPECT_TRUE(d.shows_line(" Emittances in x and y ......  10.00000  10.00000  mm*mrad"));
  EXPECT_TRUE(d.shows_line(" Reference particle transformation through dipoles is linear"));
  EXPECT_EQ(d.count(" +++ error: command"), 0);
}

}  // namespace
}  // namespace tarvo::testing
