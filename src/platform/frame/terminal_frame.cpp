// Terminal frame: the command window on a pair of streams, graphics kept as recorded operations,
// and every question a desktop would ask with a dialog answered from an input line instead.
#include "platform/frame/terminal_frame.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/text/latin1.h"

namespace tarvo {

namespace {

// The frame window as a terminal reports it: 1280 x 1024 pixels in character cells of 8 x 12.
constexpr int FRAME_WIDTH = 1280;
constexpr int FRAME_HEIGHT = 1024;
constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 12;

WindowConfig default_config() {
  return new_window_config(FRAME_WIDTH, FRAME_HEIGHT, CELL_WIDTH, CELL_HEIGHT, CELL_HEIGHT);
}

// Commas, blanks and tabs all separate items, and runs of separators yield no empty items: "3, 4"
// gives {"3", "4"}, and an empty or all-blank line gives an empty vector.
std::vector<std::string> split_answer(std::string_view line) {
  std::vector<std::string> items;
  std::string current;
  for (char c : line) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!current.empty()) items.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) items.push_back(current);
  return items;
}

// Accepts an optional sign followed by digits only; "", "+", "-" and anything holding a blank or
// another character give nullopt. Before each digit the value so far must not exceed 100000000,
// which keeps value * 10 + 9 inside int: "1000000000" passes, but "2000000000" stops at 200000000
// and is rejected.
std::optional<int> parse_int(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9' || value > 100000000) return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// Unit 0 exists from the start with the default configuration; as long as it is not opened as a
// child, it counts as the command window.
TerminalFrame::TerminalFrame(std::istream& in, std::ostream& out) : in_(in), out_(out) {
  windows_[0].config = default_config();
}

// The last window looked up is cached, so a run of calls on one unit skips the map search. Any
// unit that is named gets a window with the default configuration on first use. The cached pointer
// stays valid because adding entries to the map does not move existing ones.
TerminalFrame::Window& TerminalFrame::window(int unit) {
  if (last_window_ != nullptr && last_unit_ == unit) return *last_window_;
  auto [it, inserted] = windows_.try_emplace(unit);
  if (inserted) it->second.config = default_config();
  last_unit_ = unit;
  last_window_ = &it->second;
  return it->second;
}

// Units with no window yet count as the command window too, so text for them goes to the output
// stream.
bool TerminalFrame::is_command_window(int unit) const {
  auto it = windows_.find(unit);
  return it == windows_.end() || !it->second.child;
}

// Strokes become DrawOps lazily: `made` counts those already converted, so each call converts only
// the strokes added since the last one. A polygon's points are taken from the shared corner list,
// starting at `extra` and running for `corners` entries. Text and Font strokes read their string
// from `texts[extra]`.
const std::vector<DrawOp>& TerminalFrame::operations(const Window& w) {
  w.ops.reserve(w.strokes.size());
  for (; w.made < w.strokes.size(); ++w.made) {
    const Stroke& s = w.strokes[w.made];
    DrawOp op;
    op.kind = s.kind;
    op.unit = s.unit;
    op.colour = s.colour;
    op.style = s.style;
    op.at = s.at;
    op.filled = s.filled;
    op.rotation = s.rotation;
    if (s.kind == DrawKind::Polygon) {
      const auto first = w.corners.begin() + s.extra;
      op.points.assign(first, first + s.corners);
    }
    if (s.kind == DrawKind::Text || s.kind == DrawKind::Font) op.text = w.texts[static_cast<std::size_t>(s.extra)];
    w.ops.push_back(std::move(op));
  }
  return w.ops;
}

// Cuts the strokes, corners and texts back to the given lengths and counts one more clear. `made`
// and the cached ops are cut to match, so the ops stay a converted prefix of the remaining
// strokes.
void TerminalFrame::forget_drawing(Window& w, std::size_t strokes, std::size_t corners, std::size_t texts) {
  ++w.clears;
  w.strokes.resize(std::min(strokes, w.strokes.size()));
  w.corners.resize(std::min(corners, w.corners.size()));
  w.texts.resize(std::min(texts, w.texts.size()));
  w.made = std::min(w.made, w.strokes.size());
  w.ops.resize(w.made);
}

// Only strokes count against the limit; corners and texts are not counted.
bool TerminalFrame::room_for(Window& w, std::size_t strokes) {
  if (w.strokes.size() + strokes <= stroke_limit_) return true;
  ++other_calls_;  // a drawing that lost operations is not repeated as kept
  return false;
}

// The picture is written before the drawing is dropped, so what was drawn up to the clear is
// saved. Set pixels are dropped too, so get_pixel answers with the background afterwards; a child
// window also loses its text lines.
void TerminalFrame::clear_window(Window& w, std::size_t strokes, std::size_t corners, std::size_t texts) {
  write_picture(w);
  forget_drawing(w, strokes, corners, texts);
  w.pixels.clear();
  if (w.child) w.text.clear();
}

// Unknown units get an empty list and no window is created.
const std::vector<DrawOp>& TerminalFrame::drawing(int unit) const {
  static const std::vector<DrawOp> none;
  auto it = windows_.find(unit);
  return it == windows_.end() ? none : operations(it->second);
}

const std::vector<std::string>& TerminalFrame::window_text(int unit) const {
  static const std::vector<std::string> none;
  auto it = windows_.find(unit);
  return it == windows_.end() ? none : it->second.text;
}

const std::map<int, RgbColour>& TerminalFrame::palette(int unit) const {
  static const std::map<int, RgbColour> none;
  auto it = windows_.find(unit);
  return it == windows_.end() ? none : it->second.palette;
}

// The name is not used. Marking the window as a child makes write_text collect its text in lines
// instead of writing it to the stream.
bool TerminalFrame::open_child(int unit, std::string_view /*name*/, bool focus_on_io) {
  ++other_calls_;
  Window& w = window(unit);
  w.child = true;
  w.focus_on_io = focus_on_io;
  return true;
}

bool TerminalFrame::is_open(int unit) const {
  auto it = windows_.find(unit);
  return it != windows_.end() && it->second.child;
}

void TerminalFrame::focus(int unit) {
  // Bringing the window of a repeatable drawing forward is part of it.
  if (repeatable_ && repeatable_->unit == unit)
    repeatable_->focused = true;
  else
    ++other_calls_;
  window(unit);
  focus_ = unit;
}

WindowConfig TerminalFrame::get_config() { return window(focus_).config; }

// A negative field asks for a derived or default value, and the caller's config is updated in
// place. Columns and rows are derived before pixels, so when both are negative the pixels come
// from the columns. Example with fontsize 0: numxpixels 640 and numtextcols -1 give 640 / 8 = 80
// columns, and numtextrows 40 with numypixels -1 give 40 * 12 = 480. The pixel height is capped at
// 32767 so it fits the int16 field.
bool TerminalFrame::set_config(WindowConfig& config) {
  ++other_calls_;
  const WindowConfig full = default_config();
  const int cell_w = config.fontsize > 0 ? font_width(config.fontsize) : CELL_WIDTH;
  const int cell_h = config.fontsize > 0 ? font_height(config.fontsize) : CELL_HEIGHT;
  if (config.numtextcols < 0)
    config.numtextcols = static_cast<std::int16_t>((config.numxpixels > 0 ? config.numxpixels : full.numxpixels) / cell_w);
  if (config.numtextrows < 0)
    config.numtextrows = static_cast<std::int16_t>((config.numypixels > 0 ? config.numypixels : full.numypixels) / cell_h);
  if (config.numxpixels < 0) config.numxpixels = static_cast<std::int16_t>(config.numtextcols * cell_w);
  if (config.numypixels < 0) config.numypixels = static_cast<std::int16_t>(std::min(config.numtextrows * cell_h, 32767));
  if (config.numcolors < 0) config.numcolors = full.numcolors;
  if (config.bitsperpixel < 0) config.bitsperpixel = full.bitsperpixel;
  if (config.fontsize < 0) config.fontsize = full.fontsize;
  if (config.extendfontsize < 0) config.extendfontsize = config.fontsize;
  window(focus_).config = config;
  return true;
}

// A negative unit asks for the whole frame, whose placement uses the frame's pixel size.
WindowPlacement TerminalFrame::get_size(int unit) {
  if (unit < 0) return {4, 0, 0, FRAME_HEIGHT, FRAME_WIDTH};
  return window(unit).placement;
}

void TerminalFrame::set_size(int unit, const WindowPlacement& placement) { window(unit).placement = placement; }

// Until a writer is set, write_picture does nothing.
void TerminalFrame::write_pictures(std::string prefix, PictureWriter writer) {
  picture_prefix_ = std::move(prefix);
  picture_writer_ = std::move(writer);
}

// A picture is written only when there is a line, polygon, text or pixel stroke; moves, colour
// changes and clears on their own produce no picture. The running number is padded to three
// digits, so the 7th picture is "<prefix>-007.png" and the 1234th stays "<prefix>-1234.png". A
// non-positive configured size falls back to the frame size.
void TerminalFrame::write_picture(Window& w) {
  if (!picture_writer_) return;
  const bool drawn = std::any_of(w.strokes.begin(), w.strokes.end(), [](const Stroke& op) {
    return op.kind == DrawKind::LineTo || op.kind == DrawKind::Polygon || op.kind == DrawKind::Text ||
           op.kind == DrawKind::Pixel;
  });
  if (!drawn) return;
  std::string number = std::to_string(++pictures_written_);
  number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
  const int width = w.config.numxpixels > 0 ? w.config.numxpixels : FRAME_WIDTH;
  const int height = w.config.numypixels > 0 ? w.config.numypixels : FRAME_HEIGHT;
  picture_writer_(operations(w), width, height, w.background, picture_prefix_ + "-" + number + ".png");
}

// For each window, the drawing still held is written and then dropped.
void TerminalFrame::write_remaining_pictures() {
  for (auto& [unit, w] : windows_) {
    write_picture(w);
    forget_drawing(w);
  }
}

// While a repeatable drawing is open on this window and no clear has happened since its begin,
// this notes whether strokes were added before this clear; such a drawing is not kept. The Clear
// stroke is appended after the window is cleared, so it becomes the first stroke. It is not
// checked against the stroke limit.
void TerminalFrame::clear(int unit) {
  Window& w = window(unit);
  if (repeatable_ && repeatable_->unit == unit && w.clears == repeatable_->clears)
    repeatable_->drawn_before_clear = w.strokes.size() != repeatable_->strokes;
  clear_window(w);
  w.strokes.push_back({.kind = DrawKind::Clear, .unit = unit});
}

void TerminalFrame::show_text_cursor(int /*unit*/, bool /*on*/) {}

// Resetting last_index makes the next set_colour_index look the colour up again. The change count
// makes drawing states taken before and after this call compare unequal.
void TerminalFrame::remap_palette(int unit, int index, RgbColour colour) {
  ++other_calls_;
  Window& w = window(unit);
  w.palette[index] = colour;
  w.last_index = -1;
  ++w.palette_changes;
}

void TerminalFrame::set_background_rgb(int unit, RgbColour colour) {
  ++other_calls_;
  window(unit).background = colour;
}

// An index with no palette entry sets the background to colour 0.
void TerminalFrame::set_background_index(int unit, int index) {
  ++other_calls_;
  Window& w = window(unit);
  auto it = w.palette.find(index);
  w.background = it == w.palette.end() ? 0 : it->second;
}

void TerminalFrame::set_text_colour_rgb(int unit, RgbColour colour) { window(unit).text_colour = colour; }

void TerminalFrame::set_text_colour_index(int unit, int index) {
  Window& w = window(unit);
  auto it = w.palette.find(index);
  w.text_colour = it == w.palette.end() ? 0 : it->second;
}

int TerminalFrame::load_fonts() { return 1; }

// Returns 0 whether or not the Font stroke is recorded.
int TerminalFrame::choose_font(int unit, std::string_view description) {
  Window& w = window(unit);
  if (!room_for(w, 1)) return 0;
  w.texts.emplace_back(description);
  w.strokes.push_back({.kind = DrawKind::Font, .unit = unit, .extra = static_cast<int>(w.texts.size() - 1)});
  return 0;
}

// A child window collects its text as lines. A new line is started when there is none, when the
// last line is empty, or when end_line is set, and the text is appended to that new line. So "a"
// followed by "b" with end_line gives {"a", "b"}.
void TerminalFrame::write_text(int unit, std::string_view latin1, bool end_line) {
  ++other_calls_;
  if (!is_command_window(unit)) {
    Window& w = window(unit);
    if (w.text.empty() || w.text.back().empty() || end_line) w.text.emplace_back();
    w.text.back() += latin1;
    return;
  }
  if (end_line) {
    // Trailing blanks of a finished line are not visible in a window; the terminal drops them.
    const std::size_t last = latin1.find_last_not_of(' ');
    latin1 = last == std::string_view::npos ? latin1.substr(0, 0) : latin1.substr(0, last + 1);
  }
  out_ << latin1_to_utf8(latin1);
  if (end_line) {
    out_ << '\n';
    line_open_ = false;
    // open_text_ holds the unfinished line written so far, which next_input_line uses to write a
    // prompt again.
    open_text_.clear();
  } else {
    if (!line_open_) open_text_.clear();
    open_text_ += latin1;
    line_open_ = true;
  }
  out_.flush();
}

// Does nothing for child windows or when the last line written already ended.
void TerminalFrame::end_open_line(int unit) {
  if (!is_command_window(unit) || !line_open_) return;
  out_ << '\n';
  out_.flush();
  line_open_ = false;
}

// Starts on a fresh line when a line is open. open_text_ is left as it is, so a prompt cut off
// here can still be written again.
void TerminalFrame::say(std::string_view latin1_line) {
  if (line_open_) out_ << '\n';
  out_ << latin1_to_utf8(latin1_line) << '\n';
  out_.flush();
  line_open_ = false;
}

// Each task is taken off the queue before it runs, so a task may post more tasks; those run in the
// same call.
void TerminalFrame::run_posted() {
  while (!posted_.empty()) {
    auto task = std::move(posted_.front());
    posted_.pop_front();
    task();
  }
}

bool TerminalFrame::input_at_end() {
  if (input_ended_) return true;
  // The standard input is asked whether it can be read without waiting; only then does a peek
  // tell its end from a line to come. Other streams (a script held in memory) never wait.
  if (&in_ == &std::cin) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 0) != 1) return false;
  }
  if (in_.rdbuf()->in_avail() > 0) return false;
  return in_.peek() == std::istream::traits_type::eof();
}

