// SPLOT_REPLAY: reads the optics window's display list back and re-issues the recorded calls to
// the plot library: redraw, the redraw of one diagram, PostScript hardcopies, the run-through that
// cuts undone segments, and the pick pass that hands element positions to PROXIPU.
#include "plots/display_list_replay.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/record_bytes.h"
#include "plots/element_picking.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/plot_device.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/display_list_words.h"
#include "plots/status_line.h"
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

  // While a replay is kept: the pages read so far, and whether a text of count 0 on the page
  // being read searched its NUL up to the page's end.
  KeptReplay* keeping = nullptr;
  bool read_to_end = false;
  // After the page mark or the end at `at` (its word 1 at page[at]), with the result `advance` of
  // step (−1: a page was fetched; 0: the replay ends): the page was read up to that word, as each
  // record before it reads no word past the next; to its end after a NUL search or at a damaged
  // page's end.
  void page_done(const std::int32_t* page, int at, int advance) {
    const int reach = read_to_end ? PAGE_WORDS : std::min(PAGE_WORDS, at + 1);
    read_to_end = false;
    const bool first = keeping->pages.size() == 1;
    if (first || advance == 0) keeping->pages.back().words.assign(page, page + reach);
    if (advance < 0) {  // on to the page fetched
      const auto k = static_cast<std::size_t>(d.current_page);
      keeping->pages.push_back({d.current_page, k < d.page_stamp.size() ? d.page_stamp[k] : 0, {}});
      return;
    }
    if (at < PAGE_WORDS && page[at] == OP_PAGE_MARK && d.page_result < 0) keeping->ended_without_page = true;
  }
};

