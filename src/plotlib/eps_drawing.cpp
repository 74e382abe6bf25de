// PostScript paths, fills, drawing text, comments and text-page lines on the open page.
#include "plotlib/eps_drawing.h"

#include <algorithm>
#include <string>

#include "platform/fio/internal_file.h"
#include "plotlib/eps_file.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver_records.h"
#include "program/program.h"

namespace tarvo {

namespace {

bool page_open(const Program& p) { return p.PLOT_EPS.EPS_FILE_STATE == 2; }

// The colour of an index limited to 0..255: the procedures "c0".."c15" of the prolog, and beyond
// them the screen's colour of that number (the colour scale of the density pictures) as an RGB
// triple; numbers past the screen's last colour take that one, as on the screen.
std::string colour_name(const Program& p, int k) {
  if (k < 16) return "c" + std::to_string(k);
  const RgbColour c = p.PLOT_SCREEN.SCREEN_PALETTE[static_cast<std::size_t>(std::min(k, SCREEN_COLOURS - 1))];
  std::string rgb;
  for (const int shift : {0, 8, 16})
    rgb += quetsch(fio::format_record("(F6.3)", {static_cast<float>((c >> shift) & 0xFFu) / 255.0f})) + " ";
  return rgb + "c";
}

int colour_attribute(const PlotEpsState& e, int element) { return std::clamp(e.EPS_ATTRIBUTES[static_cast<std::size_t>(element)], 0, 255); }

// Dash array of a style; a style outside 1..6 is solid.
std::string_view dash_array(int style) {
  constexpr std::string_view dashes[6] = {" ", "18 3", "3 3", "3 3", "9 3", "9 3"};
  return style >= 1 && style <= 6 ? dashes[style - 1] : dashes[0];
}

// The characters n chooses, as a safe PostScript string: n > 0 the first n, n < 0 the first −n,
// n = 0 those before the first NUL (none when there is none).
std::string chosen_text(std::string_view text, int n) {
  std::size_t count = 0;
  if (n != 0) {
    count = static_cast<std::size_t>(n > 0 ? n : -n);
  } else {
    const std::size_t nul = text.find('\0');
    count = nul == std::string_view::npos ? 0 : nul;
  }
  count = std::min<std::size_t>(count, 255);
  return TEXT_BEREINIGUNG(text.substr(0, std::min(count, text.size())), count);
}

const char* by_alignment(int n, const char* left, const char* right, const char* centre) {
  return n > 0 ? left : n < 0 ? right : centre;
}

void outline(Program& p) {
  PlotEpsState& e = p.PLOT_EPS;
  const int colour = colour_attribute(e, 4);
  if (colour == e.EPS_LAST_COLOUR) {
    eps_line(p, "s");
    return;
  }
  e.EPS_LAST_COLOUR = colour;
  eps_line(p, colour_name(p, colour) + " s");
}

std::string font_line(int family, int style, float size_cm) {
  return std::string(eps_font_name(family, style)) + " " + point_number(EPS_POINTS_PER_CM * size_cm) + " sf";
}

}  // namespace

void EPS_PLOT(Program& p, float x, float y, int ipen) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p)) return;
  const std::string fx = fio::format_record("(F12.2)", {x});
  const std::string fy = fio::format_record("(F12.2)", {y});
  if (fx.find('*') != std::string::npos || fy.find('*') != std::string::npos) return;
  const std::string xy = quetsch(fx) + " " + quetsch(fy);
  if (!e.EPS_PATH_OPEN) {
    if (ipen == 2) eps_line(p, xy + " m");
    e.EPS_PATH_OPEN = true;
  }
  eps_line(p, xy + (ipen == 1 ? " p" : ipen == 2 ? " l" : " m"));
}

void EPS_FILL(Program& p, int mode) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p) || !e.EPS_PATH_OPEN) return;
  if (e.EPS_ATTRIBUTES[5] != e.EPS_FILE_ATTRIBUTES[5]) {
    eps_line(p, "[" + std::string(dash_array(e.EPS_ATTRIBUTES[5])) + "] 0 setdash");
    e.EPS_FILE_ATTRIBUTES[5] = e.EPS_ATTRIBUTES[5];
  }
  if (e.EPS_ATTRIBUTES[6] != e.EPS_FILE_ATTRIBUTES[6]) {
    const std::string width = std::to_string(std::clamp(e.EPS_ATTRIBUTES[6], 0, 99));
    eps_line(p, std::string(2 - std::min<std::size_t>(width.size(), 2), ' ') + width + " slw");
    e.EPS_FILE_ATTRIBUTES[6] = e.EPS_ATTRIBUTES[6];
  }
  const int fill = colour_attribute(e, 1);
  if (mode == 1) {
    outline(p);
  } else if (mode == 2) {
    if (fill == e.EPS_LAST_COLOUR) {
      eps_line(p, "f");
    } else {
      e.EPS_LAST_COLOUR = fill;
      eps_line(p, colour_name(p, fill) + " f");
    }
  } else if (mode == 3) {
    eps_line(p, "gs " + colour_name(p, fill) + " f gr");
    outline(p);
  }
  e.EPS_PATH_OPEN = false;
}