// Posted tasks and idle work run before each read, since menu and mouse callbacks only run from
// here. Scripted "::menu" and "::mouse" lines are handled here and never returned; the loop then
// reads another line. A trailing CR is removed so that scripts with CRLF line ends read the same.
// End of input sets input_ended_ and returns nullopt.
std::optional<std::string> TerminalFrame::next_input_line() {
  run_posted();
  std::string line;
  for (;;) {
    // The prompt this line answers; the idle work, a menu pick or a click that writes below it
    // brings it back.
    const std::string prompt = line_open_ ? open_text_ : std::string();
    const auto bring_back_prompt = [&] {
      if (prompt.empty() || line_open_) return;
      out_ << latin1_to_utf8(prompt);
      out_.flush();
      open_text_ = prompt;
      line_open_ = true;
    };
    run_idle_work();
    bring_back_prompt();
    if (!std::getline(in_, line)) {
      input_ended_ = true;
      return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!pick_menu_item(line) && !pick_mouse_event(line)) break;
    run_posted();
    bring_back_prompt();
  }
  // With echo on, the line read is written out, so the output shows the answer after its prompt.
  if (echo_input_) {
    out_ << line << '\n';
    out_.flush();
  } else if (line_open_) {
    // The answer was typed after the prompt; the terminal already shows the line break.
  }
  line_open_ = false;
  return utf8_to_latin1(line);
}

