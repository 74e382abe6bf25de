// KARIN: lookup of keyed cards in the card file "card.dat" (file slot 10). A card is a header line
// (A4,6X,I3,I4,3X,13A4): key, row count r, value count v and a 52-character text; then its v values
// in lines of (6E14.6) and its r rows of (18A4).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/fixed_text.h"
#include "store/card_file_records.h"

namespace tarvo {

class Program;

// Finds the `number`-th card with `key` (four blanks match every card) counted from the start of the
// file, or with number 0 the first one at or after the present position. `title` receives its text,
// `values` its values (`nvalues`: in the most to take, out the number taken) and `rows` its rows as
// 4-character words, 18 per row (`nrows` likewise). status: −1 no card file; 0 found; 1 no card with
// that key; 2 not the one asked for; 3 values cut; 4 rows cut; 5 both cut; 6 a damaged card.
void KARIN(Program& p, std::string_view key, int number, FixedText<52>& title, std::span<double> values,
           std::span<std::int32_t> rows, int& nvalues, int& nrows, int& status);

}  // namespace tarvo