void EPS_SYMBOL(Program& p, float x, float y, float height, std::string_view text, float angle, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p)) return;
  if (height != e.EPS_SYMBOL_SIZE) {
    eps_line(p, font_line(e.EPS_SYMBOL_FAMILY, e.EPS_SYMBOL_STYLE, height));
    e.EPS_SYMBOL_SIZE = height;
  }
  const int colour = colour_attribute(e, 4);
  if (colour != e.EPS_LAST_COLOUR) {
    e.EPS_LAST_COLOUR = colour;
    eps_line(p, colour_name(p, colour));
  }
  eps_line(p, "(" + chosen_text(text, n) + ") " + point_number(x) + " " + point_number(y) + " " +
                  point_number(angle) + by_alignment(n, " sy", " syr", " syc"));
}

void EPS_TEXT_WIDTH(Program& p, int family, int style) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p)) return;
  e.EPS_SYMBOL_FAMILY = std::clamp(family, 1, 3);
  e.EPS_SYMBOL_STYLE = std::clamp(style, 1, 4);
  e.EPS_SYMBOL_SIZE = 0.0f;
}

void EPS_SET_COLOUR(Program& p, int icol) { p.PLOT_EPS.EPS_ATTRIBUTES[1] = icol; }

void EPS_SET_ATTRIBUTES(Program& p, std::span<const int> iattr) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p) || iattr.empty()) return;
  const int count = std::min({iattr[0], EPS_ATTRIBUTE_COUNT, static_cast<int>(iattr.size()) - 1});
  for (int i = 1; i <= count; ++i)
    if (iattr[static_cast<std::size_t>(i)] != -1) e.EPS_ATTRIBUTES[static_cast<std::size_t>(i)] = iattr[static_cast<std::size_t>(i)];
}

void EPS_COMMENT(Program& p, std::string_view text) {
  if (!page_open(p)) return;
  std::string line(text);
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
  eps_line(p, line);
}

void EPS_TEXT_LINE(Program& p, std::string_view text, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p)) return;
  if (!e.EPS_TEXT_FONT_SET) {
    if (!eps_line(p, "tf")) return;
    e.EPS_TEXT_FONT_SET = true;
  }
  eps_line(p, "(" + chosen_text(text, n) + by_alignment(n, ") tx", ") txr", ") txc"));
}

void EPS_TEXT_AT(Program& p, float x, float y, int family, int style, float size, std::string_view text, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p)) return;
  eps_line(p, "cp " + point_number(EPS_POINTS_PER_CM * x) + " " + point_number(EPS_POINTS_PER_CM * y) +
                  " rmoveto " + font_line(family, style, size));
  eps_line(p, "(" + chosen_text(text, n) + by_alignment(n, ") show m", ") rb show m", ") ce show m"));
  e.EPS_TEXT_FONT_SET = false;
}

void EPS_TEXT_FONT(Program& p, int family, int style, float size, float spacing) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p)) return;
  const std::string step = point_number(-(size * spacing * EPS_POINTS_PER_CM));
  eps_line(p, "/tf {" + font_line(family, style, size) + "} def");
  eps_line(p, "/lf {0 " + step + " rmoveto} def");
  eps_line(p, "/ln {" + step + " mul 0 exch rmoveto} def");
  e.EPS_TEXT_FONT_SET = false;
  e.EPS_SYMBOL_FAMILY = 2;
  e.EPS_SYMBOL_STYLE = 1;
  e.EPS_SYMBOL_SIZE = 0.0f;
}

void EPS_TEXT_TAB(Program& p, float dx) {
  if (!page_open(p)) return;
  eps_line(p, point_number(EPS_POINTS_PER_CM * dx) + " 0 rmoveto");
}

void EPS_TEXT_PAGE(Program& p, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!page_open(p)) return;
  if (n >= 1) {
    std::string count = std::to_string(std::min(n, 999));
    eps_line(p, std::string(3 - count.size(), ' ') + count + " ln");
    return;
  }
  eps_line(p, " showpage");
  ++e.EPS_PAGE_NUMBER;
  const std::string page = std::to_string(e.EPS_PAGE_NUMBER);
  eps_line(p, "%%Page: " + page + " " + page);
  if (!e.EPS_ROTATION_LINE.is_blank()) eps_line(p, e.EPS_ROTATION_LINE.view());
}

}  // namespace tarvo
