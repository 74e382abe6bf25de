// The Encapsulated PostScript writer's file: naming (given or automatic "fNNN.eps"), the device
// word that chooses sheet A0..A6, orientation and layout, the header with its bounding box, the
// prolog of procedures, colours, re-encoded fonts and text procedures, and the trailer. The
// drawing and text operations that fill the page are in eps_drawing.h, the file name store and
// unit in eps_file_names.h.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/text/fixed_text.h"
#include "plotlib/eps_file_names.h"
#include "plotlib/eps_file_records.h"

namespace tarvo {

class Program;

// Opens a new file for the 4-character device word (ends an open page first).
void EPS_GRAPHX(Program& p, std::string_view device);
// 4 while a file is open, else 0.
void EPS_STATUS(Program& p, int& istat);
// Sheet size in cm of a format word read like a device word.
void EPS_SET_PAPER(std::string_view format, float& width, float& height);
// Fractions of the bounding box that the next header declares.
void EPS_SET_BOX(Program& p, float xfrom, float xto, float yfrom, float yto);
// Writes header and prolog (state 1 only); xsize, ysize := the sheet's size in cm.
void EPS_BEGIN_PAGE(Program& p, float& xsize, float& ysize);
// Writes the trailer and closes the file.
void EPS_CLOSE_PAGE(Program& p);

// Writes one line to the open file; false when the write failed.
bool eps_line(Program& p, std::string_view line);
// A line of the path being drawn or of its painting: as eps_line, but the path stays a plain one.
bool eps_path_line(Program& p, std::string_view line);
// Appends a coordinate as F12.2 writes it, shortened ("14.4", "10", "-0.5"); false, appending
// nothing, when the field would not hold it (asterisks, or not a number).
bool append_point_number(std::string& out, float value);
// A value rounded to two decimals, shortened: "14.4", "10", "-0.5".
std::string point_number(float value);
// PostScript font name of family 1..3 and style 1..4 (limited to those ranges), without a trailing blank.
std::string_view eps_font_name(int family, int style);

}  // namespace tarvo