namespace {

// The integers after `prefix` of a scripted line ("::menu 2,3"), separated by blanks or commas;
// empty when the line does not begin with `prefix`. A word that is no integer is empty.
std::optional<std::vector<std::optional<int>>> scripted_numbers(std::string_view line, std::string_view prefix) {
  // Only the start of the line is compared, so "::menuX" also matches "::menu" and its "X" becomes
  // an empty number.
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string rest(line.substr(prefix.size()));
  std::replace(rest.begin(), rest.end(), ',', ' ');
  std::vector<std::optional<int>> numbers;
  for (const std::string& item : split_answer(rest)) numbers.push_back(parse_int(item));
  return numbers;
}

}  // namespace

// Any line starting "::menu" is taken, even a malformed one, so it never reaches the program as
// input. "::menu 2,3" triggers item 3 of menu 2.
bool TerminalFrame::pick_menu_item(std::string_view line) {
  const auto v = scripted_numbers(line, "::menu");
  if (!v) return false;
  const auto at = [&](std::size_t k) { return k < v->size() ? (*v)[k] : std::nullopt; };
  if (!at(0) || !at(1) || !trigger_menu(*at(0), *at(1))) say(" no such menu item: " + std::string(line));
  return true;
}

// The format is "::mouse unit x y [button [keys]]". A button of 2 means the right button and
// anything else the left. Key bits other than KEY_SHIFT and KEY_CONTROL are dropped. "::mouse 1 10
// 20 2" presses the right button at (10, 20) in unit 1.
bool TerminalFrame::pick_mouse_event(std::string_view line) {
  const auto v = scripted_numbers(line, "::mouse");
  if (!v) return false;
  const auto at = [&](std::size_t k) { return k < v->size() ? (*v)[k] : std::nullopt; };
  if (!at(0) || !at(1) || !at(2)) {
    say(" no such mouse event: " + std::string(line));
    return true;
  }
  const bool right = at(3).value_or(1) == 2;
  MouseEvent e;
  e.unit = *at(0);
  e.event = right ? MOUSE_RBUTTONDOWN : MOUSE_LBUTTONDOWN;
  e.key_state = (right ? KEY_RBUTTON : KEY_LBUTTON) | (at(4).value_or(0) & (KEY_SHIFT | KEY_CONTROL));
  e.x = *at(1);
  e.y = *at(2);
  if (!trigger_mouse(e)) say(" no mouse handler for: " + std::string(line));
  return true;
}

