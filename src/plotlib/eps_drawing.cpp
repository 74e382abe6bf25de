// PostScript paths, fills, drawing text, comments and text-page lines on the open page.
#include "plotlib/eps_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/fio/internal_file.h"
#include "plotlib/eps_file.h"
#include "plotlib/eps_shared_points.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver_records.h"
#include "program/program.h"

namespace tarvo {

namespace {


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
    eps_path_line(p, "s");
    return;
  }
  e.EPS_LAST_COLOUR = colour;
  eps_path_line(p, colour_name(p, colour) + " s");
}

std::string font_line(int family, int style, float size_cm) {
  return std::string(eps_font_name(family, style)) + " " + point_number(EPS_POINTS_PER_CM * size_cm) + " sf";
}

}  // namespace

bool eps_page_open(const Program& p) { return p.PLOT_EPS.EPS_FILE_STATE == 2; }

namespace {

// Whether F12.2 holds the value (the writer leaves out a point whose field would be asterisks).
bool fits_field(float v) { return std::isfinite(v) && v < 1e9f && v > -1e8f; }

// "x y" of a point as the writer always has written it; false when a field would not hold it.
bool point_pair(float x, float y, std::string& xy) {
  xy.clear();
  if (!append_point_number(xy, x)) return false;
  xy += ' ';
  return append_point_number(xy, y);
}

// Writes one point of the path as the writer always has; false when it was left out.
bool write_point(Program& p, float x, float y, int ipen) {
  PlotEpsState& e = p.PLOT_EPS;
  std::string xy;
  if (!point_pair(x, y, xy)) return false;
  if (!e.EPS_PATH_OPEN) {
    if (ipen == 2) eps_path_line(p, xy + " m");
    e.EPS_PATH_OPEN = true;
  }
  xy += ipen == 1 ? " p" : ipen == 2 ? " l" : " m";
  eps_path_line(p, xy);
  return true;
}

// The procedures that draw along the arrays of shared points (x y x y ...): lines forward and
// backward through all of an array, a move to its first point and lines forward, a move to its
// last point and lines backward. Written once in a file, before its first array.
void write_array_procedures(Program& p) {
  EpsRepeats& r = p.PLOT_EPS.repeats;
  if (r.array_procedures) return;
  r.array_procedures = true;
  eps_path_line(p, "% Punktfelder (x y x y ...): Linien vorwaerts af, rueckwaerts ab; ab dem ersten mf, ab dem letzten mb");
  eps_path_line(p, "/af {0 2 2 index length 2 sub {1 index exch 2 getinterval aload pop l} for pop} def");
  eps_path_line(p, "/ab {aload length 2 idiv {l} repeat} def");
  eps_path_line(p, "/mf {dup 0 2 getinterval aload pop m 2 2 2 index length 2 sub {1 index exch 2 getinterval aload pop l} for pop} def");
  eps_path_line(p, "/mb {aload length 2 idiv 1 sub 3 1 roll m {l} repeat} def");
}

std::string array_name(int name) { return "q" + std::to_string(name); }

}  // namespace

void eps_finish_array(Program& p) {
  EpsRepeats& r = p.PLOT_EPS.repeats;
  if (r.open_array == 0) return;
  const int name = r.open_array;
  r.open_array = 0;
  eps_path_line(p, "] def " + array_name(name) + " af");
}

