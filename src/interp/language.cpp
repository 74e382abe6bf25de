// The numbered texts of both dialog languages: reading the built-in message data, the kinds of the
// text numbers, the selection of the current language and the length of a "~"-ended text.
#include "interp/language.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/latin1.h"
#include "program/program.h"

namespace tarvo {

// The bytes of interp/data/messages.txt, built into the program (see interp/CMakeLists.txt).
extern const unsigned char message_data_bytes[];
extern const std::size_t message_data_size;
// The bytes of interp/data/own_messages.txt.
extern const unsigned char own_message_data_bytes[];
extern const std::size_t own_message_data_size;

namespace {

// The order of these letters is the storage order: a letter's index selects its block in
// MESSAGE_TABLE.blocks and its half of OwnTexts.
constexpr std::array<char, LANGUAGE_COUNT> LANGUAGE_LETTERS = {'D', 'E'};

// Gives -1 for any letter not in LANGUAGE_LETTERS, the blank included; every caller checks for it
// before indexing.
int language_index(char letter) {
  for (int i = 0; i < LANGUAGE_COUNT; ++i) {
    if (LANGUAGE_LETTERS[i] == letter) return i;
  }
  return -1;
}

// The line number counts every line of the data from 1, blank and "#" lines included, so it
// matches the line in the text file.
[[noreturn]] void data_error(int line, const std::string& what) {
  throw std::runtime_error("message data, line " + std::to_string(line) + ": " + what);
}

std::string_view trim_left(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

// The text between the first and the last "|" of `rest`, which must begin with "|".
std::string_view delimited_text(std::string_view rest, int line) {
  // The last "|" ends the text, so a text may hold "|" itself: "|a|b| x" gives "a|b", and what
  // follows the last "|" is dropped.
  const std::size_t last = rest.rfind('|');
  if (rest.empty() || rest.front() != '|' || last == 0) data_error(line, "the text must stand between two \"|\"");
  return rest.substr(1, last - 1);
}

// A character that Latin-1 cannot hold does not come back the same from the round trip to UTF-8,
// and that is how it is found.
std::string to_latin1(std::string_view utf8, int line) {
  std::string latin1 = utf8_to_latin1(utf8);
  if (latin1_to_utf8(latin1) != utf8) data_error(line, "a character outside Latin-1");
  return latin1;
}

}  // namespace

namespace {

// Reads entries numbered first..last; `slot(language, number)` gives the text an entry fills.
template <typename Slot>
void parse_numbered_texts(std::string_view data, int first, int last, Slot slot) {
  // For each language, one flag per number from first to last; a number may appear once per
  // language.
  std::array<std::vector<bool>, LANGUAGE_COUNT> given;
  for (auto& g : given) g.assign(static_cast<std::size_t>(last - first + 1), false);

  // A "+" line appends to the most recent entry, even when blank or "#" lines stand between them.
  std::string* open_text = nullptr;  // the entry that continuation lines extend
  int line_number = 0;
  while (!data.empty()) {
    const std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    ++line_number;
    // Drops a carriage return so that data with CRLF line ends reads the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view s = trim_left(line);
    if (s.empty() || s.front() == '#') continue;
    if (s.front() == '+') {
      if (open_text == nullptr) data_error(line_number, "a continuation line without an entry above it");
      *open_text += to_latin1(delimited_text(trim_left(s.substr(1)), line_number), line_number);
      continue;
    }

    const int language = language_index(s.front());
    if (language < 0) data_error(line_number, "an entry must begin with a language letter (D or E)");
    std::string_view rest = trim_left(s.substr(1));
    int number = 0;
    std::size_t digits = 0;
    // At most five digits are read. With "D 000012 |x|" the number is 1, and the rest begins with
    // "2", which delimited_text refuses.
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 5) {
      number = number * 10 + (rest[digits] - '0');
      ++digits;
    }
    if (digits == 0 || number < first || number > last)
      data_error(line_number, "a text number " + std::to_string(first) + " to " + std::to_string(last));
    const std::size_t index = static_cast<std::size_t>(number - first);
    if (given[language][index]) data_error(line_number, "the text number is given twice");
    given[language][index] = true;
    rest = trim_left(rest.substr(digits));
    std::string& text = slot(language, number);
    text = to_latin1(delimited_text(rest, line_number), line_number);
    open_text = &text;
  }
}

}  // namespace

std::array<LanguageBlock, LANGUAGE_COUNT> parse_message_texts(std::string_view data) {
  std::array<LanguageBlock, LANGUAGE_COUNT> blocks;
  // The letters are set even for a language whose data gives no entries.
  for (int i = 0; i < LANGUAGE_COUNT; ++i) blocks[i].letter = LANGUAGE_LETTERS[i];
  parse_numbered_texts(data, 1, MESSAGE_COUNT,
                       [&](int language, int number) -> std::string& { return blocks[language].text[number]; });
  return blocks;
}

OwnTexts parse_own_texts(std::string_view data) {
  OwnTexts texts;
  parse_numbered_texts(data, OWN_TEXT_FIRST, OWN_TEXT_LAST, [&](int language, int number) -> std::string& {
    return texts[language][static_cast<std::size_t>(number - OWN_TEXT_FIRST)];
  });
  // Own texts get their apostrophes here once, while the numbered texts get them only when
  // select_language makes a language current.
  for (auto& language : texts)
    for (std::string& text : language) std::replace(text.begin(), text.end(), QUOTE_CHARACTER, '\'');
  return texts;
}

const OwnTexts& own_message_texts() {
  // Parsed on the first call. If the parse throws, the static is left uninitialised, and the next
  // call parses again.
  static const OwnTexts texts = parse_own_texts(
      std::string_view(reinterpret_cast<const char*>(own_message_data_bytes), own_message_data_size));
  return texts;
}

const std::array<LanguageBlock, LANGUAGE_COUNT>& stored_message_texts() {
  static const std::array<LanguageBlock, LANGUAGE_COUNT> blocks = parse_message_texts(
      std::string_view(reinterpret_cast<const char*>(message_data_bytes), message_data_size));
  return blocks;
}

// The kind depends on the number alone. For example, 349 is List, 15 is Plain and 100 is Format.
MessageKind message_kind(int k) {
  if (k < 1 || k > MESSAGE_COUNT) return MessageKind::Unused;
  if (k == 13 || (k >= 17 && k <= 19) || k == 58 || k == 59 || k == 71 || k == 72 || k == 98 || k == 99 ||
      k == 111 || (k >= 131 && k <= 134) || (k >= 152 && k <= 154) || (k >= 170 && k <= 199) ||
      (k >= 207 && k <= 209) || k == 238 || k == 239 || (k >= 252 && k <= 260)) {
    return MessageKind::Unused;
  }
  switch (k) {
    case 15: case 23: case 45: case 46: case 47: case 97: case 287: case 313: case 322: case 324: case 329:
    case 351: case 352: case 353: case 358:
      return MessageKind::Plain;
    case 349: case 350: case 354: case 355: case 357:
      return MessageKind::List;
    default:
      return MessageKind::Format;
  }
}

std::string_view message_text(const Program& p, int k) {
  // Own texts bypass MESSAGE_TABLE.text but still follow the current letter, so they are empty
  // until a language is selected.
  if (k >= OWN_TEXT_FIRST && k <= OWN_TEXT_LAST) {
    const int language = language_index(p.MESSAGE_TABLE.letter);
    if (language < 0) return {};
    return own_message_texts()[language][static_cast<std::size_t>(k - OWN_TEXT_FIRST)];
  }
  if (k < 1 || k > MESSAGE_COUNT) return {};
  return p.MESSAGE_TABLE.text[k];
}

char select_language(Program& p, char letter) {
  MessageTable& table = p.MESSAGE_TABLE;
  // A blank letter in the first block means the stored texts have not been copied yet; this copy
  // happens only once per Program.
  if (table.blocks[0].letter == ' ') table.blocks = stored_message_texts();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');

  const int wanted = letter == ' ' ? -1 : language_index(letter);
  if (wanted >= 0 && letter != table.letter) {
    // Give the current language its texts back, then lend the new language's texts to `text`.
    const int current = language_index(table.letter);
    // From D to E: D's texts go back to blocks[0], then E's texts move into `text`, leaving
    // blocks[1] empty until E is left again.
    if (current >= 0) std::swap(table.text, table.blocks[current].text);
    std::swap(table.text, table.blocks[wanted].text);
    table.letter = letter;
  }
  // With no language ever selected, a blank or unknown letter leaves everything unchanged,
  // including the conversion below.
  if (table.letter == ' ') return ' ';

  // Conversion in place: once converted, a block holds no quote character any more.
  for (std::string& text : table.text) std::replace(text.begin(), text.end(), QUOTE_CHARACTER, '\'');
  return table.letter;
}

// "Abc~def" gives 3. A 100-character text with its only "~" at position 85 gives 80, because only
// the first 80 characters are searched.
int LSTR(std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 80);
  const std::size_t mark = text.substr(0, n).find('~');
  if (mark != std::string_view::npos) return static_cast<int>(mark);
  return text.size() >= 80 ? 80 : static_cast<int>(text.size());
}

}  // namespace tarvo