// A longer line is cut to max_length; end of input gives nullopt.
std::optional<std::string> TerminalFrame::read_line(int /*unit*/, std::size_t max_length) {
  ++other_calls_;
  auto line = next_input_line();
  if (line && line->size() > max_length) line->resize(max_length);
  return line;
}

void TerminalFrame::set_colour_rgb(int unit, RgbColour colour) {
  Window& w = window(unit);
  w.colour = colour;
  if (room_for(w, 1)) w.strokes.push_back({.kind = DrawKind::Colour, .unit = unit, .colour = colour});
}

// The looked-up colour is cached per index. A negative index, which includes the -1 set by
// remap_palette, is looked up every time. An index with no palette entry gives colour 0. Going
// through set_colour_rgb records the Colour stroke.
void TerminalFrame::set_colour_index(int unit, int index) {
  Window& w = window(unit);
  if (index != w.last_index || index < 0) {
    auto it = w.palette.find(index);
    w.last_index = index;
    w.last_index_colour = it == w.palette.end() ? 0 : it->second;
  }
  set_colour_rgb(unit, w.last_index_colour);
}

void TerminalFrame::set_line_style(int unit, int mask) {
  Window& w = window(unit);
  if (room_for(w, 1)) w.strokes.push_back({.kind = DrawKind::LineStyle, .unit = unit, .style = mask});
}

