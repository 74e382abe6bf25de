// The record and constants of plotlib/eps_file.h that `Program` holds: PLOT_EPS_STATE.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "interp/staged_files_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr float EPS_POINTS_PER_CM = 28.3465f;
inline constexpr int EPS_ATTRIBUTE_COUNT = 15;

// Paintings repeated later on the same page. A hardcopy replays its picture twice: the first
// pass writes nothing and learns which paintings a later one repeats exactly (the same points
// and pens, the same paint), the second writes each only at its last place, which covers the
// earlier ones wholly. An outline is compared piece by piece (each piece from a move on strokes
// alone), a fill as a whole.
struct EpsRepeats {
  struct Held {
    int piece = 0;
    std::string points;
    int run = -1;         // the run of `runs` it draws along, or −1 (left out: painted again later)
    bool forward = true;
  };
  int pass = 0;                 // 0 writes everything; 1 learns, writes nothing; 2 leaves out the repeated
  int path_index = -1;          // the path being drawn, counted in the file
  int piece_index = -1;         // its piece being drawn
  std::string path;             // pass 1, and pass 2 when the path is left out whole: its pens and points
  std::vector<std::size_t> pieces;  // pass 1: where each piece starts in `path`
  std::vector<Held> held;       // pass 2: the pieces left out, kept until the painting confirms them
  bool plain = true;            // nothing but its points went into the path (no text, nothing left over)
  bool left_over = false;       // the last path was not painted: it stays in the next one
  bool whole = false;           // pass 2: the path is left out whole
  bool wrote = false;           // pass 2: some of the path was written
  std::unordered_map<std::string, std::pair<int, int>> last;  // pass 1: key → last (path, piece or −1)
  std::map<std::pair<int, int>, std::string> repeated;         // (path, piece or −1) → its key, painted again later

  // Points that a fill's path and a later outline share (the band of an envelope and the curves
  // that border it): the fill writes them once, into arrays of at most RUN_ARRAY_POINTS points,
  // and lines along them; the outline draws along the same arrays, forward or backward.
  struct Run {
    int fill_path = 0;   // the fill's path
    int first = 0;       // its first point in that path, counted from 0
    int count = 0;       // its points
    int name = 0;        // its arrays are "q<name>", "q<name+1>", ... (numbered afresh in each fill)
    std::string points;  // pass 2: its x, y as the fill wrote them
  };
  struct Link {
    int run = 0;
    bool forward = true;  // the outline goes from the run's first point to its last
  };
  struct RecentFill {
    int path = -1;  // the last fill of pass 1 that may share points; −1 none
    int page = 0;
    std::string points;  // its pens and points
    std::vector<std::pair<std::uint64_t, int>> index;  // its line points (x, y bits → place), sorted; built on demand
  };
  std::vector<Run> runs;
  std::map<std::pair<int, int>, Link> links;          // (outline path, piece) → the run it draws along
  std::map<int, std::vector<int>> fill_runs;          // pass 2: fill path → its runs by first point
  RecentFill recent_fill;                             // pass 1
  const std::vector<int>* path_runs = nullptr;        // pass 2: the runs of the path being drawn
  std::size_t run_cursor = 0;                         // its run at or after the point being drawn
  int point_index = 0;                                // the point being drawn, counted in its path
  int open_array = 0;                                 // pass 2: the array being written, 0 none
  bool array_procedures = false;                      // the procedures "af", "ab", "mf", "mb" are in the file
};

inline constexpr int RUN_ARRAY_POINTS = 200;  // 400 numbers: within the operand stack of any reader

// PLOT_EPS_STATE: the writer's own record, kept for the whole run.
struct PlotEpsState {
  int EPS_FILE_STATE = 0;        // 0 no file; 1 open, header not yet written; 2 page open
  int EPS_SHEET = 0;             // A-series sheet 0..6
  bool EPS_LETTER = false;       // third character "L": picture scaled by 0.94
  bool EPS_PORTRAIT = false;     // fourth character "P" or "H": upright sheet
  bool EPS_ROTATED = false;      // "H" or "Q": picture turned by 90 degrees
  bool EPS_MINI = false;         // "M" or "N": turned and reduced to 0.3
  bool EPS_HALF = false;         // "W": reduced to one half
  float EPS_PAGE_WIDTH_PT = 0.0f;
  float EPS_PAGE_HEIGHT_PT = 0.0f;
  std::array<float, 4> EPS_BOX{};                          // x1, y1, x2, y2, points
  std::array<float, 4> EPS_BOX_FRACTIONS{0.0f, 1.0f, 0.0f, 1.0f};  // x-from, x-to, y-from, y-to
  FixedText<32> EPS_ROTATION_LINE;  // the line that turns the page; blank when not turned
  bool EPS_PATH_OPEN = false;       // a path has been started and not yet painted
  int EPS_LAST_COLOUR = 1;          // colour index last selected in the file
  // Requested attributes 1..15 (index 0 unused): 1 fill colour, 4 line colour, 5 dash style, 6 width.
  std::array<int, EPS_ATTRIBUTE_COUNT + 1> EPS_ATTRIBUTES{0, 14, 0, 0, 1, 0, 1};
  // Attributes last written to the file; element 0 holds the count 15.
  std::array<int, EPS_ATTRIBUTE_COUNT + 1> EPS_FILE_ATTRIBUTES{EPS_ATTRIBUTE_COUNT};
  int EPS_SYMBOL_FAMILY = 2;        // drawing-text font: family 1..3, style 1..4
  int EPS_SYMBOL_STYLE = 1;
  float EPS_SYMBOL_SIZE = 0.0f;     // cm of the drawing-text font last set; 0 none
  bool EPS_TEXT_FONT_SET = false;   // the text-page font is in force
  int EPS_PAGE_NUMBER = 0;          // current page of a text document
  int EPS_OPEN_STATUS = 0;          // status of the last attempt to open a file (0 opened)
  // The open file, written under its temporary name until it is closed whole.
  StagedFile file;
  // The last file opened was not written whole (a full disk): it was said with its name, and no
  // file took its place. Cleared when the next file is opened.
  bool EPS_WRITE_FAILED = false;
  EpsRepeats repeats;
};

}  // namespace tarvo
