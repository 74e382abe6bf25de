// SPLOT_REPLAY: reads the optics window's display list back and re-issues the recorded calls to
// the plot library: redraw, the redraw of one diagram, PostScript hardcopies, the run-through that
// cuts undone segments, and the pick pass that hands element positions to PROXIPU.
#include "plots/display_list_replay.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "plots/element_picking.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/display_list_words.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct Replay {
  Program& p;
  DisplayList& d;
  std::array<char, 4> tag;  // the tag argument
  bool blank_tag;
  int mode;      // the mode argument
  int diagram;   // the diagram argument

  // Word 1 of the page being read: the in-core page, or a page the program keeps as it was stored.
  const std::int32_t* words;

  // Word j of the record at the cursor; 0 past the page's end (a damaged page).
  std::int32_t word(int j) const {
    const int at = d.cursor + j;
    return at <= PAGE_WORDS ? words[at - 1] : 0;
  }
  float real(int j) const { return std::bit_cast<float>(word(j)); }
  bool drawing() const { return d.replay_mode == 1 || d.replay_mode == 2; }

  void filter(int n) {
    d.replay_mode = mode;
    const bool postscript = d.replay_tag[0] == 'P' && d.replay_tag[1] == 'S';
    if (postscript && (n < 1 || n > DIAGRAMS || !d.frame_flag[static_cast<std::size_t>(n)])) d.replay_mode = 0;
    if (diagram > 0) d.replay_mode = n == diagram ? mode : 0;
  }
  bool ok(int n) const { return diagram == 0 || diagram == n; }

  // Returns the words of the record at the cursor, or 0 when the replay ends here.
  int step();
};

int Replay::step() {
  switch (word(1)) {
    case OP_END: return 0;
    case OP_SEGMENT:
      if (d.segments_passed + 1 > d.segment_count) return 0;
      ++d.segments_passed;
      return 1;
    case OP_PAGE_MARK:
      d.page_result = fetch_page_view(p, words);
      if (d.page_result < 0) return 0;  // no page to fetch: the list ends here
      d.cursor = 0;
      return -1;
    case OP_POSITION:
      if (d.replay_mode == 3) {
        d.pick.REC_POSITION = real(2);
        d.pick.REC_LENGTH = real(3);
        d.pick.REC_COUNT = word(4);
        d.pick.REC_ELEMENT = word(5);
        d.pick.REC_INDEX = word(6);
        PROXIPU(p, 1, d.pick);
      }
      return 6;
    case OP_TEXT: {
      int c = word(2) < 0 ? -word(2) : word(2);
      if (c == 0) {
        const std::string rest = unpack_text(words, d.cursor + 7, 4 * (PAGE_WORDS - d.cursor - 6));
        const std::size_t at = rest.find('\0');
        c = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
      }
      if (drawing()) SYMBLX(p, real(3), real(4), real(5), unpack_text(words, d.cursor + 7, c), real(6), word(2));
      return 6 + text_words(c);
    }
    case OP_BEGIN:
      if (diagram == 0 && (mode == 1 || mode == 2)) {
        if (blank_tag) {
          const auto w = static_cast<std::uint32_t>(word(2));
          for (int k = 0; k < 4; ++k) d.replay_tag[static_cast<std::size_t>(k)] = static_cast<char>((w >> (8 * k)) & 0xFFu);
        } else {
          d.replay_tag = tag;
        }
        HPBOX(p, std::string_view(d.replay_tag.data(), 4), word(3), unpack_text(words, d.cursor + 4, 32));
      }
      return 11;
    case OP_DIAGRAM: {
      const int n = word(2), cx = word(3), cy = word(4);
      filter(n);
      if (drawing()) {
        // The frame keeps the diagram's current (possibly zoomed) window.
        PLDIAG_SKIP_WINDOW(p);
        const bool labels = d.replay_mode == 1;
        const std::string xt = labels ? unpack_text(words, d.cursor + 13, cx) : std::string();
        const std::string yt = labels ? unpack_text(words, d.cursor + 13 + text_words(cx), cy) : std::string();
        HPBOX_DIAGRAM(p, n, 0, 0, word(7), xt, labels ? cx : 0, word(8), 0, 0, word(11), yt, labels ? cy : 0, word(12));
      }
      return 12 + text_words(cx) + text_words(cy);
    }
    case OP_SELECT:
      filter(word(2));
      if (drawing()) HPBOX_SUBDIAGRAM(p, word(2), word(3));
      return 3;
    case OP_ATTR:
      if (drawing()) {
        const int k = word(2) < 0 ? 0 : word(2) > 18 ? 18 : word(2);
        SETGRATTX(p, p.PLOT_SETTINGS.active_attributes[static_cast<std::size_t>(k)]);
      }
      return 2;
    case OP_FILL:
      if (drawing()) FILLAREAX(p, word(2));
      return 2;
    case OP_COMMENT: {
      const int L = word(2);
      if (drawing() && !blank_tag) EPS_COMMENT(p, unpack_text(words, d.cursor + 3, std::min(L, COMMENT_LIMIT)));
      return 2 + text_words(L);
    }
    case OP_DIAGRAM_STYLE:
      if (drawing()) HPBOX_GRID(p, word(2), {word(3), word(4), word(5), 0});
      return 5;
    case OP_VIEWPORT:
      if (drawing() && ok(word(2))) {
        PLDIAG_SKIP_WINDOW(p);
        PLDIAG_SET_WINDOW(p, word(2), real(3), real(4), real(5), real(6));
      }
      return 6;
    case OP_TEXTSCALE:
      if (drawing() && ok(word(2)))
        HPBOX_SET_FRAME(p, word(2), real(3), real(4), real(5), real(6), real(7), real(8), real(9), real(10));
      return 10;
    case OP_ZOOM:
      if (drawing()) SET_ZOOM(p, word(2), word(3));
      return 3;
    case OP_COLOUR:
      if (drawing()) COLOURX(p, word(2));
      return 2;
    default:
      if (drawing()) PLOTX(p, real(3), real(4), word(2));
      return 4;
  }
}

}  // namespace

