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
#include "interp/language_records.h"

namespace tarvo {

class Program;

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

OwnTexts parse_own_texts(std::string_view data);
const OwnTexts& own_message_texts();

}  // namespace tarvo
