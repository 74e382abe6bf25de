// The GICOSY exports of letter "G": the input deck of the current line (GICOSY_AUS, ELEMENTE)
// and the converter that turns the exchange file of the current line into a second deck and the
// list of what it does not translate (GICOSY_AUS_).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Program;

// The calculation settings before the element part and the trailer after it, as texts.
inline constexpr std::array<std::string_view, 12> GICOSY_SETTINGS = {
    "O C N M L N ;", "C M 1 ; use fringe field integrals", "F T O ;", ";", ";P A B E ;", ";S F TEST E ;", ";",
    ";S O D ; set output disabled", "C O 1 ; calculation order", "O O 1 ; output order",
    "; ------- Element part -------------------", "; "};
inline constexpr std::array<std::string_view, 5> GICOSY_TRAILER = {
    ";                 x a g d y b n", "D B 0.20 0.20 100 3 3 1 3 3 3 1 ;", "D S 1.0 5 80 3 3 1 3 ;",
    "D E 0.15 15.0 20 ([X,D]) ;", "END ;"};

// Writes the deck of the current line to the open unit; `file` is the chosen file name. Returns 0.
int GICOSY_AUS(Program& p, std::string_view file, int unit);
// The element part of the deck (definitions, then one command group per element visit).
void ELEMENTE(Program& p, int unit);
// n as three digits with leading zeros; "***" outside 0..999.
std::string STR(int n);

// The converter of the exported line: the exchange file of the current line (as kind M, mode 1
// writes it) becomes the deck "<name>.x.dat" and the list "<name>.x.ign" of what it does not
// translate, named after the export's file `file` (its extension replaced). Inside an export both
// take their places with the export's files. Returns 0, or −1 when a file could not be written or
// the element section is too large to convert (the old files then stay as they were, and so do
// those of the export).
int GICOSY_AUS_(Program& p, std::string_view file, int unit);
// The conversion itself: the lines of an exchange file into `deck_file` and `list_file`; `title`
// names the exchange file in the deck's first line. Returns 0, or −1 when a file could not be
// written or the element section was refused.
int convert_exchange_to_gicosy(Program& p, const std::vector<std::string>& exchange, std::string_view title,
                               const std::string& deck_file, const std::string& list_file);

}  // namespace tarvo