// Whether a record may hold a count of c characters: the recording never writes a negative count
// or one longer than a page. Any other count comes from a damaged page, and the replay ends at its
// record (its length is not known, so nothing after it can be read).
bool count_recorded(int c) { return c >= 0 && c <= 4 * PAGE_WORDS; }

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
      if (word(2) < -4 * PAGE_WORDS || word(2) > 4 * PAGE_WORDS) return 0;  // a damaged page
      int c = word(2) < 0 ? -word(2) : word(2);
      if (c == 0) {
        read_to_end = true;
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
      if (!count_recorded(cx) || !count_recorded(cy)) return 0;  // a damaged page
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
      if (drawing()) {
        HPBOX_SUBDIAGRAM(p, word(2), word(3));
        // A status strip drawn again replaced the one before: the replay clears it as the drawing did.
        if (word(2) == STATUS_STRIP_DIAGRAM) HPBOX_CLEAR(p, STATUS_STRIP_DIAGRAM);
      }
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
      if (!count_recorded(L)) return 0;  // a damaged page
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

// --- the kept replay ---

// Calls f(record of the program, its copy) for each record of the plot library but the screen
// driver's path and lists.
template <typename State, typename F>
void each_plot_record(Program& p, State& s, F&& f) {
  f(p.PLOT_SETTINGS, s.settings);
  f(p.PLOT_DEVICE, s.device);
  f(p.EPS_FILE_NAMES, s.eps_names);
  f(p.PEN_PLOT, s.pen);
  f(p.SYMBLX_STATE, s.symblx);
  f(p.HPBOX_STATE, s.hpbox);
  f(p.SHEET_GRID, s.sheet);
  f(static_cast<ScreenSettings&>(p.PLOT_SCREEN), s.screen);
}

std::size_t path_points(const ScreenSettings& s) {
  return static_cast<std::size_t>(std::clamp(s.SCREEN_PATH_COUNT, 0, SCREEN_PATH_LENGTH));
}

// The plot state of the program into `s`: of the path, the points collected (the others are 0),
// and the bytes between fields cleared where the compiler can say which they are, so that two
// states compare by their bytes. Bytes between fields left as they are can only make two equal
// states compare as different (the redraw is then carried out), never the other way.
void take_plot_state(Program& p, ReplayPlotState& s) {
  each_plot_record(p, s, [](const auto& from, auto& to) {
    copy_bytes(to, from);
    clear_padding(to);
  });
  const std::size_t n = path_points(s.screen);
  std::fill(std::copy_n(p.PLOT_SCREEN.SCREEN_PATH.begin(), n, s.screen_path.begin()), s.screen_path.end(), Point{});
}

void put_plot_state(Program& p, const ReplayPlotState& s) {
  each_plot_record(p, s, [](auto& to, const auto& from) { copy_bytes(to, from); });
  std::copy_n(s.screen_path.begin(), path_points(s.screen), p.PLOT_SCREEN.SCREEN_PATH.begin());
}

ReplayListWords list_words(const DisplayList& d) {
  ReplayListWords w{d.segment_count, d.segments_passed, d.page_result, d.cursor, d.replay_mode, d.replay_tag, {}};
  std::copy(d.frame_flag.begin(), d.frame_flag.end(), w.frame_flag.begin());
  clear_padding(w);
  return w;
}

// Whether a replay with this tag may be kept: one that opens the screen by its tag and neither
// writes nor may open a PostScript page.
bool keepable(const Program& p, const std::array<char, 4>& tag) {
  const std::string_view t(tag.data(), tag.size());
  return !postscript_word(t) && !blank_word(t) && p.PLOT_DEVICE.SCREEN_ON && !p.PLOT_DEVICE.PS_ON && !eps_page_open(p);
}

// Whether the kept replay would go as it went from here: same arguments, same state, the same
// words on the same pages in the same order. Changes nothing.
bool goes_as_kept(Program& p, KeptReplay& k, const std::array<char, 4>& tag, int mode) {
  const DisplayList& d = p.DISPLAY_LIST;
  if (k.frame_drawing == 0 || k.tag != tag || k.mode != mode || k.pages.empty()) return false;
  const ReplayListWords now = list_words(d);
  if (!same_bytes(now, k.list_before)) return false;
  take_plot_state(p, k.plot_now);
  if (!same_bytes(k.plot_now, k.plot_before)) return false;
  // The in-core page as the replay reads it first, then the pages of the page file: between the
  // first and the last the same copies, the words read of the last the same.
  auto same_words = [](const std::vector<std::int32_t>& read, const std::int32_t* words) {
    return std::equal(read.begin(), read.end(), words);
  };
  if (!same_words(k.pages.front().words, &d.page[1])) return false;
  int page = d.current_page;
  for (std::size_t i = 1; i < k.pages.size(); ++i) {
    const KeptReplay::Page& kept = k.pages[i];
    std::uint64_t stamp = 0;
    const std::int32_t* words = kept_page_after(p, page, page, stamp);
    if (words == nullptr || page != kept.number) return false;
    const bool last = i + 1 == k.pages.size();
    if (stamp != kept.stamp && !(last && same_words(kept.words, words))) return false;
  }
  if (k.ended_without_page) {
    int next = 0;
    std::uint64_t stamp = 0;
    return kept_page_after(p, page, next, stamp) == nullptr && next > PAGE_FILE_PAGES && d.file_state > 0;
  }
  return true;
}

// What the kept replay did to the list and the plot state, the frame having drawn its calls
// again: the same pages are fetched and the state after it is put back.
void put_back(Program& p, const KeptReplay& k) {
  DisplayList& d = p.DISPLAY_LIST;
  const std::int32_t* words = &d.page[1];
  const std::size_t fetches = k.pages.size() - 1 + (k.ended_without_page ? 1 : 0);
  for (std::size_t i = 0; i < fetches; ++i) d.page_result = fetch_page_view(p, words);
  if (words != &d.page[1]) std::copy(words, words + PAGE_WORDS, &d.page[1]);
  const ReplayListWords& w = k.list_after;
  d.segments_passed = w.segments_passed;
  d.page_result = w.page_result;
  d.cursor = w.cursor;
  d.replay_mode = w.replay_mode;
  d.replay_tag = w.replay_tag;
  put_plot_state(p, k.plot_after);
}

void start_keeping(Program& p, Replay& r, KeptReplay& k) {
  k.frame_drawing = 0;
  k.tag = r.tag;
  k.mode = r.mode;
  k.list_before = list_words(p.DISPLAY_LIST);
  take_plot_state(p, k.plot_before);
  k.pages.assign(1, {});
  k.ended_without_page = false;
  r.keeping = &k;
}

// Carries out the records from the cursor on; the pages were read where the program keeps them,
// and the last one read becomes the in-core page, as a fetch of each would have left it.
void carry_out(Replay& r) {
  DisplayList& d = r.d;
  if (d.segment_top >= 0) {
    for (;;) {
      const std::int32_t* page = r.words;
      const int at = d.cursor;
      const int advance = r.step();
      if (advance <= 0 && r.keeping != nullptr) r.page_done(page, at, advance);
      if (advance == 0) break;
      if (advance > 0) d.cursor += advance;
      if (d.cursor >= PAGE_WORDS) {  // a damaged page: never read past it
        if (r.keeping != nullptr) r.page_done(r.words, PAGE_WORDS, 0);
        break;
      }
    }
  }
  if (r.words != &d.page[1]) std::copy(r.words, r.words + PAGE_WORDS, &d.page[1]);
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
    // A redraw of the whole list on the screen that goes as the kept one went is put back; any
    // other such redraw is kept when the frame keeps its calls and nothing else was shown.
    KeptReplay& k = p.KEPT_REPLAY;
    const bool keep = whole_picture && d.segment_top >= 0 && keepable(p, r.tag);
    if (keep && goes_as_kept(p, k, r.tag, mode) && screen_repeat(p, k.frame_drawing)) {
      put_back(p, k);
      if (screen_repeat_end(p) != k.frame_drawing) k.frame_drawing = 0;
    } else {
      const std::uint64_t shown = p.OUTPUT_PATH.shown_calls;
      if (keep) start_keeping(p, r, k);
      carry_out(r);
      const std::uint64_t kept_drawing = whole_picture ? screen_repeat_end(p) : 0;
      if (keep && kept_drawing != 0 && p.OUTPUT_PATH.shown_calls == shown) {
        k.frame_drawing = kept_drawing;
        k.list_after = list_words(d);
        take_plot_state(p, k.plot_after);
      } else if (keep) {
        k.pages.clear();
      }
    }
  } else if (whole_picture) {
    screen_repeat_end(p);
  }
  d.fill = d.cursor;
  PLOTS_FOCUS_TEXT(p, 1);
  return 0;
}

}  // namespace tarvo
