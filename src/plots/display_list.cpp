// The recording operations of the display list: each draws through the plot library, then, unless
// the report runs, appends its record to the in-core page (a full page goes to the page file
// first). Segments, undo and redo, and the window clearing LOESCH.
#include "plots/display_list.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "plotlib/diagram_frames.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_text.h"
#include "plotlib/picture_layouts.h"
#include "plots/display_list_words.h"
#include "program/program.h"

namespace tarvo {

namespace {

// A record under construction: its words, then appended as a whole.
class Record {
public:
  explicit Record(DisplayOp op) { words_[0] = op; }
  Record& i(std::int32_t v) {
    words_[n_++] = v;
    return *this;
  }
  Record& f(float v) { return i(std::bit_cast<std::int32_t>(v)); }
  // c characters of text packed four a word, blank-padded.
  Record& text(std::string_view t, int c) {
    for (int k = 0; k < text_words(c); ++k) {
      char four[4] = {' ', ' ', ' ', ' '};
      for (int j = 0; j < 4 && 4 * k + j < c; ++j) four[j] = t[static_cast<std::size_t>(4 * k + j)];
      i(pack_word(four));
    }
    return *this;
  }
  const std::int32_t* data() const { return words_.data(); }
  int size() const { return n_; }

private:
  std::array<std::int32_t, 160> words_;  // words_[0, n_) are written before they are read
  int n_ = 1;
};

bool recording(const Program& p) { return p.RUN_FLAGS.REPORT_WORD == 0; }

// Steps 3 to 7 of an append: a record of L words that does not fit before the end mark sends the
// page to the page file first and starts the page anew; `write` puts the words from the given
// position on, then the end mark follows them.
template <typename Write>
void append_words(Program& p, int L, bool modifies, Write&& write) {
  DisplayList& d = p.DISPLAY_LIST;
  d.cursor = d.fill;
  if (d.cursor > PAGE_WORDS - (L + 1)) {
    d.page[static_cast<std::size_t>(d.cursor + 1)] = OP_PAGE_MARK;
    d.page_result = LARRY(p, 2);
    d.cursor = 0;
  }
  if (modifies) d.page_modified = true;
  write(static_cast<std::size_t>(d.cursor + 1));
  d.fill = d.cursor + L;
  d.page[static_cast<std::size_t>(d.fill + 1)] = OP_END;
  d.recorded = true;
}

void append(Program& p, const Record& r, bool modifies = true) {
  DisplayList& d = p.DISPLAY_LIST;
  append_words(p, r.size(), modifies, [&](std::size_t at) {
    for (int k = 0; k < r.size(); ++k) d.page[at + static_cast<std::size_t>(k)] = r.data()[k];
  });
}

void record(Program& p, const Record& r) {
  if (recording(p)) append(p, r);
}

// A short record of fixed length, its words going from registers into the page: a pen move is
// recorded for every point of a curve, and a record built on the stack and then copied whole
// makes the processor wait for the words it has just stored.
template <typename... Words>
void record_words(Program& p, DisplayOp op, Words... words) {
  if (!recording(p)) return;
  DisplayList& d = p.DISPLAY_LIST;
  append_words(p, 1 + static_cast<int>(sizeof...(Words)), true, [&](std::size_t at) {
    d.page[at++] = op;
    ((d.page[at++] = words), ...);
  });
}

std::int32_t word(float v) { return std::bit_cast<std::int32_t>(v); }

// Texts longer than a record can hold are cut (no caller comes near it).
int clamp_count(int c, std::string_view text) { return std::clamp(c, 0, std::min(static_cast<int>(text.size()), 256)); }

}  // namespace

void SPLOT(Program& p, float x, float y, int ipen) {
  PLOTX(p, x, y, ipen);
  record_words(p, OP_PEN, std::int32_t{ipen}, word(x), word(y));
}

void SPLOT_DRAW(Program& p, const float* x, const float* y, std::size_t n) {
  if (!recording(p)) {
    PLOTX_DRAW(p, x, y, n);
    return;
  }
  DisplayList& d = p.DISPLAY_LIST;
  constexpr int L = 4;  // words of a pen record
  std::size_t k = 0;
  while (k < n) {
    // The records that fit before the page's end mark are drawn as a run and then written in a
    // row; the one that fills the page goes on its own, the page going to the page file after
    // its point was drawn, as for any record.
    const int last_start = PAGE_WORDS - (L + 1);
    const std::size_t fit = d.fill <= last_start ? static_cast<std::size_t>((last_start - d.fill) / L + 1) : 0;
    const std::size_t m = std::min(n - k, fit);
    if (m == 0) {
      SPLOT(p, x[k], y[k], 2);
      ++k;
      continue;
    }
    PLOTX_DRAW(p, x + k, y + k, m);
    auto at = static_cast<std::size_t>(d.fill + 1);
    for (std::size_t j = k; j < k + m; ++j) {
      d.page[at] = OP_PEN;
      d.page[at + 1] = 2;
      d.page[at + 2] = word(x[j]);
      d.page[at + 3] = word(y[j]);
      at += L;
    }
    d.fill += L * static_cast<int>(m);
    d.cursor = d.fill - L;
    d.page[static_cast<std::size_t>(d.fill + 1)] = OP_END;
    d.page_modified = true;
    d.recorded = true;
    k += m;
  }
}

void SPLOT_POSITION(Program& p, const WalkRecord& rec) {
  record_words(p, OP_POSITION, word(static_cast<float>(rec.REC_POSITION)), word(static_cast<float>(rec.REC_LENGTH)),
               std::int32_t{rec.REC_COUNT}, std::int32_t{rec.REC_ELEMENT}, std::int32_t{rec.REC_INDEX});
}

void SPLOT_TEXT(Program& p, float x, float y, float height, std::string_view text, float angle, int n) {
  SYMBLX(p, x, y, height, text, angle, n);
  if (!recording(p)) return;
  int c = n < 0 ? -n : n;
  std::string nul_text;
  if (n == 0) {
    const std::size_t at = text.find('\0');
    if (at != std::string_view::npos) {
      c = static_cast<int>(at) + 1;
    } else {
      // No NUL: recorded as an empty text that the replay can skip, one word starting with NUL.
      nul_text.assign(1, '\0');
      text = nul_text;
      c = 1;
    }
  }
  c = clamp_count(c, text);
  record(p, Record(OP_TEXT).i(n).f(x).f(y).f(height).f(angle).text(text, c));
}

void SPLOT_BEGIN(Program& p, std::string_view tag, int kind, std::string_view title) {
  HPBOX(p, tag, kind, title);
  char t[4] = {' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < 4 && k < tag.size(); ++k) t[k] = tag[k];
  std::string padded(title.substr(0, std::min<std::size_t>(32, title.size())));
  padded.resize(32, ' ');
  record(p, Record(OP_BEGIN).i(pack_word(t)).i(kind).text(padded, 32));
}

void SPLOT_DIAGRAM(Program& p, int n, float xmin, float xmax, int xdiv, std::string_view xtext, int cx, int xmode,
                   float ymin, float ymax, int ydiv, std::string_view ytext, int cy, int ymode) {
  cx = clamp_count(cx, xtext);
  cy = clamp_count(cy, ytext);
  HPBOX_DIAGRAM(p, n, xmin, xmax, xdiv, xtext.substr(0, static_cast<std::size_t>(cx)), cx, xmode, ymin, ymax, ydiv,
                ytext.substr(0, static_cast<std::size_t>(cy)), cy, ymode);
  record(p, Record(OP_DIAGRAM)
                .i(n).i(cx).i(cy)
                .f(xmin).f(xmax).i(xdiv).i(xmode)
                .f(ymin).f(ymax).i(ydiv).i(ymode)
                .text(xtext, cx)
                .text(ytext, cy));
}

void SPLOT_SELECT(Program& p, int n, int k) {
  HPBOX_SUBDIAGRAM(p, n, k);
  record(p, Record(OP_SELECT).i(n).i(k));
}

void SPLOT_DIAGRAM_STYLE(Program& p, int n, const std::array<int, 4>& grid) {
  HPBOX_GRID(p, n, grid);
  record(p, Record(OP_DIAGRAM_STYLE).i(n).i(grid[0]).i(grid[1]).i(grid[2]));
}

void SPLOT_ATTR(Program& p, int row) {
  const int k = std::clamp(row, 0, 18);
  SETGRATTX(p, p.PLOT_SETTINGS.active_attributes[static_cast<std::size_t>(k)]);
  record(p, Record(OP_ATTR).i(row));
}

void SPLOT_FILL(Program& p, int mode) {
  FILLAREAX(p, mode);
  record(p, Record(OP_FILL).i(mode));
}

void SPLOT_COMMENT(Program& p, std::string_view text) {
  if (!recording(p)) {
    const std::size_t last = text.find_last_not_of(' ');
    EPS_COMMENT(p, last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1));
    return;
  }
  const int L = std::min<int>(static_cast<int>(text.size()), COMMENT_LIMIT);
  append(p, Record(OP_COMMENT).i(L).text(text, L));
}

void SPLOT_VIEWPORT(Program& p, int n, float xmin, float xmax, float ymin, float ymax) {
  PLDIAG_SET_WINDOW(p, n, xmin, xmax, ymin, ymax);
  record(p, Record(OP_VIEWPORT).i(n).f(xmin).f(xmax).f(ymin).f(ymax));
}

void SPLOT_TEXTSCALE(Program& p, int n, float psx, float psw, float psy, float psh, float pscw, float psch, float psrx,
                     float psry) {
  HPBOX_SET_FRAME(p, n, psx, psw, psy, psh, pscw, psch, psrx, psry);
  record(p, Record(OP_TEXTSCALE).i(n).f(psx).f(psw).f(psy).f(psh).f(pscw).f(psch).f(psrx).f(psry));
}

void SPLOT_COLOUR(Program& p, int colour) {
  COLOURX(p, colour);
  record(p, Record(OP_COLOUR).i(colour));
}

void SPLOT_ZOOM(Program& p, int n, int mode) {
  SET_ZOOM(p, n, mode);
  if (!p.earlier_build()) record(p, Record(OP_ZOOM).i(n).i(mode));  // the earlier build records no zoom
}

void SPLOT_SEGMENT(Program& p) {
  DisplayList& d = p.DISPLAY_LIST;
  // Also while the report runs; the mark counts as a record the replay must not lose.
  append(p, Record(OP_SEGMENT));
  d.segment_top = d.segment_count + 1;
  d.segment_count = d.segment_top;
}

void SPLOT_UNDO(Program& p, int n, int& steps) {
  DisplayList& d = p.DISPLAY_LIST;
  if (n == 0) {
    d.page_result = LARRY(p, -1);
    d.fill = 0;
    d.segment_count = 0;
    d.segment_top = -1;
    steps = 0;
    return;
  }
  const int old = d.segment_count;
  d.segment_count = std::max(std::min(std::max(old - n, 0), d.segment_top), 0);
  steps = old - d.segment_count;
}

void SPLOT_INIT(Program& p) { p.DISPLAY_LIST.fill = 0; }

void LOESCH(Program& p, int n) {
  if (n == 0) {
    int steps = 0;
    SPLOT_UNDO(p, 0, steps);
    p.PLOT_SETTINGS.picture_flag.fill(false);
    return;
  }
  if (n > 0) {
    HPBOX_CLEAR(p, n);
    return;
  }
  for (int k : {1, 2})
    if (p.PLOT_DEVICE.DIAGRAM_ACTIVE[static_cast<std::size_t>(k)]) HPBOX_CLEAR(p, k);
}

}  // namespace tarvo
