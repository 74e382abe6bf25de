// The window frame the program runs in: child windows bound to unit numbers (the command window,
// graphics windows, the info box), text and graphics output, palette and fonts, menus and mouse
// callbacks, message boxes, file dialogs and dialog boxes. The core sees only this interface;
// TerminalFrame serves tests and piped runs, the desktop frame serves people at a screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/fixed_text.h"

namespace tarvo {

// A window's configuration record. Sizes of −1 let the frame choose; after a successful
// set_config the record holds what the frame chose. Font sizes pack the character width in the
// high 16 bits and the height in the low 16 bits, in pixels.
struct WindowConfig {
  std::int16_t numxpixels = -1;    // window width in pixels
  std::int16_t numypixels = -1;    // window height in pixels
  std::int16_t numtextcols = -1;   // text columns
  std::int16_t numtextrows = -1;   // text rows (of the scroll-back for text windows)
  std::int16_t numcolors = -1;     // number of colour indices; 1 means a monochrome window
  std::int32_t fontsize = -1;      // width << 16 | height of the default font
  FixedText<80> title;             // window title; a NUL ends it
  std::int16_t bitsperpixel = -1;  // colour depth
  std::int16_t numvideopages = -1; // further mode fields the frame fills in
  std::int16_t mode = -1;
  std::int16_t adapter = -1;
  std::int16_t monitor = -1;
  std::int16_t memory = -1;
  std::int16_t environment = -1;
  FixedText<32> extendfontname;    // font name; a NUL ends it
  std::int32_t extendfontsize = -1;  // width << 16 | height
  std::int32_t extendfontattributes = 0;
};

inline std::int32_t pack_font_size(int width, int height) { return (width << 16) | (height & 0xFFFF); }
inline int font_width(std::int32_t packed) { return packed >> 16; }
inline int font_height(std::int32_t packed) { return packed & 0xFFFF; }

// The record of a new window as a frame makes it: `width` x `height` pixels in text cells of
// `cell_width` x `cell_height`, with a font of `cell_width` x `font_height`, 256 colours, no title.
WindowConfig new_window_config(int width, int height, int cell_width, int cell_height, int font_height);

// Position and size of a child window. Kind 4 sets both; text windows count in text cells.
struct WindowPlacement {
  int kind = 4;
  int x = 0;
  int y = 0;
  int height = 0;
  int width = 0;
};

// The frame window's own place on the screen, in screen pixels, or maximised.
struct FrameWindowRequest {
  bool maximised = true;
  int left = 0;
  int top = 0;
  int height = 0;
  int width = 0;
  bool operator==(const FrameWindowRequest&) const = default;
};

// A colour as the program gives it: 24-bit RGB with red in the low byte, green next, blue next.
using RgbColour = std::uint32_t;
inline RgbColour rgb(int red, int green, int blue) {
  return static_cast<RgbColour>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

// Mouse event bits of a callback mask and of a reported event.
enum MouseEventBits : int {
  MOUSE_LBUTTONDOWN = 1,
  MOUSE_LBUTTONUP = 2,
  MOUSE_LBUTTONDBLCLK = 4,
  MOUSE_RBUTTONDOWN = 8,
  MOUSE_RBUTTONUP = 16,
  MOUSE_RBUTTONDBLCLK = 32,
  MOUSE_MOVE = 64,
};

// Key and button state bits reported with a mouse event.
enum MouseKeyBits : int {
  KEY_LBUTTON = 1,
  KEY_RBUTTON = 2,
  KEY_SHIFT = 4,
  KEY_CONTROL = 8,
};

struct MouseEvent {
  int unit = 0;
  int event = 0;     // one of MouseEventBits
  int key_state = 0; // MouseKeyBits
  int x = 0;         // pixel position in the window
  int y = 0;
};

using MouseCallback = std::function<void(const MouseEvent&)>;
using MenuCallback = std::function<void(bool checked)>;

// Item flags of a menu entry.
enum MenuFlags : int {
  MENU_GRAYED = 1,
  MENU_ENABLED = 4,
  MENU_SEPARATOR = 8,
  MENU_CHECKED = 16,
  MENU_UNCHECKED = 32,
};

// Kinds of message box and their answers.
enum class MessageBoxKind { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

// A file dialog request: filter pairs ("Macro files", "*.mak"), a title and a start folder.
struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;
  std::string folder;
  std::string default_name;
};

// A dialog box with controls, owned by the caller and shown by the frame. Change callbacks run
// on the program thread, with the dialog and the control that changed.
enum class ControlKind { Static, PushButton, DefaultPushButton, RadioButton, CheckBox, Edit, GroupBox, ListBox, ComboBox, ScrollBar };

struct DialogControl {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::string text;                         // caption or edit text (Latin-1)
  int state = 0;                            // radio/check state, list selection or scroll position
  bool enabled = true;
  std::vector<std::string> items;           // list and combo entries
  int range_min = 0, range_max = 0;         // scroll bar range
};

struct Dialog;
using DialogCallback = std::function<void(Dialog& dialog, int control_id, int callback_type)>;

struct Dialog {
  int resource = 0;
  std::string title;
  int width = 0, height = 0;
  std::vector<DialogControl> controls;
  std::vector<std::pair<int, DialogCallback>> callbacks;  // control id → change callback

  DialogControl* control(int id);
  const DialogControl* control(int id) const;
  // Sets a control's state or text and runs its change callback, as a user's change would.
  void change_state(int id, int state);
  void change_text(int id, std::string text);
  void run_callback(int id, int callback_type = 0);
  bool has_callback(int id) const;
};

// Identifiers of the two standard buttons when a dialog ends without a push of its own buttons.
inline constexpr int DIALOG_OK = 1;
inline constexpr int DIALOG_CANCEL = 2;

// One recorded or performed drawing operation of a graphics window.
enum class DrawKind { Clear, Colour, LineStyle, MoveTo, LineTo, Polygon, Text, Pixel, Font };

struct Point {
  int x = 0;
  int y = 0;
};

// The dots of a dotted rubber band between two pixel corners, every `spacing` pixels (at least 1):
// on the top and bottom edges at x = left, left + spacing, ... up to the first value ≥ right, on
// the left and right edges at y = top + spacing, ... up to the first value ≥ bottom. A dot can
// come twice (a bottom corner that both runs reach). Empty unless left < right and top < bottom.
std::vector<Point> band_dots(Point top_left, Point bottom_right, int spacing);

struct DrawOp {
  DrawKind kind = DrawKind::Clear;
  int unit = 0;
  RgbColour colour = 0;       // Colour, Pixel
  int style = 0xFFFF;         // LineStyle mask
  Point at;                   // MoveTo, LineTo, Text, Pixel
  std::vector<Point> points;  // Polygon
  bool filled = false;        // Polygon
  std::string text;           // Text (Latin-1) or Font description
  int rotation = 0;           // Text, in tenths of a degree
};

class Frame {
public:
  virtual ~Frame() = default;

  // --- child windows ---
  // Opens a child window bound to `unit`; `focus_on_io` makes input or output bring it to the front.
  virtual bool open_child(int unit, std::string_view name, bool focus_on_io) = 0;
  virtual bool is_open(int unit) const = 0;
  virtual void focus(int unit) = 0;
  virtual int focused_unit() const = 0;
  // Configuration of the window in focus.
  virtual WindowConfig get_config() = 0;
  virtual bool set_config(WindowConfig& config) = 0;
  // Size of a child window (text cells for text windows) or, with unit −1, of the frame in pixels.
  virtual WindowPlacement get_size(int unit) = 0;
  virtual void set_size(int unit, const WindowPlacement& placement) = 0;
  virtual void clear(int unit) = 0;
  virtual void show_text_cursor(int unit, bool on) = 0;
  // Places the frame window itself; a frame without a window of its own ignores the request.
  virtual void request_frame_window(const FrameWindowRequest& request) { (void)request; }

  // --- colours and fonts ---
  virtual void remap_palette(int unit, int index, RgbColour colour) = 0;
  virtual void set_background_rgb(int unit, RgbColour colour) = 0;
  virtual void set_background_index(int unit, int index) = 0;
  virtual void set_text_colour_rgb(int unit, RgbColour colour) = 0;
  virtual void set_text_colour_index(int unit, int index) = 0;
  virtual int load_fonts() = 0;  // number of fonts available
  // Chooses a font by description such as "t'Lucida Console'h12b"; 0 on success.
  virtual int choose_font(int unit, std::string_view description) = 0;

  // --- text ---
  // Writes text to a window; `end_line` ends the line, otherwise the line stays open (a prompt).
  virtual void write_text(int unit, std::string_view latin1, bool end_line) = 0;
  // Ends the window's current line if a prompt left it open; nothing otherwise.
  virtual void end_open_line(int unit) = 0;
  // Reads one line of at most `max_length` bytes from the window. Queued menu and mouse callbacks
  // run while it waits. nullopt at end of input.
  virtual std::optional<std::string> read_line(int unit, std::size_t max_length) = 0;

  // --- graphics ---
  virtual void set_colour_rgb(int unit, RgbColour colour) = 0;
  // Drawing colour by palette index (the window's remapped palette).
  virtual void set_colour_index(int unit, int index) = 0;
  virtual void set_line_style(int unit, int mask) = 0;
  virtual void move_to(int unit, Point p) = 0;
  virtual void line_to(int unit, Point p) = 0;
  virtual void polygon(int unit, const std::vector<Point>& points, bool filled) = 0;
  // A move to the first point and lines through the others, as one operation. This default makes
  // the single calls; a frame whose drawing lies behind a thread overrides it.
  virtual void polyline(int unit, std::span<const Point> points);
  virtual void set_text_rotation(int unit, int tenths_of_degree) = 0;
  virtual void draw_text(int unit, Point at, std::string_view latin1) = 0;
  virtual int text_extent(int unit, std::string_view latin1) = 0;  // width in pixels
  virtual void set_pixel(int unit, Point p, RgbColour colour) = 0;
  virtual RgbColour get_pixel(int unit, Point p) = 0;
  // Inverts the RGB value v of each dot of `band_dots(top_left, bottom_right, spacing)` to
  // 0xFFFFFF − v, all in one operation; inverting the same band twice restores the picture.
  // This default reads and sets each dot; a frame whose pixels lie behind a thread overrides it.
  virtual void invert_dotted_band(int unit, Point top_left, Point bottom_right, int spacing);
  // The drawing calls on `unit` between these two may be carried out by putting back the picture
  // that the same calls drew the last time, when they begin with a clear and nothing else changed
  // the window since: a frame that paints slowly need not paint again a picture redrawn unchanged.
  // Any other call in between makes the calls drawn as they come. These defaults draw every call.
  // The end returns a number (never 0) for the calls when the frame keeps them and can draw them
  // again through `repeat_drawing`, and 0 when it does not.
  virtual void begin_repeatable_drawing(int /*unit*/) {}
  virtual std::uint64_t end_repeatable_drawing(int /*unit*/) { return 0; }
  // As the first call after a begin on `unit`: does what the calls kept under `kept` would do
  // there, when they would draw now what they drew then; otherwise does nothing and returns false
  // (the frame kept other calls since, or something they depend on changed). A program calls it
  // in place of calls it knows to be those same calls.
  virtual bool repeat_drawing(int /*unit*/, std::uint64_t /*kept*/) { return false; }
  // Blocks until a mouse event of `mask` in the window, running queued callbacks meanwhile;
  // nullopt when no event can come (end of input).
  virtual std::optional<MouseEvent> wait_mouse(int unit, int mask) = 0;
  // The line a frame that takes clicks as typed lines shows, followed by the line, when a line
  // typed during `wait_mouse` is no click and is dropped. Latin-1; other frames ignore it.
  virtual void set_dropped_click_line_notice(std::string_view latin1) { (void)latin1; }

  // --- menus and mouse callbacks ---
  virtual bool append_menu(int menu, std::string_view text, int flags, MenuCallback callback) = 0;
  virtual bool insert_menu(int menu, int item, std::string_view text, int flags, MenuCallback callback) = 0;
  virtual bool delete_menu(int menu, int item) = 0;
  virtual bool modify_menu_flags(int menu, int item, int flags) = 0;
  // Changes the text of item `item` of menu `menu` (item 0: the menu's title).
  virtual bool modify_menu_text(int menu, int item, std::string_view text) = 0;
  virtual bool register_mouse(int unit, int mask, MouseCallback callback) = 0;
  // Whether the frame has a pointer that delivers events to registered callbacks.
  virtual bool has_pointer() const { return false; }
  virtual void unregister_mouse(int unit, int mask) = 0;
  // Runs `task` on the program thread when it next waits for input (menu and mouse actions).
  virtual void post(std::function<void()> task) = 0;

  // --- boxes and dialogs ---
  virtual MessageBoxAnswer message_box(std::string_view text, std::string_view caption, MessageBoxKind kind) = 0;
  virtual void set_about_text(std::string_view text) = 0;
  // The chosen path, or nullopt when cancelled.
  virtual std::optional<std::string> file_dialog(const FileDialogRequest& request) = 0;
  // Shows the dialog until a push button closes it; returns that button's id (DIALOG_CANCEL when
  // it cannot be answered).
  virtual int show_modal(Dialog& dialog) = 0;
  // False once the frame can no longer show a dialog or take an answer for it (input ended,
  // window gone): what show_modal then returns is no button's answer.
  virtual bool dialogs_answerable() const { return true; }
  // True once the command input is known to have come to its end, asked without waiting for a
  // line: a long run started from the keyboard stops there, as nobody is left to watch it.
  virtual bool input_at_end() { return false; }
  // Whether command lines come from a person who sees the program's questions (a keyboard, the
  // desktop form's input line), not from a pipe or a file: only such a person can answer one.
  virtual bool input_typed() const { return true; }
  virtual bool show_modeless(Dialog& dialog) = 0;
  virtual void close_modeless(Dialog& dialog) = 0;

  // Work the program leaves for the moments it waits for input (a typed line, a click, a
  // dialog's answer): the frame runs it on the program thread each time before it waits, after
  // what the program drew has been handed on. Empty: none.
  void set_idle_work(std::function<void()> work) { idle_work_ = std::move(work); }

protected:
  void run_idle_work() {
    if (idle_work_) idle_work_();
  }

private:
  std::function<void()> idle_work_;
};

}  // namespace tarvo