void TerminalFrame::move_to(int unit, Point p) {
  Window& w = window(unit);
  w.pen = p;
  if (room_for(w, 1)) w.strokes.push_back({.kind = DrawKind::MoveTo, .unit = unit, .at = p});
}

void TerminalFrame::line_to(int unit, Point p) {
  Window& w = window(unit);
  w.pen = p;
  if (room_for(w, 1)) w.strokes.push_back({.kind = DrawKind::LineTo, .unit = unit, .colour = w.colour, .at = p});
}

// The pen moves to the last point even when the path is not recorded. The path needs exactly
// points.size() strokes: one MoveTo and one LineTo for each further point.
void TerminalFrame::polyline(int unit, std::span<const Point> points) {
  if (points.empty()) return;
  Window& w = window(unit);
  w.pen = points.back();
  if (!room_for(w, points.size())) return;
  // Room for the whole path at once, growing as push_back would: a reserve of the exact size on
  // every path copies the whole list each time.
  const std::size_t needed = w.strokes.size() + points.size();
  if (w.strokes.capacity() < needed) w.strokes.reserve(std::max(needed, 2 * w.strokes.capacity()));
  w.strokes.push_back({.kind = DrawKind::MoveTo, .unit = unit, .at = points.front()});
  for (const Point& p : points.subspan(1))
    w.strokes.push_back({.kind = DrawKind::LineTo, .unit = unit, .colour = w.colour, .at = p});
}

// Points go into the shared corner list, and the stroke records where they start and how many
// there are. Only the one stroke is checked against the limit.
void TerminalFrame::polygon(int unit, const std::vector<Point>& points, bool filled) {
  Window& w = window(unit);
  if (!room_for(w, 1)) return;
  const int first = static_cast<int>(w.corners.size());
  w.corners.insert(w.corners.end(), points.begin(), points.end());
  w.strokes.push_back({.kind = DrawKind::Polygon,
                       .filled = filled,
                       .unit = unit,
                       .colour = w.colour,
                       .extra = first,
                       .corners = static_cast<int>(points.size())});
}

void TerminalFrame::set_text_rotation(int unit, int tenths_of_degree) { window(unit).rotation = tenths_of_degree; }

// The rotation is stored with the stroke, so a later set_text_rotation does not change text
// already drawn.
void TerminalFrame::draw_text(int unit, Point at, std::string_view latin1) {
  Window& w = window(unit);
  if (!room_for(w, 1)) return;
  w.texts.emplace_back(latin1);
  w.strokes.push_back({.kind = DrawKind::Text,
                       .unit = unit,
                       .colour = w.colour,
                       .at = at,
                       .rotation = w.rotation,
                       .extra = static_cast<int>(w.texts.size() - 1)});
}

// Every character takes one cell: "abc" measures 3 * 8 = 24 pixels.
int TerminalFrame::text_extent(int /*unit*/, std::string_view latin1) {
  return static_cast<int>(latin1.size()) * CELL_WIDTH;
}

// The key y * 65536 + x is unique for x from 0 to 65535. Pixels are not checked against the stroke
// limit, and they count as another call, so a drawing that sets pixels is not kept.
void TerminalFrame::set_pixel(int unit, Point p, RgbColour colour) {
  ++other_calls_;
  Window& w = window(unit);
  w.pixels[p.y * 65536 + p.x] = colour;
  w.strokes.push_back({.kind = DrawKind::Pixel, .unit = unit, .colour = colour, .at = p});
}

// A pixel never set, or dropped by a clear, reads as the background.
RgbColour TerminalFrame::get_pixel(int unit, Point p) {
  ++other_calls_;
  Window& w = window(unit);
  auto it = w.pixels.find(p.y * 65536 + p.x);
  return it == w.pixels.end() ? w.background : it->second;
}

bool TerminalFrame::DrawingState::operator==(const DrawingState& o) const {
  // The palette index looked up last only saves a lookup: it gives the colour the palette gives.
  return colour == o.colour && rotation == o.rotation && pen.x == o.pen.x && pen.y == o.pen.y &&
         background == o.background && palette_changes == o.palette_changes;
}

TerminalFrame::DrawingState TerminalFrame::drawing_state(const Window& w) {
  return {w.colour, w.rotation, w.pen, w.last_index, w.last_index_colour, w.background, w.palette_changes};
}

