// PostScript text pages, the sheet grid and the multi-page document: the text-page calls act only
// while PostScript output is in force and count the lines of the page; G_BLATT divides a sheet
// into columns and rows between margins; PS_SEITE and its companions page a text document with a
// header (title and "Seite NNN") on every page.
#pragma once

#include <string_view>

#include "plotlib/text_pages_records.h"

namespace tarvo {

class Program;

// A text line at the current text position (n as for SYMBLX), then one line step; the line count.
int P_TEXT(Program& p, std::string_view text, int n);
// Text at offset (x, y) cm from the current text position in the given font; 0.
int P_TEXT_AT(Program& p, float x, float y, int family, int style, float size, std::string_view text, int n);
// Font of the text lines and line step size × spacing; 0.
int P_TEXT_FONT(Program& p, int family, int style, float size, float spacing);
// Moves the text position dx cm to the right; 0.
int P_TEXT_TAB(Program& p, float dx);
// n ≥ 1 skips n lines, n ≤ 0 starts a new page; the line count.
int P_TEXT_SKIP(Program& p, int n);

// Divides the sheet of `format` ("PS4P" ...) between the margins into ncol × nrow (1..32).
float G_BLATT(Program& p, std::string_view format, float xleft, float xright, float ybottom, float ytop, int ncol,
              int nrow);
float G_BLATT_X(Program& p, int i);
float G_BLATT_Y(Program& p, int j);
float G_BLATT_SET_X(Program& p, int i, float x);
float G_BLATT_SET_Y(Program& p, int j, float y);
// Cell from grid line i over ni columns and j over nj rows, left and lower edges moved in by mx, my.
float G_BLATT_CELL(Program& p, int i, int ni, int j, int nj, float mx, float my, float& x, float& w, float& y,
                   float& h);

void PS_SEITE_LAYOUT(Program& p, std::string_view format, float xleft, float xright, float offset, float ybottom,
                     float ytop, float headgap, float footgap);
void PS_SEITE_COLUMNS(Program& p, std::string_view label, int k, int neven, int nodd);
void PS_SEITE_TABS(Program& p, std::string_view title, int neven, int nodd);
void PS_SEITE_ROW(Program& p, int family, int style, float size, float spacing);
void PS_SEITE_RULE(Program& p, int family, int style, float size, float spacing, int& lines);
void PS_SEITE_REPEAT(Program& p);
void PS_SEITE(Program& p, int& side, int& page);
void PS_SEITE_LINE(Program& p, std::string_view text, int n);
void PS_SEITE_SKIP(Program& p, int n);
void PS_SEITE_RESET(Program& p);
void PS_SEITE_SET(Program& p, int& left);

}  // namespace tarvo
