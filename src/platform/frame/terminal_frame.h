// The frame for terminals, pipes and tests: the command window is a pair of streams (UTF-8 on the
// outside, Latin-1 inside), graphics are recorded as drawing operations per window, and clicks,
// file dialogs and dialog boxes take their answers from input lines.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/frame/frame.h"

namespace tarvo {

class TerminalFrame : public Frame {
public:
  // Units that are the command window: output to them goes to `out`. Any unit not opened as a
  // child window counts as the command window too.
  TerminalFrame(std::istream& in, std::ostream& out);

  // Echo each line read back to the output (useful when input comes from a pipe).
  void set_echo_input(bool on) { echo_input_ = on; }
  // Lines typed at a terminal (true) or read from a pipe or a file (false).
  void set_input_typed(bool on) { input_typed_ = on; }

  // --- what tests and scripts can read or feed ---
  // A window keeps at most this many drawing operations since its last clear (about 150 MB): the
  // operations after them, up to the next clear, are left out of its drawing, as the display list
  // stops keeping pages when its page file is full. A picture drawn over and over without a clear
  // then cannot take all the memory.
  static constexpr std::size_t MAX_WINDOW_STROKES = std::size_t{1} << 22;
  void set_stroke_limit(std::size_t strokes) { stroke_limit_ = strokes; }
  // The window's operations since its last clear, brought up to date by each call.
  const std::vector<DrawOp>& drawing(int unit) const;
  const std::vector<std::string>& window_text(int unit) const;  // lines written to a child window
  const std::map<int, RgbColour>& palette(int unit) const;
  void queue_click(const MouseEvent& event) { clicks_.push_back(event); }
  // Queues the callback of a menu item as a menu selection does. A typed line "::menu m,i" (or
  // "::menu m i") does the same for item i of menu m and never reaches the program's reader.
  bool trigger_menu(int menu, int item);
  // Runs the queued menu and mouse callbacks now.
  void run_queued() { run_posted(); }
  // Queues the registered mouse callback of the event's window when its mask matches. A typed line
  // "::mouse unit,x,y[,button[,keys]]" (button 1 left, 2 right; keys 4 shift, 8 control) does the
  // same with a button-down event and never reaches the program's reader.
  bool trigger_mouse(const MouseEvent& event);
  // The menu bar: menus by position from 1, items by position from 1; a text ends at a NUL.
  struct MenuItem {
    std::string text;
    int flags = 0;
    MenuCallback callback;
  };
  struct Menu {
    std::string title;
    int flags = 0;
    std::vector<MenuItem> items;
  };
  const std::vector<Menu>& menus() const { return menus_; }
  // The about text the program handed over.
  const std::string& about_text() const { return about_text_; }
  // Pictures: at each clear of a window with drawing since its last clear, and at
  // `write_remaining_pictures`, `writer` gets its operations, its size in pixels, its background
  // and the name PREFIX-NNN.png (NNN counting from 001 over the run).
  using PictureWriter = std::function<void(const std::vector<DrawOp>& ops, int width, int height, RgbColour background,
                                           const std::string& path)>;
  void write_pictures(std::string prefix, PictureWriter writer);
  void write_remaining_pictures();
  // Repeatable drawings: off, the frame keeps none (every call is made); how many were repeated.
  void set_keeping_drawings(bool on) { keeping_drawings_ = on; }
  int drawings_repeated() const { return drawings_repeated_; }
  // The last placement requested for the frame window, if any.
  const std::optional<FrameWindowRequest>& frame_window() const { return frame_window_; }

  // --- Frame ---
  bool open_child(int unit, std::string_view name, bool focus_on_io) override;
  bool is_open(int unit) const override;
  void focus(int unit) override;
  int focused_unit() const override { return focus_; }
  WindowConfig get_config() override;
  bool set_config(WindowConfig& config) override;
  WindowPlacement get_size(int unit) override;
  void set_size(int unit, const WindowPlacement& placement) override;
  void clear(int unit) override;
  void show_text_cursor(int unit, bool on) override;
  void request_frame_window(const FrameWindowRequest& request) override { frame_window_ = request; }