// Records the stroke count, clear count and other-call count at the begin; ending or repeating the
// drawing compares against them. A second begin replaces the first.
void TerminalFrame::begin_repeatable_drawing(int unit) {
  const Window& w = window(unit);
  repeatable_ = Repeatable{unit, drawing_state(w), w.strokes.size(), w.clears, other_calls_, false};
}

// Returns 0 when the drawing is not kept.
std::uint64_t TerminalFrame::end_repeatable_drawing(int unit) {
  if (!repeatable_ || repeatable_->unit != unit) return 0;
  const Repeatable r = *repeatable_;
  repeatable_.reset();
  Window& w = window(unit);
  // One clear, as the first call, and nothing but drawing on this window since the begin: the
  // window's strokes are those calls, and they made them from the state before them alone.
  if (!keeping_drawings_ || w.clears != r.clears + 1 || r.drawn_before_clear || other_calls_ != r.other_calls) return 0;
  KeptDrawing& kept = kept_[unit];
  // Right after a successful repeat_drawing with nothing drawn after it, the same id is returned
  // and the kept record is left alone. Trace: the repeat's clear raised clears to r.clears + 1,
  // and the strokes were cut back to kept.strokes.
  if (r.repeated != 0 && r.repeated == kept.id && w.strokes.size() == kept.strokes && !r.focused) return kept.id;
  kept.id = ++kept_count_;
  kept.focused = r.focused;
  kept.before = r.before;
  kept.after = drawing_state(w);
  kept.clears = w.clears;
  kept.strokes = w.strokes.size();
  kept.corners = w.corners.size();
  kept.texts = w.texts.size();
  return kept.id;
}

// A repeat is allowed only straight after begin_repeatable_drawing on this unit, with no stroke,
// clear or other call between them. The kept drawing must still be the start of the window's
// strokes, and the drawing state must equal the one the kept drawing began from.
bool TerminalFrame::repeat_drawing(int unit, std::uint64_t id) {
  if (!keeping_drawings_ || !repeatable_ || repeatable_->unit != unit || repeatable_->repeated != 0 || id == 0)
    return false;
  const auto found = kept_.find(unit);
  if (found == kept_.end() || found->second.id != id) return false;
  const KeptDrawing& kept = found->second;
  Window& w = window(unit);
  const Repeatable& r = *repeatable_;
  if (w.clears != r.clears || w.strokes.size() != r.strokes || other_calls_ != r.other_calls) return false;
  // The window's drawing is still the kept one with more after it: the kept calls are its first
  // strokes. A clear and those calls leave just them.
  if (w.clears != kept.clears || w.strokes.size() < kept.strokes || !(drawing_state(w) == kept.before)) return false;
  if (kept.focused) focus(unit);
  // The clear keeps the first kept.strokes strokes, with their corners and texts, which are
  // exactly the kept calls. The window state is then set to what those calls left.
  clear_window(w, kept.strokes, kept.corners, kept.texts);
  const DrawingState& after = kept.after;
  w.colour = after.colour;
  w.rotation = after.rotation;
  w.pen = after.pen;
  w.last_index = after.last_index;
  w.last_index_colour = after.last_index_colour;
  // The stored clear count follows the window, so the next repeat's check on kept.clears still
  // matches.
  found->second.clears = w.clears;
  ++drawings_repeated_;
  repeatable_->repeated = id;
  repeatable_->focused = false;
  return true;
}

// Queued clicks are taken first. Any queued click for another unit or outside the mask is
// discarded, not kept for later.
std::optional<MouseEvent> TerminalFrame::wait_mouse(int unit, int mask) {
  ++other_calls_;
  for (;;) {
    run_posted();
    while (!clicks_.empty()) {
      MouseEvent e = clicks_.front();
      clicks_.pop_front();
      if (e.unit == unit && (e.event & mask) != 0) return e;
    }
    say(" click: x y [button 1 left, 2 right [keys 4 shift, 8 control]]");
    auto line = next_input_line();
    if (!line) return std::nullopt;
    auto items = split_answer(*line);
    auto x = items.size() < 2 ? std::nullopt : parse_int(items[0]);
    auto y = items.size() < 2 ? std::nullopt : parse_int(items[1]);
    // Lines with fewer than two items or a non-integer x or y are reported (blank lines are not),
    // and the question is asked again.
    if (!x || !y) {
      if (!items.empty()) say(dropped_click_notice_ + *line);
      continue;
    }
    const int button = items.size() > 2 ? parse_int(items[2]).value_or(1) : 1;
    const int keys = items.size() > 3 ? parse_int(items[3]).value_or(0) & (KEY_SHIFT | KEY_CONTROL) : 0;
    MouseEvent e;
    e.unit = unit;
    e.event = button == 2 ? MOUSE_RBUTTONDOWN : MOUSE_LBUTTONDOWN;
    e.key_state = (button == 2 ? KEY_RBUTTON : KEY_LBUTTON) | keys;
    e.x = *x;
    e.y = *y;
    // A typed click whose event is not in the mask is dropped, and the loop asks again.
    if ((e.event & mask) != 0) return e;
  }
}

