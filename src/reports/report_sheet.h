// The PostScript report sheet: REPORT handles one option line of the report dialog (file, page and
// grid, title, frame text sizes, diagrams of the optics plots in grid cells, text boxes, attribute
// rows, the beam line as comment lines, the end of the sheet). XDX reads a cell item.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvo {

class Program;

// The line in INPUT_LINE. Returns 0 (next line), −1 ("-f" cancelled or a folder), −2 ("-f" name
// with "]"), 1 ("-*": end without message), 2 ("-x", "/r": the sheet is written) or 3 ("-x", "/r"
// without a PostScript sheet: no file was written).
int REPORT(Program& p);

// A cell item: "=" keeps both values; "k" or "k±x" sets the whole number k (and the offset x, else
// 0); "±k" or "±k±x" moves the whole number by ±k. A part that cannot be read changes nothing.
void XDX(std::string_view item, std::int32_t& value, float& offset);

}  // namespace tarvo