  void remap_palette(int unit, int index, RgbColour colour) override;
  void set_background_rgb(int unit, RgbColour colour) override;
  void set_background_index(int unit, int index) override;
  void set_text_colour_rgb(int unit, RgbColour colour) override;
  void set_text_colour_index(int unit, int index) override;
  int load_fonts() override;
  int choose_font(int unit, std::string_view description) override;

  void write_text(int unit, std::string_view latin1, bool end_line) override;
  void end_open_line(int unit) override;
  std::optional<std::string> read_line(int unit, std::size_t max_length) override;

  void set_colour_rgb(int unit, RgbColour colour) override;
  void set_colour_index(int unit, int index) override;
  void set_line_style(int unit, int mask) override;
  void move_to(int unit, Point p) override;
  void line_to(int unit, Point p) override;
  void polygon(int unit, const std::vector<Point>& points, bool filled) override;
  void polyline(int unit, std::span<const Point> points) override;
  void set_text_rotation(int unit, int tenths_of_degree) override;
  void draw_text(int unit, Point at, std::string_view latin1) override;
  int text_extent(int unit, std::string_view latin1) override;
  void set_pixel(int unit, Point p, RgbColour colour) override;
  RgbColour get_pixel(int unit, Point p) override;
  // A drawing that begins with a clear of its window, with nothing else done in between, is kept;
  // it is drawn again on request while the window's drawing state is what it was before it.
  void begin_repeatable_drawing(int unit) override;
  std::uint64_t end_repeatable_drawing(int unit) override;
  bool repeat_drawing(int unit, std::uint64_t kept) override;
  std::optional<MouseEvent> wait_mouse(int unit, int mask) override;
  void set_dropped_click_line_notice(std::string_view latin1) override { dropped_click_notice_ = latin1; }

  bool append_menu(int menu, std::string_view text, int flags, MenuCallback callback) override;
  bool insert_menu(int menu, int item, std::string_view text, int flags, MenuCallback callback) override;
  bool delete_menu(int menu, int item) override;
  bool modify_menu_flags(int menu, int item, int flags) override;
  bool modify_menu_text(int menu, int item, std::string_view text) override;
  bool register_mouse(int unit, int mask, MouseCallback callback) override;
  void unregister_mouse(int unit, int mask) override;
  void post(std::function<void()> task) override;

  MessageBoxAnswer message_box(std::string_view text, std::string_view caption, MessageBoxKind kind) override;
  void set_about_text(std::string_view text) override { about_text_ = text; }
  std::optional<std::string> file_dialog(const FileDialogRequest& request) override;
  int show_modal(Dialog& dialog) override;
  bool dialogs_answerable() const override { return !input_ended_; }
  bool input_at_end() override;
  bool input_typed() const override { return input_typed_; }
  bool show_modeless(Dialog& dialog) override;
  void close_modeless(Dialog& dialog) override;

private:
  // One drawing operation: the fields of its DrawOp but the corners and the text, which lie in the
  // window's lists at `extra`.
  struct Stroke {
    DrawKind kind = DrawKind::Clear;
    bool filled = false;
    int unit = 0;
    RgbColour colour = 0;
    int style = 0xFFFF;
    Point at;
    int rotation = 0;
    int extra = -1;  // the text's index, or the first corner's
    int corners = 0;  // corners of a polygon
  };
  struct Window {
    bool child = false;
    bool focus_on_io = false;
    WindowConfig config;
    WindowPlacement placement;
    std::map<int, RgbColour> palette;
    int last_index = -1;          // the palette index looked up last and its colour
    RgbColour last_index_colour = 0;
    RgbColour background = 0xFFFFFF;
    RgbColour text_colour = 0;
    RgbColour colour = 0;
    int rotation = 0;
    Point pen;
    std::uint64_t palette_changes = 0;
    int clears = 0;  // times the drawing was forgotten (at each clear)
    // The drawing since the last clear, kept compact: one record per operation, polygon corners
    // and texts aside. The operations that `drawing` hands out are made from them when asked.
    std::vector<Stroke> strokes;
    std::vector<Point> corners;               // of the Polygon records, one after the other
    std::vector<std::string> texts;           // of the Text and Font records
    mutable std::vector<DrawOp> ops;          // made from strokes[0, made)
    mutable std::size_t made = 0;
    std::vector<std::string> text;
    std::map<int, RgbColour> pixels;  // key y * 65536 + x
    std::vector<std::pair<int, MouseCallback>> mouse;
  };

