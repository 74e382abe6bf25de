// Small services on fixed-length texts that code all over the program calls: capitals in place
// (KLGR), numbers read from a text with a status (RREAD, RREAD4, IREAD, read_typed_number), the
// word starts of a line
// (STRANA) and written line-break marks turned into carriage returns (CCR). None keeps anything
// from one call to the next.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

// Turns the small letters a..z among the first n characters of `text` (n characters long at
// least) into capitals; every other byte, umlauts included, stays. n ≤ 0 changes nothing. Returns 0.
int KLGR(char* text, int n);
template <std::size_t N>
int KLGR(FixedText<N>& text, int n) {
  return KLGR(text.data(), n < static_cast<int>(N) ? n : static_cast<int>(N));
}

// Reads a double from `text` by the rules of formatted numeric input (blanks ignored, a comma ends
// the field, E/D/Q or a bare sign start the exponent); a whole number reads as written (12 is 12.0).
// Returns 0 and sets `value`, or a non-zero status and leaves `value` as it was.
int RREAD(std::string_view text, double& value);
// The same into single precision; a text whose used length passes 32 gives −1 at once.
int RREAD4(std::string_view text, float& value);
// Reads a whole number: nothing after the first "." is looked at (12.7 gives 12). Returns 0 and
// sets `value`, or a non-zero status and leaves `value` as it was.
int IREAD(std::string_view text, std::int32_t& value);
// Reads the one number an operator types where a single value is asked: blanks around it are
// ignored, a decimal comma counts as the decimal point, and a text that holds anything else (an
// inner blank, a second number, letters) is no number. Returns false, `value` unchanged, then.
bool read_typed_number(std::string_view text, double& value);

// Finds the words of `text` separated by `separator`: entry k of `starts` (numbered from 1, so
// starts[0] is entry 1) receives offset + the position of word k's first character, at most n
// words; the entry after the last word receives offset + used length + 1. `starts` must hold
// n + 1 entries. Returns the number of words found.
int STRANA(std::string_view text, char separator, std::span<std::int32_t> starts, int n, int offset);

// Turns every backslash followed by a small "r" into a blank and a carriage return, and a backslash
// in the last position into a blank, in place.
void CCR(char* text, int length);

}  // namespace tarvo
