// MESSAGE_TABLE: the numbered texts of the dialog languages (messages, run-time record formats,
// window, dialog and menu texts), addressed by number, and the selection of the current language.
// The texts of both languages are static data (interp/data/messages.txt, built into the program);
// each program takes its own copy at its first selection, because readers edit texts in place and
// the selection turns the quote characters of the selected language into apostrophes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/one_based.h"

namespace tarvo {

class Program;

inline constexpr int MESSAGE_COUNT = 358;    // texts are numbered 1..358, the same in both languages
inline constexpr int LANGUAGE_COUNT = 2;     // German ('D') and English ('E'), in storage order
inline constexpr char QUOTE_CHARACTER = '`';  // stands for an apostrophe in the stored texts

// Texts the program adds to the numbered texts of the language blocks: the refusals of bad input
// and the lines of checks that the program makes beyond the system's own (interp/data/
// own_messages.txt). They are numbered from OWN_TEXT_FIRST, read with message_text like the others
// and are never part of a language block (the work file cannot replace them).
inline constexpr int OWN_TEXT_FIRST = 1001;
inline constexpr int OWN_TEXT_LAST = 2999;

using MessageTexts = OneBased<std::string, MESSAGE_COUNT>;

// The numbered texts of one language.
struct LanguageBlock {
  char letter = ' ';  // 'D' or 'E'
  MessageTexts text;  // text k as stored, from its first character up to the text stored after it
};

struct MessageTable {
  char letter = ' ';  // current language letter; blank while no language has been selected
  MessageTexts text;  // texts of the current language, quote characters turned into apostrophes
  // Every language's block in storage order, copied from the stored texts by the first selection
  // (letters blank until then). While a language is current its texts live in `text` and its
  // entry here is empty; a selection puts them back, so edits made while a language was current
  // stay with that language.
  std::array<LanguageBlock, LANGUAGE_COUNT> blocks;
};

// What a text number holds, the same in both languages.
enum class MessageKind {
  Unused,  // empty text
  Format,  // a run-time record format "(...)"; 16, 20 and 21 are followed by "~"
  Plain,   // a text ending in "~"; the text proper is what precedes the "~"
  List,    // items after a leading separator "_"
};
MessageKind message_kind(int k);

// Text k of the current language; empty for a number outside 1..MESSAGE_COUNT and
// OWN_TEXT_FIRST..OWN_TEXT_LAST, for a number not in use, and while no language is selected.
std::string_view message_text(const Program& p, int k);

// The table part of SET_LANG: makes the language named by `letter` (folded to upper case; 'D' or
// 'E') current and turns the quote characters of its texts into apostrophes. A blank letter or
// one that names no language keeps the current language, which is converted all the same.
// Returns the current letter after the call; blank when no language has been selected at all,
// in which case nothing was changed. SET_LANG goes on with the command reader, the menus and the
// help file only when the result is not blank.
char select_language(Program& p, char letter);

// Number of characters of `text` before its first "~", looking at the first 80 characters; 80
// when none of them is "~". A text shorter than 80 characters without "~" gives its own length.
int LSTR(std::string_view text);

// Reads the numbered texts from the message data format (see interp/data/messages.txt), UTF-8, and
// converts them to Latin-1. Throws std::runtime_error naming the line for a malformed line, an
// unknown language letter, a number outside 1..MESSAGE_COUNT, a number given twice, or a
// character that Latin-1 cannot hold. Numbers the data does not give are empty.
std::array<LanguageBlock, LANGUAGE_COUNT> parse_message_texts(std::string_view data);

// The texts of both languages as built into the program.
const std::array<LanguageBlock, LANGUAGE_COUNT>& stored_message_texts();

// The program's own texts of both languages, quote characters already turned into apostrophes:
// entry k − OWN_TEXT_FIRST of each language (empty where a number is not in use). Throws like
// parse_message_texts for malformed data.
using OwnTexts = std::array<std::array<std::string, OWN_TEXT_LAST - OWN_TEXT_FIRST + 1>, LANGUAGE_COUNT>;
OwnTexts parse_own_texts(std::string_view data);
const OwnTexts& own_message_texts();

}  // namespace tarvo