namespace {

// The text is cut at the first NUL; text without one is kept whole.
std::string menu_text(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

}  // namespace

// A menu number one past the last creates a new menu titled with the text, and the callback is not
// used. With two menus, append_menu(3, ...) creates menu 3.
bool TerminalFrame::append_menu(int menu, std::string_view text, int flags, MenuCallback callback) {
  const int count = static_cast<int>(menus_.size());
  if (menu == count + 1) return insert_menu(menu, 0, text, flags, {});
  if (menu < 1 || menu > count) return false;
  menus_[static_cast<std::size_t>(menu - 1)].items.push_back({menu_text(text), flags, std::move(callback)});
  return true;
}

// Menus and items are numbered from 1. Item 0 inserts a whole menu at that position, and an item
// of count + 1 appends one.
bool TerminalFrame::insert_menu(int menu, int item, std::string_view text, int flags, MenuCallback callback) {
  const int count = static_cast<int>(menus_.size());
  if (item == 0) {
    if (menu < 1 || menu > count + 1) return false;
    menus_.insert(menus_.begin() + (menu - 1), Menu{menu_text(text), flags, {}});
    return true;
  }
  if (menu < 1 || menu > count) return false;
  auto& items = menus_[static_cast<std::size_t>(menu - 1)].items;
  if (item < 1 || item > static_cast<int>(items.size()) + 1) return false;
  items.insert(items.begin() + (item - 1), {menu_text(text), flags, std::move(callback)});
  return true;
}

// Item 0 deletes the whole menu, and later menus move down one number.
bool TerminalFrame::delete_menu(int menu, int item) {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return false;
  if (item == 0) {
    menus_.erase(menus_.begin() + (menu - 1));
    return true;
  }
  auto& items = menus_[static_cast<std::size_t>(menu - 1)].items;
  if (item < 1 || item > static_cast<int>(items.size())) return false;
  items.erase(items.begin() + (item - 1));
  return true;
}

bool TerminalFrame::modify_menu_flags(int menu, int item, int flags) {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return false;
  Menu& m = menus_[static_cast<std::size_t>(menu - 1)];
  if (item == 0) {
    m.flags = flags;
    return true;
  }
  if (item < 1 || item > static_cast<int>(m.items.size())) return false;
  m.items[static_cast<std::size_t>(item - 1)].flags = flags;
  return true;
}

bool TerminalFrame::modify_menu_text(int menu, int item, std::string_view text) {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return false;
  Menu& m = menus_[static_cast<std::size_t>(menu - 1)];
  if (item == 0) {
    m.title = menu_text(text);
    return true;
  }
  if (item < 1 || item > static_cast<int>(m.items.size())) return false;
  m.items[static_cast<std::size_t>(item - 1)].text = menu_text(text);
  return true;
}

// Gray, separator and callback-less items cannot be picked. The callback is posted rather than
// called, so it runs on the next run_posted and receives the item's current checked flag, which is
// not toggled here.
bool TerminalFrame::trigger_menu(int menu, int item) {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return false;
  const auto& items = menus_[static_cast<std::size_t>(menu - 1)].items;
  if (item < 1 || item > static_cast<int>(items.size())) return false;
  const MenuItem& entry = items[static_cast<std::size_t>(item - 1)];
  if (!entry.callback || (entry.flags & (MENU_GRAYED | MENU_SEPARATOR)) != 0) return false;
  const bool checked = (entry.flags & MENU_CHECKED) != 0;
  post([callback = entry.callback, checked] { callback(checked); });
  return true;
}

bool TerminalFrame::register_mouse(int unit, int mask, MouseCallback callback) {
  window(unit).mouse.emplace_back(mask, std::move(callback));
  return true;
}

// Every handler whose mask shares any bit with the given mask is removed.
void TerminalFrame::unregister_mouse(int unit, int mask) {
  auto& handlers = window(unit).mouse;
  std::erase_if(handlers, [mask](const auto& h) { return (h.first & mask) != 0; });
}

// Only the first handler whose mask matches the event gets it; the callback is posted, not called.
bool TerminalFrame::trigger_mouse(const MouseEvent& event) {
  for (const auto& [mask, callback] : window(event.unit).mouse) {
    if ((mask & event.event) != 0 && callback) {
      post([callback = callback, event] { callback(event); });
      return true;
    }
  }
  return false;
}

void TerminalFrame::post(std::function<void()> task) { posted_.push_back(std::move(task)); }

// Ok boxes ask nothing. A blank answer reads as ' ': a yes/no box then answers No for YesNo and
// Cancel for other kinds, and an ok/cancel box answers Ok. 'J' counts as yes, the case of the
// first letter is ignored, and end of input answers Cancel.
MessageBoxAnswer TerminalFrame::message_box(std::string_view text, std::string_view caption, MessageBoxKind kind) {
  say(std::string(caption) + ": " + std::string(text));
  if (kind == MessageBoxKind::Ok) return MessageBoxAnswer::Ok;
  const bool yes_no = kind != MessageBoxKind::OkCancel;
  say(yes_no ? " answer: y(es) / n(o)" : " answer: o(k) / c(ancel)");
  auto line = next_input_line();
  if (!line) return MessageBoxAnswer::Cancel;
  const char c = upper_ascii(line->empty() ? ' ' : (*line)[0]);
  if (yes_no) {
    if (c == 'Y' || c == 'J') return MessageBoxAnswer::Yes;
    if (c == 'N') return MessageBoxAnswer::No;
    return kind == MessageBoxKind::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Cancel;
  }
  return c == 'O' || c == ' ' ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
}

// The prompt reads like " file to open (Title) [Text *.txt]:". Blanks around the answer are
// removed, and an all-blank answer or end of input gives nullopt.
std::optional<std::string> TerminalFrame::file_dialog(const FileDialogRequest& request) {
  std::string prompt = request.save ? " file to save" : " file to open";
  if (!request.title.empty()) prompt += " (" + request.title + ")";
  for (const auto& [name, pattern] : request.filters) prompt += " [" + name + " " + pattern + "]";
  say(prompt + ":");
  auto line = next_input_line();
  if (!line) return std::nullopt;
  const std::size_t first = line->find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = line->find_last_not_of(' ');
  return line->substr(first, last - first + 1);
}

int TerminalFrame::show_modal(Dialog& dialog) {
  // The dialog is shown as lines; the answer line holds "id=value" settings and the id of the
  // push button that closes the dialog. An empty answer presses the default push button.
  int default_button = DIALOG_OK;
  // The last default push button listed becomes the default; DIALOG_OK is used when there is none.
  const auto list = [&] {
    say(" " + dialog.title);
    for (const auto& c : dialog.controls) {
      if (c.kind == ControlKind::DefaultPushButton) default_button = c.id;
      std::ostringstream line;
      line << "   " << c.id << ": " << c.text;
      if (c.kind == ControlKind::RadioButton || c.kind == ControlKind::CheckBox) line << (c.state ? " [x]" : " [ ]");
      if (!c.enabled) line << " (disabled)";
      say(line.str());
    }
  };
  list();
  for (;;) {
    auto answer = next_input_line();
    if (!answer) return DIALOG_CANCEL;
    int pressed = 0;
    // "5=abc" sets an edit or static control's text. For other controls, the value is read as an
    // integer, with "on" as 1 and anything else as 0. Settings for unknown ids are skipped. A bare
    // id with no callback and no radio or check box behind it is taken as pressed, even when no
    // control has that id, and the last such id wins.
    for (const std::string& item : split_answer(*answer)) {
      const std::size_t eq = item.find('=');
      auto id = parse_int(std::string_view(item).substr(0, eq));
      DialogControl* c = id ? dialog.control(*id) : nullptr;
      if (eq != std::string::npos) {
        if (c == nullptr) continue;
        const std::string value = item.substr(eq + 1);
        if (c->kind == ControlKind::Edit || c->kind == ControlKind::Static)
          dialog.change_text(*id, value);
        else
          dialog.change_state(*id, parse_int(value).value_or(value == "on" ? 1 : 0));
      } else if (c != nullptr && (c->kind == ControlKind::RadioButton || c->kind == ControlKind::CheckBox)) {
        dialog.change_state(*id, 1);  // a bare radio or check box id selects it
      } else if (c != nullptr && dialog.has_callback(*id)) {
        if (c->enabled) dialog.run_callback(*id);  // a button with a callback acts; the dialog stays
      } else if (id) {
        pressed = *id;
      }
    }
    // Only an all-blank answer falls back to the default button. An answer made only of settings
    // keeps the dialog open for another line.
    if (pressed == 0 && answer->find_first_not_of(' ') == std::string::npos) pressed = default_button;
    if (pressed == 0) continue;
    // The default button of an empty answer: with a callback it acts and the dialog, changed,
    // stays; without one it closes the dialog.
    if (!dialog.has_callback(pressed)) return pressed;
    dialog.run_callback(pressed);
    // The dialog is listed again so the changes made by the callback show.
    list();
  }
}

// Only the title is shown; the controls are not listed, and close_modeless does nothing.
bool TerminalFrame::show_modeless(Dialog& dialog) {
  say(" " + dialog.title);
  return true;
}

void TerminalFrame::close_modeless(Dialog& /*dialog*/) {}

}  // namespace tarvo