namespace {

// Writes a line point of a fill's path that lies in a run shared with a later outline: into the
// run's array, which lines along its points when it is complete. False when it lies in none.
bool write_run_point(Program& p, float x, float y) {
  EpsRepeats& r = p.PLOT_EPS.repeats;
  if (r.path_runs == nullptr) return false;
  const std::vector<int>& list = *r.path_runs;
  const auto run_at = [&](std::size_t k) -> EpsRepeats::Run& { return r.runs[static_cast<std::size_t>(list[k])]; };
  while (r.run_cursor < list.size() && r.point_index >= run_at(r.run_cursor).first + run_at(r.run_cursor).count)
    ++r.run_cursor;
  if (r.run_cursor >= list.size() || r.point_index < run_at(r.run_cursor).first) return false;
  EpsRepeats::Run& run = run_at(r.run_cursor);
  std::string xy;
  if (!point_pair(x, y, xy)) return false;
  const int k = r.point_index - run.first;
  const int name = run.name + k / RUN_ARRAY_POINTS;
  if (r.open_array != name) {
    eps_finish_array(p);
    write_array_procedures(p);
    eps_path_line(p, "/" + array_name(name) + " [");
    r.open_array = name;
  }
  eps_path_line(p, xy);
  const float point[2] = {x, y};
  run.points.append(reinterpret_cast<const char*>(point), sizeof point);
  if (k % RUN_ARRAY_POINTS == RUN_ARRAY_POINTS - 1 || k == run.count - 1) eps_finish_array(p);
  return true;
}

// Whether the held points of an outline piece are those of its run in its direction.
bool along_run(const EpsRepeats::Run& run, bool forward, std::string_view points) {
  const std::size_t n = points.size() / POINT_BYTES;
  if (n != static_cast<std::size_t>(run.count) || run.points.size() != n * 2 * sizeof(float)) return false;
  for (std::size_t t = 0; t < n; ++t) {
    const std::size_t k = forward ? t : n - 1 - t;
    if (std::memcmp(points.data() + t * POINT_BYTES, run.points.data() + k * 2 * sizeof(float), 2 * sizeof(float)) != 0)
      return false;
  }
  return true;
}

// The outline piece drawn along the arrays of its run: from a move at its first point forward or
// at its last point backward.
void write_along_run(Program& p, const EpsRepeats::Run& run, bool forward) {
  const int arrays = (run.count + RUN_ARRAY_POINTS - 1) / RUN_ARRAY_POINTS;
  std::string line;
  for (int j = 0; j < arrays; ++j) {
    const int name = forward ? run.name + j : run.name + arrays - 1 - j;
    if (!line.empty()) line += ' ';
    line += array_name(name) + (j == 0 ? (forward ? " mf" : " mb") : (forward ? " af" : " ab"));
  }
  eps_path_line(p, line);
}

// Writes points kept as bytes; the first starts a piece of its own.
void write_kept(Program& p, std::string_view bytes) {
  PlotEpsState& e = p.PLOT_EPS;
  for (std::size_t k = 0; k + POINT_BYTES <= bytes.size(); k += POINT_BYTES) {
    float xy[2];
    std::memcpy(xy, bytes.data() + k, sizeof xy);
    const int pen = point_pen(bytes, k / POINT_BYTES);
    // A piece that began the path with a line begins with a move and that line, as written then.
    if (k == 0 && pen == 2) e.EPS_PATH_OPEN = false;
    if (write_point(p, xy[0], xy[1], pen)) e.repeats.wrote = true;
  }
}

// The key of a painting of `points`: the page, the paint mode and every attribute that shapes it
// (fill and line colour with their screen colours, dash, width), then the pens and points.
std::string painting_key(const Program& p, int mode, std::string_view points) {
  const PlotEpsState& e = p.PLOT_EPS;
  std::string key;
  key.reserve(points.size() + 40);
  const int words[] = {e.EPS_PAGE_NUMBER,   mode, e.EPS_ATTRIBUTES[1], e.EPS_ATTRIBUTES[4], e.EPS_ATTRIBUTES[5],
                       e.EPS_ATTRIBUTES[6]};
  key.append(reinterpret_cast<const char*>(words), sizeof words);
  for (const int k : {colour_attribute(e, 1), colour_attribute(e, 4)}) {
    const RgbColour c =
        k < 16 ? RgbColour{} : p.PLOT_SCREEN.SCREEN_PALETTE[static_cast<std::size_t>(std::min(k, SCREEN_COLOURS - 1))];
    key.append(reinterpret_cast<const char*>(&c), sizeof c);
  }
  key += points;
  return key;
}

// Pass 1: the painting of the path (an outline piece by piece) is noted, and where a key was
// painted before, that earlier place is marked as repeated.
void learn_painting(Program& p, int mode) {
  EpsRepeats& r = p.PLOT_EPS.repeats;
  const auto note = [&r](std::string key, int piece) {
    const std::pair<int, int> here{r.path_index, piece};
    const auto [at, added] = r.last.try_emplace(std::move(key), here);
    if (added) return;
    r.repeated[at->second] = at->first;
    at->second = here;
  };
  const int page = p.PLOT_EPS.EPS_PAGE_NUMBER;
  if (mode != 1) {
    note(painting_key(p, mode, r.path), -1);
    if (mode == 2 || mode == 3) learn_fill_points(r, page);
    return;
  }
  for (std::size_t j = 0; j < r.pieces.size(); ++j) {
    const std::size_t from = r.pieces[j];
    const std::size_t to = j + 1 < r.pieces.size() ? r.pieces[j + 1] : r.path.size();
    const std::string_view piece = std::string_view(r.path).substr(from, to - from);
    note(painting_key(p, mode, piece), static_cast<int>(j));
    learn_outline_piece(r, page, static_cast<int>(j), piece);
  }
}

// Paints the open path, the dash and width lines first where they changed.
void paint(Program& p, int mode) {
  PlotEpsState& e = p.PLOT_EPS;
  if (e.EPS_ATTRIBUTES[5] != e.EPS_FILE_ATTRIBUTES[5]) {
    eps_path_line(p, "[" + std::string(dash_array(e.EPS_ATTRIBUTES[5])) + "] 0 setdash");
    e.EPS_FILE_ATTRIBUTES[5] = e.EPS_ATTRIBUTES[5];
  }
  if (e.EPS_ATTRIBUTES[6] != e.EPS_FILE_ATTRIBUTES[6]) {
    const std::string width = std::to_string(std::clamp(e.EPS_ATTRIBUTES[6], 0, 99));
    eps_path_line(p, std::string(2 - std::min<std::size_t>(width.size(), 2), ' ') + width + " slw");
    e.EPS_FILE_ATTRIBUTES[6] = e.EPS_ATTRIBUTES[6];
  }
  const int fill = colour_attribute(e, 1);
  if (mode == 1) {
    outline(p);
  } else if (mode == 2) {
    if (fill == e.EPS_LAST_COLOUR) {
      eps_path_line(p, "f");
    } else {
      e.EPS_LAST_COLOUR = fill;
      eps_path_line(p, colour_name(p, fill) + " f");
    }
  } else if (mode == 3) {
    eps_path_line(p, "gs " + colour_name(p, fill) + " f gr");
    outline(p);
  }
}

}  // namespace

