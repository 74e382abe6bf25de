// Parsing of format texts: what is accepted and refused, the structure handed to the transfer
// loop (repeats, groups, reversion point, literals), the cursor's walk and the cache.
#include <gtest/gtest.h>

#include <string>

#include "platform/fio/format.h"
#include "platform/fio/iostat.h"

namespace tarvo::fio {
namespace {

// The walk of a format as a compact text: one letter group per item the cursor returns,
// '|' at each reversion.
std::string walk(std::string_view text, int steps) {
  Format format;
  EXPECT_EQ(parse_format(text, format), 0) << text;
  FormatCursor cursor(format);
  std::string out;
  for (int i = 0; i < steps; ++i) {
    const FormatItem* item = cursor.next();
    if (item == nullptr) {
      out += "| ";
      cursor.revert();
      continue;
    }
    switch (item->kind) {
      case EditKind::I: out.append(1, 'I').append(std::to_string(item->w)); break;
      case EditKind::A: out += "A"; break;
      case EditKind::Slash: out += "/"; break;
      case EditKind::Literal: out.append(1, '\'').append(item->text).append(1, '\''); break;
      case EditKind::X: out += std::to_string(item->n) + "X"; break;
      default: out += "?"; break;
    }
    out += " ";
  }
  return out;
}

TEST(FormatParser, AcceptsTheDescriptorSet) {
  const char* accepted[] = {
      "(I5)", "(i5.3)", "(I0)", "(F10.3)", "(F0.2)", "(E12.4)", "(E12.4E3)", "(ES12.4)", "(es10.2e1)",
      "(D12.4)", "(G12.4)", "(G12.4E2)", "(L1)", "(L)", "(A)", "(A10)", "(5X)", "(X)", "(T10)",
      "(TL3)", "(TR3)", "(/)", "(3/)", "(:)", "(1P)", "(-2PE12.4)", "(+1P,F8.2)", "(SP,SS,S)",
      "(BN,BZ)", "('it''s')", "(\"q\"\"q\")", "(3Habc)", "($)", "(\\)", "(2(I3,2(F5.1)))",
      "()", "  (I5)  ", "(I5) trailing text is ignored", "(I5,)", "(I5 I5)", "(1PE12.4)",
      "(1X,'a',I2/3X)", "(2I5.2,A)"};
  for (const char* text : accepted) {
    Format format;
    EXPECT_EQ(parse_format(text, format), 0) << text;
  }
}

TEST(FormatParser, RefusesSyntaxErrorsWithAStatus) {
  const char* refused[] = {
      "",        "I5",      "(I5",     "(I)",      "(F5)",     "(F5.)",   "(E10)",  "(E10.3E)",
      "(E0.3)",  "(D10)",   "(G10)",   "(I5.6)",   "(,I5)",    "(I5,,I5)", "(P,I5)", "(0I5)",
      "(0(I5))", "(2X3)",   "(5HI5)",  "('abc)",   "(Q5)",     "(T)",     "(T0)",   "(TL)",
      "(BX)",    "(-2X)",   "(A0)",    "(L0)",     "(EN10.3)", "((I5)",   "(I999999999)"};
  for (const char* text : refused) {
    Format format;
    EXPECT_EQ(parse_format(text, format), ERR_FORMAT) << text;
  }
}

TEST(FormatParser, KeepsWidthsLiteralsAndScaleFactors) {
  Format format;
  ASSERT_EQ(parse_format(" ( 3i5.2, -2p, e12.4e3, 4h a'b, 'x''y' ) ", format), 0);
  ASSERT_EQ(format.items.size(), 5u);
  EXPECT_EQ(format.items[0].kind, EditKind::I);
  EXPECT_EQ(format.items[0].repeat, 3);
  EXPECT_EQ(format.items[0].w, 5);
  EXPECT_EQ(format.items[0].m, 2);
  EXPECT_EQ(format.items[1].kind, EditKind::Scale);
  EXPECT_EQ(format.items[1].n, -2);
  EXPECT_EQ(format.items[2].kind, EditKind::E);
  EXPECT_EQ(format.items[2].e, 3);
  EXPECT_EQ(format.items[3].text, " a'b");  // H counts blanks too
  EXPECT_EQ(format.items[4].text, "x'y");
  EXPECT_TRUE(format.has_data_edit);
}

TEST(FormatParser, ReversionRestartsAtTheLastTopLevelGroup) {
  Format format;
  ASSERT_EQ(parse_format("(I1,2(I2,(I3)),I4)", format), 0);
  EXPECT_EQ(format.items[format.reversion_start].kind, EditKind::GroupOpen);
  EXPECT_EQ(format.items[format.reversion_start].repeat, 2);

  EXPECT_EQ(walk("(I1,2(I2,(I3)),I4)", 10), "I1 I2 I3 I2 I3 I4 | I2 I3 I2 ");
  EXPECT_EQ(walk("(I1,I2)", 5), "I1 I2 | I1 I2 ");
  EXPECT_EQ(walk("(A,2/,3X)", 5), "A / / 3X | ");
  EXPECT_EQ(walk("(2('a',I1))", 5), "'a' I1 'a' I1 | ");
}

TEST(FormatCache, ParsesEachTextOnceAndRemembersErrors) {
  FormatCache cache;
  int status = -99;
  const auto first = cache.get("(I5)", status);
  EXPECT_EQ(status, 0);
  const auto again = cache.get("(I5)", status);
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(cache.size(), 1u);

  EXPECT_EQ(cache.get("(I5", status), nullptr);
  EXPECT_EQ(status, ERR_FORMAT);
  status = 0;
  EXPECT_EQ(cache.get("(I5", status), nullptr);
  EXPECT_EQ(status, ERR_FORMAT);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(IostatMessage, DescribesEveryStatus) {
  EXPECT_EQ(iostat_message(IOSTAT_END), "end of file");
  EXPECT_EQ(iostat_message(ERR_UNIT_NOT_OPEN), "unit not open");
  for (int status = 1; status <= ERR_DAMAGED_RECORD; ++status) {
    EXPECT_EQ(iostat_message(status).find("unknown"), std::string::npos) << status;
  }
  EXPECT_NE(iostat_message(999).find("999"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::fio
