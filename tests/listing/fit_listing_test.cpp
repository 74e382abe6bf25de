// The fit-constraint listing ASOL: the message without fit rows, the row and value lines of the
// rows chosen by the mode, the exponent fallback of the current value, and the one-write form of
// the earlier build.
#include "listing/fit_listing.h"

#include <gtest/gtest.h>

#include "listing/all_types_line.h"
#include "listing/listing_fixture.h"
#include "interp/language.h"

namespace tarvo::testing {
namespace {

// Three rows of the active set with code i = 0, whose current value is 0 (a fresh evaluation pass).
void three_rows(Program& p) {
  FitConstraints& f = p.FIT_CONSTRAINTS;
  const int codes[3] = {5, 12, 103};
  const double targets[3] = {1.5, -2.25, 12345678.9};
  const double weights[3] = {1.0, 0.125, 1234567.0};
  for (int k = 1; k <= 3; ++k) {
    f.row[static_cast<std::size_t>(k)].CODE_I = 0;
    f.row[static_cast<std::size_t>(k)].CODE_J = codes[k - 1];
    f.TARGET[static_cast<std::size_t>(k)] = targets[k - 1];
    f.WEIGHT[static_cast<std::size_t>(k)] = weights[k - 1];
  }
  p.CALC_CONTROL.FIT_ROW_COUNT = 3;
}

TEST(FitListing, WithoutRowsOnlyTheMessageWhateverTheMode) {
  for (const auto& [language, message] : {std::pair{'D', " +++ Fehler: kein Element variabel\n"},
                                          std::pair{'E', " +++ error: no elements are variabel\n"}}) {
    AllTypesProgram a(language);
    ASOL(a.p, 0);
    EXPECT_EQ(take_shown(a.t), message);
    ASOL(a.p, 3);
    EXPECT_EQ(take_shown(a.t), message);
  }
}

TEST(FitListing, RowAndValueLinesOfTheChosenRows) {
  AllTypesProgram a;
  three_rows(a.p);
  ASOL(a.p, 0);
  EXPECT_EQ(take_shown(a.t),
            "   0,   5:      1.50000 /     1.000\n"
            "                0.00000\n"
            "   0,  12:     -2.25000 /     0.125\n"
            "                0.00000\n"
            "   0, 103:************* /**********\n"
            "                0.00000\n");
  ASOL(a.p, 2);
  EXPECT_EQ(take_shown(a.t), "   0,  12:     -2.25000 /     0.125\n                0.00000\n");
  ASOL(a.p, 4);
  ASOL(a.p, -1);
  EXPECT_EQ(take_shown(a.t), "");
}

TEST(FitListing, CurrentValueFallsBackToExponentFormOnlyWhenFixedFormOverflows) {
  EXPECT_EQ(fit_value_text(12345678.9), " 0.123457E+08");
  EXPECT_EQ(fit_value_text(1234567.8), "1234567.80000");
  EXPECT_EQ(fit_value_text(-0.5), "     -0.50000");
  EXPECT_EQ(fit_value_text(-1234567.8), "-0.123457E+07");
}

TEST(FitListing, EarlierBuildWritesRowAndValueInOneFormat) {
  TestProgram t({}, BuildVariant::Earlier);
  select_language(t.p(), 'D');
  three_rows(t.p());
  ASOL(t.p(), 1);
  EXPECT_EQ(take_shown(t), "   0,  5:      1.50000 /     1.000\n               0.00000\n");
}

}  // namespace
}  // namespace tarvo::testing
