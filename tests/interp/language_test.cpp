/*
 * Checks the two-language message table. select_language converts the stored texts of one program,
 * then each message number is checked against its kind: unused, format, plain line or list. Every
 * format is parsed and written through the fio internal-file writer with dummy items, and German
 * and English must agree in the kinds of their data descriptors and in their list item counts.
 * Further tests cover the own texts above the stored range, LSTR's count up to the end mark, the
 * parser of the message data and the lines it refuses, and a source scan requiring every literal
 * message number in calls to name a text in both languages.
 */
#include "interp/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "interp/output_path.h"
#include "platform/fio/format.h"
#include "platform/fio/internal_file.h"
#include "platform/text/latin1.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

// Converts UTF-8 literals to the single-byte Latin-1 form the table holds, so the comparisons
// below go byte for byte.
std::string latin1(std::string_view utf8) { return utf8_to_latin1(utf8); }

// Items of a text list: the first character is the separator; runs of separators count as one.
std::vector<std::string> list_items(std::string_view text) {
  std::vector<std::string> items;
  // Precondition: text is not empty, since its first character is read as the separator; callers
  // pass lists already checked to have at least two characters.
  const char separator = text.front();
  std::string item;
  for (char c : text.substr(1)) {
    if (c != separator) {
      item += c;
    } else if (!item.empty()) {
      items.push_back(item);
      item.clear();
    }
  }
  // A last item with no separator after it is still kept: "_a_b" gives "a" and "b".
  if (!item.empty()) items.push_back(item);
  return items;
}

// One dummy output item per data edit descriptor of one pass through the format.
struct DummyItems {
  std::vector<fio::OutItem> items;
  std::string kinds;  // one letter per item: I, R (real), L, A
};

// Walks one pass of the format with FormatCursor until next returns null. Each data descriptor
// gets a value of the type it writes: 7 for I, 0.25 for F, E, ES, D and G, true for L, "x" for A.
// The kinds string keeps the order, so two formats with the same descriptors in a different order
// compare unequal.
DummyItems dummy_items(const fio::Format& format) {
  DummyItems d;
  fio::FormatCursor cursor(format);
  while (const fio::FormatItem* item = cursor.next()) {
    switch (item->kind) {
      case fio::EditKind::I: d.items.emplace_back(std::int32_t{7}); d.kinds += 'I'; break;
      case fio::EditKind::F: case fio::EditKind::E: case fio::EditKind::ES: case fio::EditKind::D:
      case fio::EditKind::G: d.items.emplace_back(0.25); d.kinds += 'R'; break;
      case fio::EditKind::L: d.items.emplace_back(true); d.kinds += 'L'; break;
      case fio::EditKind::A: d.items.emplace_back(std::string_view("x")); d.kinds += 'A'; break;
      // Literals and other non-data items take no value and add no letter.
      default: break;
    }
  }
  return d;
}

// Both languages selected once, each in a program of its own.
struct BothLanguages : ::testing::Test {
  // Two programs, so each keeps one language selected for the whole test; these members are
  // declared before de and en, so they are built before the references bind to them.
  TestProgram german_program, english_program;
  Program& de = german_program.p();
  Program& en = english_program.p();
  void SetUp() override {
    // ASSERT in SetUp ends the test when the selection does not report the letter asked for.
    ASSERT_EQ(select_language(de, 'D'), 'D');
    ASSERT_EQ(select_language(en, 'E'), 'E');
  }
  // Any letter but 'D' reads the English program.
  std::string_view text(char letter, int k) { return message_text(letter == 'D' ? de : en, k); }
};

