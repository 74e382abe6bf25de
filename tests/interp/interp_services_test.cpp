// The small services of the command interpreter: the text and number readers, the input protocol
// with its echo units, the language selection and the batch work file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "interp/command_table.h"
#include "interp/input_protocol.h"
#include "interp/language.h"
#include "interp/language_selection.h"
#include "interp/text_readers.h"
#include "interp/work_file.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

// --- text and number readers ---

TEST(Readers, Capitals) {
  // KLGR raises only ASCII letters, and only within the given count. The count of 5 covers
  // "abc1\xE4", so the non-ASCII byte and the trailing 'x' stay as they are. A count of 0 changes
  // nothing.
  std::string a = "abc1\xE4x";
  KLGR(a.data(), 5);
  EXPECT_EQ(a, "ABC1\xE4x");
  std::string b = "abc";
  KLGR(b.data(), 2);
  EXPECT_EQ(b, "ABc");
  KLGR(b.data(), 0);
  EXPECT_EQ(b, "ABc");
}

TEST(Readers, RealNumbers) {
  struct Case {
    const char* text;
    int status;  // 0 read, 1 failed
    double value;
  };
  // Blanks inside the text are skipped, so "1 2.5" reads 12.5. A sign with no letter starts an
  // exponent ("1.5+2" is 150), and 'd' works like 'e'. Empty text reads 0. "1E3" fails even though
  // "-1.5e3" reads.
  const Case cases[] = {
      {"12", 0, 12.0},      {"-1.5e3", 0, -1500.0}, {"1 2.5", 0, 12.5}, {"1.5+2", 0, 150.0},
      {"-2.5d-1", 0, -0.25}, {"", 0, 0.0},         {"3,5", 0, 3e-16},  {"1E3", 1, -7.0},
      {"abc", 1, -7.0},
  };
  for (const Case& c : cases) {
    // A failed read must leave the passed-in -7 untouched; the expected value in the table checks
    // exactly that.
    double v = -7.0;
    const int status = RREAD(c.text, v);
    EXPECT_EQ(status != 0, c.status != 0) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // More than 32 used characters: RREAD reads the first 32, RREAD4 reads nothing.
  const std::string long_text = std::string(30, ' ') + "7." + "9";
  double v = 0.0;
  // The first 32 characters are the 30 blanks and "7.", so the trailing 9 is never seen and v is
  // 7.
  EXPECT_EQ(RREAD(long_text, v), 0);
  EXPECT_EQ(v, 7.0);
  float f = -1.0f;
  // The float reader refuses the whole text, returns -1 and keeps f at its old value.
  EXPECT_EQ(RREAD4(long_text, f), -1);
  EXPECT_EQ(f, -1.0f);
  EXPECT_EQ(RREAD4("0.1", f), 0);
  EXPECT_EQ(f, 0.1f);
}

TEST(Readers, WholeNumbers) {
  struct Case {
    const char* text;
    int status;
    std::int32_t value;
  };
  // Fractions are cut toward zero (12.7 gives 12, -3.9 gives -3). Inner blanks are skipped ("4 2"
  // is 42). Reading stops at a comma or at a non-digit after the point, while "1E3" fails as in
  // the real reader.
  const Case cases[] = {{"12.7", 0, 12}, {"-3.9", 0, -3}, {".5", 0, 0}, {"", 0, 0}, {"4 2", 0, 42},
                        {"3,5", 0, 3},   {"7.x", 0, 7},   {"1E3", 1, -7}, {"abc", 1, -7}};
  for (const Case& c : cases) {
    std::int32_t v = -7;
    const int status = IREAD(c.text, v);
    EXPECT_EQ(status != 0, c.status != 0) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

// STRANA returns the word count and writes 1-based word starts plus an end entry. The end entry is
// the used length (trailing blanks dropped) plus one, and every entry is raised by the last
// argument.
TEST(Readers, WordStarts) {
  std::array<std::int32_t, 11> starts{};
  EXPECT_EQ(STRANA("  ab  cd", ' ', starts, 10, 0), 2);
  EXPECT_EQ((std::vector<int>{starts[0], starts[1], starts[2]}), (std::vector<int>{3, 7, 9}));
  // With room for one word only, the end entry follows directly after it, so starts[1] is 9 rather
  // than 7.
  EXPECT_EQ(STRANA("  ab  cd", ' ', starts, 1, 0), 1);
  EXPECT_EQ((std::vector<int>{starts[0], starts[1]}), (std::vector<int>{3, 9}));
  EXPECT_EQ(STRANA("  ab  cd", ' ', starts, 10, 100), 2);
  EXPECT_EQ(starts[2], 109);
  // An all-blank text has used length 0, so the only entry is 1.
  EXPECT_EQ(STRANA("    ", ' ', starts, 10, 0), 0);
  EXPECT_EQ(starts[0], 1);
  // Trailing separators other than blanks still count as used, so "a_b__" ends at 5 + 1 = 6.
  EXPECT_EQ(STRANA("a_b__", '_', starts, 10, 0), 2);
  EXPECT_EQ((std::vector<int>{starts[0], starts[1], starts[2]}), (std::vector<int>{1, 3, 6}));
}

// CCR turns a backslash before a lowercase 'r' into a blank followed by a carriage return, keeping
// the length. A lone trailing backslash becomes a blank.
TEST(Readers, LineBreaks) {
  std::string a = "Zeile 1\\rZeile 2\\";
  CCR(a.data(), static_cast<int>(a.size()));
  EXPECT_EQ(a, "Zeile 1 \rZeile 2 ");
  std::string b = "\\\\r\\R";
  // The first backslash is kept because a backslash follows it; the second pairs with 'r'. "\\R"
  // stays, since only lowercase 'r' is converted.
  CCR(b.data(), static_cast<int>(b.size()));
  EXPECT_EQ(b, "\\ \r\\R");
}

// --- input protocol ---

struct EchoTest : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  // Each sink collects every record written to its unit, so tests can check both the last line and
  // how many lines arrived.
  std::vector<std::string> unit7, unit8;
  EchoTest() {
    p.units.connect_sink(7, [this](std::string_view r) { unit7.emplace_back(r); });
    p.units.connect_sink(8, [this](std::string_view r) { unit8.emplace_back(r); });
  }
};

TEST_F(EchoTest, CardImagesAndListingLinesWithThePrefix) {
  LOGBUX(p, 7, 1, 72);  // card file
  LOGBUX(p, 8, 3, 80);  // listing
  const std::string line100(100, 'x');
  // The card unit gets the first 72 characters. The listing unit gets two blanks and the first 79.
  LOGBUX_ECHO(p, line100, 100, 1);
  EXPECT_EQ(unit7.back(), std::string(72, 'x'));
  EXPECT_EQ(unit8.back(), "  " + std::string(79, 'x'));  // no prefix pending: two blanks, cut to the width
  const std::string prefix30(30, 'p');
  // Mode 2 only stores a prefix. The next mode-1 line goes out as blank, prefix, blank, text: 1 +
  // 30 + 1 + 40 = 72, which fits in 80.
  LOGBUX_ECHO(p, prefix30, 30, 2);
  LOGBUX_ECHO(p, std::string(40, 'a'), 40, 1);
  EXPECT_EQ(unit8.back(), " " + prefix30 + " " + std::string(40, 'a'));
  LOGBUX_ECHO(p, prefix30, 30, 2);
  // Here 1 + 30 + 1 + 60 = 92 is over 80, so the prefix is written alone first.
  LOGBUX_ECHO(p, std::string(60, 'b'), 60, 1);  // does not fit: the prefix on a line of its own
  ASSERT_GE(unit8.size(), 2u);
  EXPECT_EQ(unit8[unit8.size() - 2], " " + prefix30);
  EXPECT_EQ(unit8.back(), " " + std::string(60, 'b'));
}

TEST_F(EchoTest, CommentsKeepThePrefixAndShownLinesReachOnlyListings) {
  LOGBUX(p, 7, 1, 72);
  LOGBUX(p, 8, 3, 80);
  LOGBUX_ECHO(p, "Gib Anweisungen:", 16, 2);
  // A mode-4 line is written at once and leaves the stored prefix in place for the next mode-1
  // line.
  LOGBUX_ECHO(p, "! note", 6, 4);
  EXPECT_EQ(unit8.back(), " ! note");
  LOGBUX_ECHO(p, "AKOP", 4, 1);
  EXPECT_EQ(unit8.back(), " Gib Anweisungen: AKOP");
  const std::size_t cards = unit7.size();
  // Mode 3 goes to listing units only, so the card unit's line count must stay unchanged.
  LOGBUX_ECHO(p, "shown", 5, 3);
  EXPECT_EQ(unit7.size(), cards);
  EXPECT_EQ(unit8.back(), " shown");
}

TEST_F(EchoTest, RegistrationRules) {
  LOGBUX(p, 8, 3, 80);
  // Registering a unit already in the table changes its mode and width in place and takes no
  // second entry.
  LOGBUX(p, 8, 2, 100);  // updated in place
  EXPECT_EQ(p.INPUT_PROTOCOL.ECHO_UNITS[0].width, 100);
  EXPECT_EQ(p.INPUT_PROTOCOL.ECHO_UNITS[1].unit, 0);
  LOGBUX(p, 8, 0, 50);  // a width below 72 removes nothing
  EXPECT_EQ(p.INPUT_PROTOCOL.ECHO_UNITS[0].unit, 8);
  // The table holds four entries: unit 8 is first, and 20, 21 and 22 fill the rest.
  for (int u : {20, 21, 22, 23}) LOGBUX(p, u, 2, 80);  // the fifth is not registered
  EXPECT_EQ(p.INPUT_PROTOCOL.ECHO_UNITS[3].unit, 22);
  LOGBUX(p, 21, 0, 80);
  // Removing 21 frees index 2, and unit 23 takes that entry rather than being appended.
  LOGBUX(p, 23, 2, 80);
  EXPECT_EQ(p.INPUT_PROTOCOL.ECHO_UNITS[2].unit, 23);
  // A registered unit that is not open receives nothing, and nothing fails.
  LOGBUX_ECHO(p, "x", 1, 1);
  EXPECT_EQ(unit8.back(), "  x");
}

// --- language selection ---

TEST(LanguageSelection, FirstCharacterFoldedUnknownLettersKeepTheLanguageAndRebuildAnyway) {
  TestProgram t;
  Program& p = t.p();
  int rebuilt = 0;
  // The hook counts the menu rebuilds, so each SET_LANG call can be checked for whether it rebuilt
  // the menus.
  p.LANGUAGE_HOOKS.STANDARD_MENUES = [&rebuilt](Program&) { ++rebuilt; };
  // An unknown letter with no language selected returns a blank and calls nothing.
  EXPECT_EQ(SET_LANG(p, "F", 1), ' ');  // nothing selected yet: nothing happens
  EXPECT_EQ(rebuilt, 0);
  EXPECT_EQ(SET_LANG(p, "english", 1), 'E');
  EXPECT_EQ(message_text(p, 15).substr(0, 14), "enter command:");
  // Once a language is set, an unknown letter keeps it but still rebuilds. "english" then "F" make
  // two rebuilds.
  EXPECT_EQ(SET_LANG(p, "F", 1), 'E');
  EXPECT_EQ(rebuilt, 2);
  // A third argument of 0 switches the language without calling the rebuild hook.
  EXPECT_EQ(SET_LANG(p, "d", 0), 'D');
  EXPECT_EQ(rebuilt, 2);
  EXPECT_EQ(current_command_record(p).prompt(157), "Dialogsprache ('D'=deutsch, 'E'=englisch)");
}

// --- batch work file ---

struct WorkFileTest : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  static constexpr int UNIT = 13;

  // Record 1: the directory; records 2..: a link and data bytes.
  void write_file(const std::vector<std::string>& names, const std::vector<std::pair<int, std::string>>& records) {
    fio::OpenOptions o;
    o.file = t.dir.file("tarvospr");
    o.access = fio::Access::Direct;
    o.form = fio::Form::Unformatted;
    o.recl = WORK_RECORD_WORDS;
    ASSERT_EQ(p.units.open(UNIT, o), 0);
    std::vector<std::byte> r(4 * WORK_RECORD_WORDS, std::byte{0});
    const std::int32_t n = static_cast<std::int32_t>(names.size());
    std::memcpy(r.data(), &n, 4);
    for (std::size_t i = 0; i < names.size(); ++i) std::memcpy(r.data() + 4 * (i + 1), names[i].data(), 4);
    ASSERT_EQ(p.units.write_unformatted(UNIT, r, 1), 0);
    for (std::size_t k = 0; k < records.size(); ++k) {
      std::fill(r.begin(), r.end(), std::byte{' '});
      const std::int16_t link = static_cast<std::int16_t>(records[k].first);
      std::memcpy(r.data(), &link, 2);
      std::memcpy(r.data() + 2, records[k].second.data(), records[k].second.size());
      ASSERT_EQ(p.units.write_unformatted(UNIT, r, static_cast<int>(k) + 2), 0);
    }
  }
  std::string load(std::string_view key, std::size_t length) {
    // The text is prefilled with dots so the test can see which characters JANI_REC actually
    // wrote.
    std::string text(length, '.');
    JANI_REC(p, key, text.data(), static_cast<int>(length));
    return text;
  }
};

TEST_F(WorkFileTest, BlocksAlongTheirChains) {
  // The TJ block starts at the first record carrying its name (record 2) and follows 2 -> 4 -> 5.
  // That gives 1022 + 1022 + 10 = 2054 characters, and the rest of the 3000 keep their dots.
  write_file({"TJ  ", "AJ  ", "TJ  ", "TJ  "},
             {{4, std::string(1022, 'a')}, {-5, "hello"}, {5, std::string(1022, 'b')}, {-10, "0123456789"}});
  EXPECT_EQ(load("TJ  ", 8), "........");  // before JANI: nothing
  JANI(p, UNIT);
  EXPECT_EQ(p.WORK_FILE.WORK_UNIT, UNIT);
  const std::string block = load("TJ  ", 3000);
  EXPECT_EQ(block.substr(0, 1022), std::string(1022, 'a'));
  EXPECT_EQ(block.substr(1022, 1022), std::string(1022, 'b'));
  EXPECT_EQ(block.substr(2044, 10), "0123456789");
  EXPECT_EQ(block.substr(2054), std::string(3000 - 2054, '.'));
  EXPECT_EQ(load("AJ  ", 8), "hello...");
  EXPECT_EQ(load("TJ  ", 4), "aaaa");      // a block longer than the text fills it
  EXPECT_EQ(load("XJ  ", 4), "....");      // an unknown name changes nothing
  // While a unit is connected, a call naming a different unit is ignored. Only 0 disconnects the
  // unit and closes it.
  JANI(p, 14);                             // another unit while one is connected: nothing
  EXPECT_EQ(p.WORK_FILE.WORK_UNIT, UNIT);
  JANI(p, 0);
  EXPECT_EQ(p.WORK_FILE.WORK_UNIT, 0);
  EXPECT_FALSE(p.units.inquire(UNIT).opened);
}

TEST_F(WorkFileTest, CyclicAndBrokenChainsEndTheLoading) {
  // Records 2 and 3 link to each other; the load must end rather than loop, with both parts
  // present.
  write_file({"CJ  ", "CJ  ", "BJ  "}, {{3, std::string(1022, 'c')}, {2, std::string(1022, 'd')}, {9, "x"}});
  JANI(p, UNIT);
  const std::string cyclic = load("CJ  ", 5000);
  EXPECT_EQ(cyclic.substr(0, 2044), std::string(1022, 'c') + std::string(1022, 'd'));
  // A link past the file's end finds a record of nothing, which ends the block.
  EXPECT_EQ(load("BJ  ", 10), "x         ");
}

TEST_F(WorkFileTest, MessageTextsTakeOnlyContentsThatParseAsFormats) {
  select_language(p, 'D');
  const std::string text1(message_text(p, 1));
  std::string area;
  for (int k = 1; k <= MESSAGE_COUNT; ++k) area += message_text(p, k);
  // A block that replaces the start of text 1 by something that is no format, and text 3 by a format.
  std::string block = area;
  // Five x's at the very start spoil the first message text, which must then stay as it was.
  block.replace(0, 5, "xxxxx");
  // The start of text 3 is found by adding the lengths of texts 1 and 2 in the concatenated area.
  const std::size_t at3 = message_text(p, 1).size() + message_text(p, 2).size();
  const std::string new3 = "(' ok')" + std::string(message_text(p, 3).size() - 7, ' ');
  block.replace(at3, new3.size(), new3);
  std::vector<std::pair<int, std::string>> records;
  std::vector<std::string> names;
  for (std::size_t at = 0; at < block.size(); at += 1022) {
    const std::string part = block.substr(at, 1022);
    const bool last = at + 1022 >= block.size();
    // Record k of the block lies at k + 2, so each part links to records.size() + 3, the next one.
    // The last part's negative link gives its length.
    records.push_back({last ? -static_cast<int>(part.size()) : static_cast<int>(records.size()) + 3, part});
    names.push_back("TJ  ");
  }
  write_file(names, records);
  JANI(p, UNIT);
  EXPECT_EQ(load_message_block(p, "TJ  "), 0);
  EXPECT_EQ(message_text(p, 1), text1);  // kept: "xxxxx..." is no format
  EXPECT_EQ(message_text(p, 3).substr(0, 7), "(' ok')");
}

}  // namespace
}  // namespace tarvo
