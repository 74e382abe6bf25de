// Fonts of the frame's windows: the option texts the program chooses fonts with, such as
// "t'Lucida Console'h12b", and the fallbacks used when a named family is not installed.
#pragma once

#include <QFont>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// What an option text asks for. Letters: t'name' typeface, hN height and wN width in pixels,
// e bold, i italic, u underline, f fixed pitch, p proportional; b (best fit), v, r and nN are
// accepted and change nothing, since the nearest installed font is always taken.
struct FontRequest {
  std::string family;  // Latin-1
  int height = 0;      // pixels; 0 keeps the default
  int width = 0;       // pixels; read but not applied: the height sets the size
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool fixed = false;
};

// nullopt when the text holds an unknown letter or a size without digits.
std::optional<FontRequest> parse_font_description(std::string_view description);

// The font for a request: the named family when installed, else a family of the same kind
// (fixed pitch for console and typewriter families, sans serif otherwise).
QFont make_font(const FontRequest& request);

// The family the program's text windows ask for, and the default pixel height.
inline constexpr const char* DEFAULT_FAMILY = "Lucida Console";
inline constexpr int DEFAULT_FONT_HEIGHT = 12;

// Size of one text cell (advance of a digit, line spacing) in pixels.
QSize cell_size(const QFont& font);

}  // namespace tarvo
