// Numbers turned into text for the export files: the columns of a numeric field in a record format
// (FORMICA), a number rewritten inside a fixed-width field (ZAHL_MOD), and compact tokens for decks
// and IGES records (T_QUETSCH with a closing blank and without a point for whole numbers,
// P_QUETSCH keeping the point).
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// kind 4: the columns of the first real field of `format`, kind 5 of the second (the field that a
// probe value too large for it fills with asterisks). Returns the kind; any other kind returns 0
// and leaves the columns. A probe that shows no asterisk leaves them too.
int FORMICA(std::string_view format, int kind, int& first, int& last);
// Rewrites the number in `field` (width kept, decimals kept where the value fits, else the
// exponent form) with `value`. Returns 1 when the text changed, else 0. A field that holds no
// readable number is left as it is (0).
int ZAHL_MOD(std::string& field, double value);
// The value written with the fixed-point `format`, trailing zeros of the fraction dropped, a whole
// number without its point, and one blank after the token; `count` includes that blank.
std::string T_QUETSCH(double value, std::string_view format, int& count);
// The same keeping the point and without the blank.
std::string P_QUETSCH(double value, std::string_view format, int& count);

}  // namespace tarvo