TEST_F(BothLanguages, EveryNumberHoldsATextOfItsKindInBothLanguages) {
  std::map<MessageKind, int> counts;
  for (int k = 1; k <= MESSAGE_COUNT; ++k) {
    // Kinds are counted once per number, not once per language, so the four totals below add up to
    // 358, the highest number the data parser accepts.
    const MessageKind kind = message_kind(k);
    ++counts[kind];
    for (char letter : {'D', 'E'}) {
      SCOPED_TRACE(::testing::Message() << letter << " " << k);
      const std::string_view t = text(letter, k);
      switch (kind) {
        case MessageKind::Unused:
          EXPECT_TRUE(t.empty());
          break;
        case MessageKind::Format:
          ASSERT_FALSE(t.empty());
          EXPECT_EQ(t.front(), '(');
          // These three formats also carry the "~" end mark after their closing parenthesis; their
          // lengths are checked with LSTR further down.
          if (k == 16 || k == 20 || k == 21) {
            EXPECT_EQ(t.substr(t.size() - 2), ")~");
          }
          break;
        case MessageKind::Plain:
          ASSERT_FALSE(t.empty());
          EXPECT_NE(t.front(), '(');
          EXPECT_EQ(t.back(), '~');
          break;
        case MessageKind::List:
          // A list needs its separator plus at least one more character; list_items relies on the
          // text not being empty.
          ASSERT_GE(t.size(), 2u);
          EXPECT_EQ(t.front(), '_');
          break;
      }
      // Selection converts every quote character, so none may remain in a text of any kind.
      EXPECT_EQ(t.find(QUOTE_CHARACTER), std::string_view::npos) << "quote character left after the selection";
    }
  }
  // The totals the language data gives for its kinds.
  EXPECT_EQ(counts[MessageKind::Format], 276);
  EXPECT_EQ(counts[MessageKind::Plain], 15);
  EXPECT_EQ(counts[MessageKind::List], 5);
  EXPECT_EQ(counts[MessageKind::Unused], 62);
}