  // What a window's strokes take from before the calls that make them.
  struct DrawingState {
    RgbColour colour = 0;
    int rotation = 0;
    Point pen;
    int last_index = -1;
    RgbColour last_index_colour = 0;
    RgbColour background = 0;
    std::uint64_t palette_changes = 0;
    bool operator==(const DrawingState&) const;
  };
  static DrawingState drawing_state(const Window& w);
  // The calls since begin_repeatable_drawing on `unit`.
  struct Repeatable {
    int unit = 0;
    DrawingState before;
    std::size_t strokes = 0;        // the window's strokes at the begin
    int clears = 0;                 // the window's clears at the begin
    std::uint64_t other_calls = 0;  // other_calls_ at the begin
    bool drawn_before_clear = false;
    std::uint64_t repeated = 0;     // the kept drawing repeated as the first call
    bool focused = false;           // the window was brought forward (after the repeat)
  };
  // A window's drawing since its clear as repeatable calls made it: while the window is not
  // cleared, its first strokes (with their corners and texts) are those calls. The state before
  // and after them.
  struct KeptDrawing {
    std::uint64_t id = 0;
    bool focused = false;  // the calls bring the window forward
    DrawingState before;
    DrawingState after;
    int clears = 0;  // the window's clears after its clear that began the calls
    std::size_t strokes = 0;
    std::size_t corners = 0;
    std::size_t texts = 0;
  };

  Window& window(int unit);
  // The window's operations up to date with its strokes.
  static const std::vector<DrawOp>& operations(const Window& w);
  // Forgets the window's drawing after its first `strokes` (with their first `corners` and
  // `texts`); clear_window writes the picture first and clears its pixels and text too.
  static void forget_drawing(Window& w, std::size_t strokes = 0, std::size_t corners = 0, std::size_t texts = 0);
  void clear_window(Window& w, std::size_t strokes = 0, std::size_t corners = 0, std::size_t texts = 0);
  // Whether the window's drawing keeps `strokes` more operations (see MAX_WINDOW_STROKES).
  bool room_for(Window& w, std::size_t strokes);
  bool is_command_window(int unit) const;
  void run_posted();
  std::optional<std::string> next_input_line();
  // A reserved "::menu m,i" line picks a menu item; true when the line was one.
  bool pick_menu_item(std::string_view line);
  bool pick_mouse_event(std::string_view line);
  void say(std::string_view latin1_line);
  void write_picture(Window& w);

  std::istream& in_;
  std::ostream& out_;
  bool echo_input_ = false;
  bool input_typed_ = true;
  bool input_ended_ = false;  // the input stream has ended: no dialog can be answered any more
  bool line_open_ = false;  // a prompt is waiting for its answer on the current output line
  std::string open_text_;   // what stands on the open line (Latin-1): the prompt shown again after
                            // a menu pick or click that wrote lines below it
  int focus_ = 0;
  std::map<int, Window> windows_;  // never shrinks, so a window found stays where it is
  int last_unit_ = 0;               // the window looked up last
  Window* last_window_ = nullptr;
  std::vector<Menu> menus_;
  std::deque<std::function<void()>> posted_;
  std::deque<MouseEvent> clicks_;
  std::string about_text_;
  std::string dropped_click_notice_ = " line ignored, a click is expected: ";
  std::optional<FrameWindowRequest> frame_window_;
  std::string picture_prefix_;
  PictureWriter picture_writer_;
  int pictures_written_ = 0;
  // Calls other than the drawing calls (text, focus, palette, pixels, configuration, waits): none
  // may come between the calls of a kept drawing.
  std::uint64_t other_calls_ = 0;
  std::optional<Repeatable> repeatable_;
  std::map<int, KeptDrawing> kept_;  // by unit
  std::uint64_t kept_count_ = 0;
  bool keeping_drawings_ = true;
  int drawings_repeated_ = 0;
  std::size_t stroke_limit_ = MAX_WINDOW_STROKES;
};

}  // namespace tarvo
