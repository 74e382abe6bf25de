// The records and constants that interp/language.h works on, apart from its routines so that
// `Program` can hold them. MESSAGE_TABLE: the numbered texts of the dialog languages (messages,
// run-time record formats, window, dialog and menu texts), addressed by number, and the selection
// of the current language.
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

// The program's own texts of both languages, quote characters already turned into apostrophes:
// entry k − OWN_TEXT_FIRST of each language (empty where a number is not in use). Throws like
// parse_message_texts for malformed data.
using OwnTexts = std::array<std::array<std::string, OWN_TEXT_LAST - OWN_TEXT_FIRST + 1>, LANGUAGE_COUNT>;

}  // namespace tarvo