TEST_F(BothLanguages, EveryFormatParsesAndWritesWithItemsOfTheSameKindsInBothLanguages) {
  // One buffer of LINE_BUFFER_LINES blank lines, each LINE_BUFFER_WIDTH wide, reused by every
  // write.
  std::vector<char> lines(LINE_BUFFER_LINES * LINE_BUFFER_WIDTH, ' ');
  for (int k = 1; k <= MESSAGE_COUNT; ++k) {
    if (message_kind(k) != MessageKind::Format) continue;
    std::map<char, std::string> kinds;
    for (char letter : {'D', 'E'}) {
      // The trace shows the text as UTF-8, since the table holds Latin-1 bytes.
      SCOPED_TRACE(::testing::Message() << letter << " " << k << " " << latin1_to_utf8(text(letter, k)));
      fio::Format format;
      // parse_format returns 0 on success; a failure stops this language of this number.
      ASSERT_EQ(fio::parse_format(text(letter, k), format), 0);
      const DummyItems d = dummy_items(format);
      kinds[letter] = d.kinds;
      fio::InternalFile buffer{lines.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
      int written = 0;
      EXPECT_EQ(fio::write_internal(buffer, text(letter, k), std::span<const fio::OutItem>(d.items), &written), 0);
      // Every format must produce at least one line when written with its dummy items.
      EXPECT_GE(written, 1);
    }
    // Equal kind strings mean an item list built for one language also fits the other.
    EXPECT_EQ(kinds['D'], kinds['E']) << "text " << k;
  }
}

// The program's own texts: every number in use has a format in both languages, with the same
// data descriptors, and no quote character is left.
TEST(OwnTexts, EveryOwnTextIsAFormatInBothLanguages) {
  std::vector<char> lines(LINE_BUFFER_LINES * LINE_BUFFER_WIDTH, ' ');
  // Indexed as [language][k - OWN_TEXT_FIRST], with 0 for German and 1 for English.
  const auto& own = own_message_texts();
  int used = 0;
  for (int k = OWN_TEXT_FIRST; k <= OWN_TEXT_LAST; ++k) {
    const std::string& german = own[0][k - OWN_TEXT_FIRST];
    const std::string& english = own[1][k - OWN_TEXT_FIRST];
    SCOPED_TRACE(::testing::Message() << "own text " << k);
    // A number is in use in both languages or in neither.
    EXPECT_EQ(german.empty(), english.empty());
    if (german.empty()) continue;
    ++used;
    std::map<int, std::string> kinds;
    for (int language = 0; language < 2; ++language) {
      const std::string& t = own[language][k - OWN_TEXT_FIRST];
      EXPECT_EQ(t.find(QUOTE_CHARACTER), std::string::npos);
      fio::Format format;
      ASSERT_EQ(fio::parse_format(t, format), 0) << latin1_to_utf8(t);
      const DummyItems d = dummy_items(format);
      kinds[language] = d.kinds;
      fio::InternalFile buffer{lines.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
      EXPECT_EQ(fio::write_internal(buffer, t, std::span<const fio::OutItem>(d.items)), 0);
    }
    EXPECT_EQ(kinds[0], kinds[1]);
  }
  // At least one own text is in use, so the loop did check something.
  EXPECT_GT(used, 0);
  // parse_own_texts refuses this entry by throwing std::runtime_error.
  EXPECT_THROW(parse_own_texts("D 999 |x|\n"), std::runtime_error);
}

TEST(OwnTexts, AreReadByNumberInTheCurrentLanguage) {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame(in, out);
  auto p = Program::create(frame);
  // A fresh program has no language, so even an own text reads as empty.
  EXPECT_TRUE(message_text(*p, 1020).empty());  // no language yet
  select_language(*p, 'E');
  EXPECT_NE(message_text(*p, 1020).find("is not set up in this program"), std::string_view::npos);
  select_language(*p, 'D');
  EXPECT_NE(message_text(*p, 1020).find("nicht eingerichtet"), std::string_view::npos);
  // OWN_TEXT_LAST holds no German text.
  EXPECT_TRUE(message_text(*p, OWN_TEXT_LAST).empty());
}

TEST_F(BothLanguages, ListTextsHaveTheSameItemCountsInBothLanguages) {
  // Number to expected item count; both languages must give the same count.
  const std::map<int, std::size_t> expected = {{349, 10}, {350, 4}, {354, 2}, {355, 110}, {357, 10}};
  for (const auto& [k, count] : expected) {
    for (char letter : {'D', 'E'}) {
      std::string_view t = text(letter, k);
      // Every list here but 354 ends in "~", which is cut off before splitting so it does not join
      // the last item.
      if (k != 354) t.remove_suffix(1);  // the "~" that ends the list
      const std::vector<std::string> items = list_items(t);
      EXPECT_EQ(items.size(), count) << letter << " " << k;
      if (k == 355) {
        // Items are counted from 0, so 108 is the one before the last of the 110.
        EXPECT_EQ(items.back(), "sentinel");
        EXPECT_EQ(items[108], letter == 'D' ? "Interne Werte" : "internal values");
        EXPECT_EQ(items[0], letter == 'D' ? "Datei" : "File");
      }
    }
  }
}

TEST_F(BothLanguages, CommandReaderTextsHaveTheirLengths) {
  // Lengths before the "~"; the format texts less their syntax characters (14 with two items,
  // 9 with one) give the characters their literals print.
  EXPECT_EQ(LSTR(text('D', 15)), 16);
  EXPECT_EQ(LSTR(text('E', 15)), 14);
  EXPECT_EQ(LSTR(text('D', 16)) - 14, 48);
  EXPECT_EQ(LSTR(text('E', 16)) - 14, 35);
  EXPECT_EQ(LSTR(text('D', 20)) - 9, 45);
  EXPECT_EQ(LSTR(text('E', 20)) - 9, 36);
  EXPECT_EQ(LSTR(text('D', 21)) - 9, 46);
  EXPECT_EQ(LSTR(text('E', 21)) - 9, 39);
  EXPECT_EQ(LSTR(text('D', 23)), 59);
  EXPECT_EQ(LSTR(text('E', 23)), 62);
}

TEST_F(BothLanguages, QuotedTextsAreHeldCharacterForCharacter) {
  struct Case {
    int k;
    const char* german;
    const char* english;
  };
  // Expected texts are written in UTF-8 and converted with latin1 before comparison; they show the
  // quoting as it is after selection.
  const Case cases[] = {
      {15, "Gib Anweisungen:~", "enter command:~"},
      {125, "(' +++ Fehler:',i5,' ist eine unzulässige Element-Nr.')", "(' +++ error:',i5,' is an invalid element no.')"},
      {285, "(' +++ Fehler: File konnte leider nicht geöffnet werden.')", "(' +++ Error: File could not be opened.')"},
      {286, "(' +++ Fehler: Finger weg von diesem File!')", "(' +++ Error: Hands off this file!')"},
      {298, "(1X,A,'-Pfad: \"',A,'\"')", "(1X,A,' path: \"',A,'\"')"},
      {329, "Kommandozeile:~", "command line:~"},
      {351, "Dialogfenster~", "dialog window~"},
      {352, "Graphikfenster~", "graphics window~"},
      {356, "(' +++ Fehler in Zeile',i5,': ',a)", "(' +++ error in line',i5,': ',a)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text('D', c.k), latin1(c.german)) << c.k;
    EXPECT_EQ(text('E', c.k), latin1(c.english)) << c.k;
  }
}

TEST_F(BothLanguages, InfoBoxTextIsSevenLinesOf25Characters) {
  const auto box = [](std::initializer_list<const char*> lines) {
    std::string text;
    // Each line is padded to 25 characters and the empty seventh line gives 25 blanks, so the text
    // is 7 × 25 = 175 characters plus the closing "~".
    for (const char* line : lines) text += latin1(line) + std::string(25 - latin1(line).size(), ' ');
    return text + "~";
  };
  EXPECT_EQ(text('D', 353), box({"Hier werden alle Informa-", "tionen ausgegeben, die", "man aus den Grafiken von",
                                 "penv, curs und psur", "heraus  mit der rechten", "Maustaste anfordern kann.", ""}));
  EXPECT_EQ(text('E', 353), box({"This window will receive", "all information you can", "request from the graphics",
                                 "of the commands penv,", "curs, and psur using the", "right mouse button", ""}));
}

TEST(MessageOutput, DoubledQuoteCharacterPrintsOneApostropheAndSlashesStartLines) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'E');
  // Text 63 prints "that's" with one apostrophe; English text 34 is split in two lines where its
  // format has a slash.
  ERRMESS(p, 63);
  show_message(p, 34, {}, 1);
  select_language(p, 'D');
  show_message(p, 34, {}, 1);
  // The German line is turned into Latin-1 and back so its umlaut goes through the same conversion
  // as the output.
  EXPECT_EQ(t.output(),
            " +++ error: no back up dataset found; that's bad!\n"
            " +++ error: allocation of dataset \"punch\" failed,\n"
            "            all output of that kind suspended\n" +
                latin1_to_utf8(latin1(" +++ Fehler: \"punch\"-Datei gibt es nicht, keine \"Karten\"-Ausgabe möglich\n")));
}

TEST(LanguageSelection, NothingIsCurrentBeforeTheFirstSelection) {
  TestProgram t;
  Program& p = t.p();
  EXPECT_EQ(p.MESSAGE_TABLE.letter, ' ');
  EXPECT_TRUE(message_text(p, 15).empty());
  // A blank letter or one that names no language selects nothing and converts nothing.
  EXPECT_EQ(select_language(p, ' '), ' ');
  EXPECT_EQ(select_language(p, 'F'), ' ');
  EXPECT_EQ(p.MESSAGE_TABLE.letter, ' ');
  EXPECT_TRUE(message_text(p, 15).empty());
  // Stored block 0 is left unconverted: text 285 still has the quote character at index 1, right
  // after "(", where the selected text has its apostrophe.
  EXPECT_EQ(p.MESSAGE_TABLE.blocks[0].text[285].find(QUOTE_CHARACTER), 1u);
}

TEST(LanguageSelection, LetterIsFoldedAndAnUnknownLetterKeepsTheLanguage) {
  TestProgram t;
  Program& p = t.p();
  // A lower-case letter is folded, and the upper-case letter is returned.
  EXPECT_EQ(select_language(p, 'e'), 'E');
  EXPECT_EQ(message_text(p, 15), "enter command:~");
  // An unknown or blank letter keeps the current language and returns its letter.
  EXPECT_EQ(select_language(p, 'F'), 'E');
  EXPECT_EQ(select_language(p, ' '), 'E');
  EXPECT_EQ(message_text(p, 15), "enter command:~");
  EXPECT_EQ(select_language(p, 'd'), 'D');
  EXPECT_EQ(message_text(p, 15), "Gib Anweisungen:~");
  // Numbers 0 and MESSAGE_COUNT + 1 lie outside the table and read as empty, and so does 13.
  EXPECT_TRUE(message_text(p, 0).empty());
  EXPECT_TRUE(message_text(p, MESSAGE_COUNT + 1).empty());
  EXPECT_TRUE(message_text(p, 13).empty());
}

TEST(LanguageSelection, EditsStayWithTheLanguageTheyWereMadeIn) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  // field refers to the current German text; the 22-character formula plus 10 blanks replaces
  // exactly 32 characters, so the length stays the same.
  std::string& field = p.MESSAGE_TABLE.text[46];
  field.replace(224, 32, std::string("2 * R11 * R12**2 * R16").append(10, ' '));
  const std::string edited = field;
  select_language(p, 'E');
  // The German edit does not reach the English text, which has blanks there.
  EXPECT_EQ(message_text(p, 46).substr(224, 32), std::string(32, ' '));
  select_language(p, 'D');
  // Selecting German again brings back the edited text, so each language keeps its own copy of its
  // edits.
  EXPECT_EQ(message_text(p, 46), edited);
  // Selecting the current language again changes nothing.
  const std::string before(message_text(p, 63));
  select_language(p, 'D');
  EXPECT_EQ(message_text(p, 63), before);
}