void EPS_PLOT(Program& p, float x, float y, int ipen) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p)) return;
  EpsRepeats& r = e.repeats;
  if (r.pass == 0) {
    write_point(p, x, y, ipen);
    return;
  }
  if (!fits_field(x) || !fits_field(y)) return;  // left out as the writer leaves it out
  const bool starts_path = !e.EPS_PATH_OPEN;
  if (starts_path) {
    ++r.path_index;
    r.piece_index = -1;
    r.path.clear();
    r.pieces.clear();
    r.held.clear();
    r.plain = !r.left_over;
    r.left_over = false;
    r.whole = r.pass == 2 && r.plain && r.repeated.contains({r.path_index, -1});
    r.wrote = false;
    r.point_index = -1;
    const auto runs = r.pass == 2 && r.plain ? r.fill_runs.find(r.path_index) : r.fill_runs.end();
    r.path_runs = runs == r.fill_runs.end() ? nullptr : &runs->second;
    r.run_cursor = 0;
  }
  ++r.point_index;
  const bool starts_piece = starts_path || ipen != 2;
  if (starts_piece) ++r.piece_index;
  e.EPS_PATH_OPEN = true;
  if (r.pass == 1) {
    if (starts_piece) r.pieces.push_back(r.path.size());
    append_point(r.path, x, y, ipen);
    return;
  }
  if (r.whole) {
    append_point(r.path, x, y, ipen);
    return;
  }
  if (starts_piece && r.plain) {
    const auto link = r.links.find({r.path_index, r.piece_index});
    if (link != r.links.end()) {
      r.held.push_back({r.piece_index, {}, link->second.run, link->second.forward});
    } else if (r.repeated.contains({r.path_index, r.piece_index})) {
      r.held.push_back({r.piece_index, {}});
    }
  }
  if (!r.held.empty() && r.held.back().piece == r.piece_index) {
    append_point(r.held.back().points, x, y, ipen);
    return;
  }
  if (starts_path) e.EPS_PATH_OPEN = false;
  if (!starts_path && ipen == 2 && write_run_point(p, x, y)) {
    r.wrote = true;
    return;
  }
  eps_finish_array(p);
  if (write_point(p, x, y, ipen)) r.wrote = true;
  e.EPS_PATH_OPEN = true;
}