int SPLOT_REPLAY(Program& p, int start, std::string_view tag, int mode, int diagram) {
  DisplayList& d = p.DISPLAY_LIST;
  Replay r{p, d, {' ', ' ', ' ', ' '}, true, mode, diagram, &d.page[1]};
  for (std::size_t k = 0; k < 4 && k < tag.size(); ++k) r.tag[k] = tag[k];
  r.blank_tag = r.tag == std::array<char, 4>{' ', ' ', ' ', ' '};
  d.replay_mode = mode;
  // A redraw of the whole list on the screen often draws what it drew the last time.
  const bool whole_picture = start == 0 && diagram == 0 && (mode == 1 || mode == 2);
  if (whole_picture) screen_repeat_begin(p);
  if (d.recorded) {
    if (start == 0) {
      d.segments_passed = 0;
      d.cursor = 0;
      if (d.page_result > 0) {
        if (d.page_modified) {
          LARRY(p, 2);
          d.page_modified = false;
        }
        LARRY(p, 0);
        LARRY(p, 1);
        d.page_result = 0;
      }
    }
    if (d.segment_top >= 0) {
      for (;;) {
        const int advance = r.step();
        if (advance == 0) break;
        if (advance > 0) d.cursor += advance;
        if (d.cursor >= PAGE_WORDS) break;  // a damaged page: never read past it
      }
    }
    // The pages were read where the program keeps them; the last one read becomes the in-core
    // page, as a fetch of each would have left it.
    if (r.words != &d.page[1]) std::copy(r.words, r.words + PAGE_WORDS, &d.page[1]);
  }
  if (whole_picture) screen_repeat_end(p);
  d.fill = d.cursor;
  PLOTS_FOCUS_TEXT(p, 1);
  return 0;
}

}  // namespace tarvo