TEST(LanguageSelection, ProgramsKeepTheirOwnTexts) {
  TestProgram a, b;
  select_language(a.p(), 'D');
  // Program a's edit is not seen by program b, which still reads the stored text.
  a.p().MESSAGE_TABLE.text[15] = "changed~";
  select_language(b.p(), 'D');
  EXPECT_EQ(message_text(b.p(), 15), "Gib Anweisungen:~");
}

TEST(Lstr, CountsCharactersBeforeTheEndMarkWithinEighty) {
  // 14 characters stand before the "~"; the blanks after it are not counted.
  EXPECT_EQ(LSTR("enter command:~" + std::string(70, ' ')), 14);
  EXPECT_EQ(LSTR("~abc"), 0);
  EXPECT_EQ(LSTR(std::string(80, 'a')), 80);
  EXPECT_EQ(LSTR(std::string(80, 'a') + "~"), 80);  // a mark beyond the first 80 is not seen
  EXPECT_EQ(LSTR("abc"), 3);                        // a short text without mark gives its length
}

TEST(MessageData, EntriesKeepBlanksBarsAndContinuations) {
  // Comment lines with "#", indented or not, and empty lines are skipped. The text between the
  // bars keeps its blanks and inner bars, "+" lines continue the entry before them, CRLF is
  // accepted, and UTF-8 becomes Latin-1.
  const std::string data =
      "# comment\n"
      "\n"
      "D 1 |  two blanks in front, three behind   |\n"
      "E 1 |a | inside|\n"
      "D 2 |_first_|\n"
      "      + |second_|\n"
      "   # an indented comment\n"
      "      + |third~|\r\n"
      "E 358 |" + std::string("gr\xC3\xBC\xC3\x9F") + "|\n";
  const auto blocks = parse_message_texts(data);
  EXPECT_EQ(blocks[0].letter, 'D');
  EXPECT_EQ(blocks[1].letter, 'E');
  EXPECT_EQ(blocks[0].text[1], "  two blanks in front, three behind   ");
  EXPECT_EQ(blocks[1].text[1], "a | inside");
  // Continuation pieces join with nothing between them.
  EXPECT_EQ(blocks[0].text[2], "_first_second_third~");
  EXPECT_EQ(blocks[1].text[358], "gr\xFC\xDF");
  // A number given in no line stays empty.
  EXPECT_TRUE(blocks[1].text[2].empty());
}

