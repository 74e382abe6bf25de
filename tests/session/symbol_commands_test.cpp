// Symbolic variables through the dispatcher: DEFINE, ASYM and DSYM, and the substitution of
// references into macro lines but not typed lines.
#include <gtest/gtest.h>

#include <string>

#include "dispatcher_driver.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

TEST(SymbolCommands, DefineListAndDelete) {
  DispatcherDriver d("DEFINE,'Ion','p'\n*\nASYM,\nDSYM,1,1\n");
  d.run();
  EXPECT_EQ(d.commands_output(),
            " Gib Anweisungen:  Symbol,Wert(Apostr!):  Gib Anweisungen:  symbolische Variable:\n"
            "    1) \"Ion\"->\"p\"\n"
            " Es sind   1 von 256 Symbolen definiert.\n"
            " Gib Anweisungen:  Es sind   0 von 256 Symbolen definiert.\n"
            " Gib Anweisungen: ");
  // A new symbol is confirmed in the protocol file.
  EXPECT_NE(d.written("prot", 2).find("    1) \"Ion\"->\"p\"\n"), std::string::npos);
}

TEST(SymbolCommands, EnglishCountLineAndARedefinitionKeepsTheEntry) {
  DispatcherDriver d("DEFINE,'Ion','p'\n'Ion','C'\n*\nASYM,\n", "E");
  d.run();
  EXPECT_TRUE(d.shows_line("    1) \"Ion\"->\"C\""));
  EXPECT_TRUE(d.shows_line("    1 of 256 symbols are definied."));
}

TEST(SymbolCommands, SubstitutionInMacroLinesButNotInTypedLines) {
  DispatcherDriver d("DEFINE,'A','5'\n'T','<A/>'\n*\n@m.mak\nASYM,\n");
  d.t.dir.write("m.mak", "DEFINE,'M','<A/>'\n*\n");
  d.run();
  // The typed value keeps the reference; the macro line's value is the symbol's value.
  EXPECT_TRUE(d.shows_line("    2) \"T\"->\"<A/>\""));
  EXPECT_TRUE(d.shows_line("    3) \"M\"->\"5\""));
}

// A reference that the first pass brings in is expanded by a second pass; the earlier build makes
// one pass only and keeps it as text.
TEST(SymbolCommands, SecondPassInTheLaterBuildOnly) {
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    DispatcherDriver d("DEFINE,'A','5'\n'T','<A/>'\n*\n@m.mak\nASYM,\n", "E", v);
    d.t.dir.write("m.mak", "DEFINE,'M','<T/>'\n*\n");
    d.run();
    EXPECT_TRUE(d.shows_line(v == BuildVariant::Later ? "    3) \"M\"->\"5\"" : "    3) \"M\"->\"<A/>\"")) << d.output();
  }
}

}  // namespace
}  // namespace tarvo