void EPS_FILL(Program& p, int mode) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p) || !e.EPS_PATH_OPEN) return;
  EpsRepeats& r = e.repeats;
  if (r.pass == 0) {
    paint(p, mode);
    e.EPS_PATH_OPEN = false;
    return;
  }
  const bool paints = mode >= 1 && mode <= 3;
  const bool keyed = paints && r.plain;
  // A path that paints nothing stays in the file's current path and goes into the next painting.
  if (!paints) r.left_over = true;
  e.EPS_PATH_OPEN = false;
  if (r.pass == 1) {
    if (keyed) learn_painting(p, mode);
    if (!keyed && (mode == 2 || mode == 3)) forget_fill_points(r);
    return;
  }
  eps_finish_array(p);
  // What was left out is confirmed against the key the first pass saw there; what is not the
  // same painting after all is written now (the order of the pieces of one path paints the same).
  const auto confirmed = [&](int piece, std::string_view points) {
    const auto it = r.repeated.find({r.path_index, piece});
    return keyed && (piece < 0 ? mode != 1 : mode == 1) && it != r.repeated.end() &&
           it->second == painting_key(p, mode, points);
  };
  if (r.whole) {
    r.whole = false;
    if (confirmed(-1, r.path)) return;
    write_kept(p, r.path);
  }
  for (const EpsRepeats::Held& h : r.held) {
    if (h.run >= 0) {
      const EpsRepeats::Run& run = r.runs[static_cast<std::size_t>(h.run)];
      if (keyed && mode == 1 && along_run(run, h.forward, h.points)) {
        write_along_run(p, run, h.forward);
        r.wrote = true;
        continue;
      }
    } else if (confirmed(h.piece, h.points)) {
      continue;
    }
    write_kept(p, h.points);
  }
  r.held.clear();
  if (!r.wrote) return;  // every piece is painted again later
  e.EPS_PATH_OPEN = true;
  paint(p, mode);
  e.EPS_PATH_OPEN = false;
}

void EPS_SYMBOL(Program& p, float x, float y, float height, std::string_view text, float angle, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p)) return;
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
  if (!eps_page_open(p)) return;
  e.EPS_SYMBOL_FAMILY = std::clamp(family, 1, 3);
  e.EPS_SYMBOL_STYLE = std::clamp(style, 1, 4);
  e.EPS_SYMBOL_SIZE = 0.0f;
}

void EPS_SET_COLOUR(Program& p, int icol) { p.PLOT_EPS.EPS_ATTRIBUTES[1] = icol; }

void EPS_SET_ATTRIBUTES(Program& p, std::span<const int> iattr) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p) || iattr.empty()) return;
  const int count = std::min({iattr[0], EPS_ATTRIBUTE_COUNT, static_cast<int>(iattr.size()) - 1});
  for (int i = 1; i <= count; ++i)
    if (iattr[static_cast<std::size_t>(i)] != -1) e.EPS_ATTRIBUTES[static_cast<std::size_t>(i)] = iattr[static_cast<std::size_t>(i)];
}

void EPS_COMMENT(Program& p, std::string_view text) {
  if (!eps_page_open(p)) return;
  std::string line(text);
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
  eps_path_line(p, line);  // a comment changes no painting
}

void EPS_TEXT_LINE(Program& p, std::string_view text, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p)) return;
  if (!e.EPS_TEXT_FONT_SET) {
    if (!eps_line(p, "tf")) return;
    e.EPS_TEXT_FONT_SET = true;
  }
  eps_line(p, "(" + chosen_text(text, n) + by_alignment(n, ") tx", ") txr", ") txc"));
}

void EPS_TEXT_AT(Program& p, float x, float y, int family, int style, float size, std::string_view text, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p)) return;
  eps_line(p, "cp " + point_number(EPS_POINTS_PER_CM * x) + " " + point_number(EPS_POINTS_PER_CM * y) +
                  " rmoveto " + font_line(family, style, size));
  eps_line(p, "(" + chosen_text(text, n) + by_alignment(n, ") show m", ") rb show m", ") ce show m"));
  e.EPS_TEXT_FONT_SET = false;
}

void EPS_TEXT_FONT(Program& p, int family, int style, float size, float spacing) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p)) return;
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
  if (!eps_page_open(p)) return;
  eps_line(p, point_number(EPS_POINTS_PER_CM * dx) + " 0 rmoveto");
}

void EPS_TEXT_PAGE(Program& p, int n) {
  PlotEpsState& e = p.PLOT_EPS;
  if (!eps_page_open(p)) return;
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