TEST(MessageData, MalformedLinesAreRefused) {
  const char* bad[] = {
      "X 1 |text|\n",            // no such language
      "D 0 |text|\n",            // number out of range
      "D 359 |text|\n",          // number out of range
      "D 1 text\n",              // no delimiters
      "D 1 |text\n",             // no closing delimiter
      "+ |orphan|\n",            // continuation without entry
      "D 1 |a|\nD 1 |b|\n",      // number given twice
      "D 1 |\xE2\x82\xAC|\n",    // not Latin-1
  };
  // Each data string on its own must make the parser throw std::runtime_error.
  for (const char* data : bad) EXPECT_THROW(parse_message_texts(data), std::runtime_error) << data;
}

// Message numbers that the code passes as literals must name texts in use in both languages.
// The scan recognises these forms (p being any identifier), so write message calls this way:
//   ERRMESS(p, 285)    show_message(p, 24, {...}, 0)    message_text(p, 23)
TEST(MessageData, NumbersUsedInTheCodeNameTextsInBothLanguages) {
  // Group 1 takes the number of an ERRMESS or message_text call with exactly two arguments, and
  // group 2 the second argument of show_message followed by a comma. Calls whose number is a
  // variable or an expression do not match.
  const std::regex call(R"(\b(?:ERRMESS|message_text)\s*\(\s*[A-Za-z_]\w*\s*,\s*(\d+)\s*\)|\bshow_message\s*\(\s*[A-Za-z_]\w*\s*,\s*(\d+)\s*,)");
  std::map<int, std::string> uses;
  // Scans every .cpp and .h file under TARVO_SOURCE_DIR, recursively.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TARVO_SOURCE_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream content;
    content << in.rdbuf();
    const std::string s = content.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), call); it != std::sregex_iterator(); ++it) {
      const std::string number = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      // The map keeps the last file seen for each number; it is used only in the trace.
      uses[std::stoi(number)] = entry.path().filename().string();
    }
  }
  // Keeps an empty scan from passing with nothing checked.
  ASSERT_FALSE(uses.empty()) << "no message call found under " << TARVO_SOURCE_DIR;
  const auto& stored = stored_message_texts();
  const auto& own = own_message_texts();
  for (const auto& [k, file] : uses) {
    SCOPED_TRACE(::testing::Message() << "text " << k << " used in " << file);
    // Own numbers are checked in the own table; all others must lie within 1..MESSAGE_COUNT, must
    // not be Unused, and must be non-empty in each stored block.
    if (k >= OWN_TEXT_FIRST && k <= OWN_TEXT_LAST) {
      for (const auto& language : own) EXPECT_FALSE(language[k - OWN_TEXT_FIRST].empty());
      continue;
    }
    ASSERT_GE(k, 1);
    ASSERT_LE(k, MESSAGE_COUNT);
    EXPECT_NE(message_kind(k), MessageKind::Unused);
    for (const LanguageBlock& block : stored) EXPECT_FALSE(block.text[k].empty()) << block.letter;
  }
}

}  // namespace
}  // namespace tarvo
