// The symbol table's rules (values, limits, deletion) and the substitution of references.
#include "interp/symbols.h"

#include <gtest/gtest.h>

#include <string>

#include "interp/language.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

struct SymbolTableTest : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  SymbolTableTest() { select_language(p, 'D'); }
  std::string value_of(std::string_view name) {
    char out[SYMBOL_VALUE_WIDTH];
    const int n = SYMBIX(p, name, out, SYMBOL_VALUE_WIDTH);
    return std::string(out, static_cast<std::size_t>(n));
  }
  int define(std::string_view name, std::string_view value) {
    return DEFIX(p, name, static_cast<int>(name.size()), value, static_cast<int>(value.size()));
  }
};

TEST_F(SymbolTableTest, ValuesApostrophesQuotesAndLengthLimits) {
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case cases[] = {{"a''b", "a'b"}, {"a'''b", "a'b"}, {"ab''", "ab'"}, {"x\"y", "x'y"}, {"\"\"", "''"}};
  for (const Case& c : cases) {
    define("S", c.given);
    EXPECT_EQ(value_of("S"), c.stored) << c.given;
  }
  EXPECT_EQ(p.SYMBOL_TABLE.count, 1);
  const std::string long_name(40, 'n');
  define(long_name, std::string(200, 'v'));
  EXPECT_EQ(p.SYMBOL_TABLE.entry[2].name_length, 32);
  EXPECT_EQ(p.SYMBOL_TABLE.entry[2].value_length, 128);
  EXPECT_EQ(define(long_name, "w"), 2);  // the same 40-character name replaces the value
  EXPECT_EQ(value_of(long_name), "");    // a lookup uses all 40 characters
  EXPECT_EQ(value_of("S   "), "''");     // trailing blanks are no part of a name
  EXPECT_EQ(value_of(" S"), "");         // leading ones are
  EXPECT_EQ(value_of("s"), "");          // case counts
}

TEST_F(SymbolTableTest, AFullTableRefusesEvenARedefinition) {
  for (int k = 1; k <= SYMBOL_CAPACITY; ++k) define("N" + std::to_string(k), "v");
  EXPECT_EQ(define("new", "v"), 0);
  EXPECT_EQ(define("N1", "w"), 0);
  EXPECT_EQ(value_of("N1"), "v");
  const std::string refusal = " +++ Fehler: man kann maximal 256 Symbole definieren.\n";
  const std::string out = t.output();
  EXPECT_NE(out.find(refusal), std::string::npos) << out;
  EXPECT_NE(out.find(refusal, out.find(refusal) + 1), std::string::npos);
}

TEST_F(SymbolTableTest, DeletionClosesTheGapAndEmptyRangesChangeNothing) {
  for (int k = 1; k <= 7; ++k) define(std::string(1, static_cast<char>('a' + k - 1)), "v");
  for (auto [from, to] : {std::pair{5, 3}, {0, 0}, {9, 12}}) {
    DSYM(p, from, to);
    EXPECT_EQ(p.SYMBOL_TABLE.count, 7);
  }
  DSYM(p, 3, 5);
  ASSERT_EQ(p.SYMBOL_TABLE.count, 4);
  std::string names;
  for (int k = 1; k <= 4; ++k) names += p.SYMBOL_TABLE.entry[k].name.trimmed();
  EXPECT_EQ(names, "abfg");
}

TEST_F(SymbolTableTest, SubstitutionOfReferences) {
  define("Ion", "p");
  define("Long", std::string(20, 'L'));
  define("Ref", "<Ion/>");
  define("Empty", "");
  struct Case {
    const char* line;
    const char* result;
    int width;
  };
  const Case cases[] = {
      {"a <Ion/> b", "a p b", 20},
      {"<Ion/> ! <Ion/>", "p ! <Ion/>", 20},              // nothing after "!" is replaced
      {"'x!<Ion/>'", "'x!<Ion/>'", 20},                   // not even inside a quoted text
      {"a <Nix/> b", "a  b", 20},                          // an undefined name disappears
      {"a </> b", "a  b", 20},                             // so does an empty reference
      {"a <Empty/> b", "a  b", 20},
      {"a <Ion> b", "a <Ion> b", 20},                      // ">" without "/" closes nothing
      {"<a <Ion/>", "<a p", 20},                           // the later "<" opens the reference
      {"< Ion/>", "", 20},                                 // a leading blank belongs to the name
      {"<ion/>", "", 20},                                  // and so does the letter case
      {"ab <Long/> cd", "ab LLLLLLLLLLLLL", 16},           // the value fills the line, the rest is lost
      {"<Ref/>", "<Ion/>", 20},                            // one pass: the inner reference stays
      {"", "", 20},
  };
  for (const Case& c : cases) {
    std::string line(c.line);
    line.resize(static_cast<std::size_t>(c.width), ' ');
    SYMSUB(p, line.data(), c.width);
    std::string expected(c.result);
    expected.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(line, expected) << c.line;
  }
}

}  // namespace
}  // namespace tarvo
