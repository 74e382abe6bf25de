// The desktop frame's main window and all it shows: the command window and the child windows
// bound to units (each with its configuration record, palette and colours), menus, mouse
// callbacks, message boxes, file dialogs and dialog boxes. Everything here runs on the window
// thread; QtFrame carries the program thread's calls over, and the hooks carry the user's
// actions back to the program thread.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/frame/frame.h"
#include "platform/frame/qt/dialog_view.h"

class QMdiArea;
class QMdiSubWindow;

namespace tarvo {

class CanvasWindow;
class CommandWindow;
class DialogBox;
class MenuBar;

// The font a window's configuration record asks for.
QFont config_font(const WindowConfig& config);

class FrameWindow : public QMainWindow {
public:
  // What the window thread hands to the program thread. Each hook posts to the program's inbox.
  struct Hooks {
    std::function<void(std::function<void()> task, int merge_key)> post;  // menu and mouse callbacks
    std::function<void(std::string latin1)> line_typed;
    std::function<void(const MouseEvent&)> clicked;  // the click that a wait for a click expects
    std::function<void(const DialogEvent&)> dialog_event;
    std::function<void()> closed;  // the main window was closed
  };

  // `screenshot_file`: when not empty, the main window is saved there as an image as soon as the
  // program first waits for a typed line, and then closed.
  FrameWindow(Hooks hooks, std::string screenshot_file);
  ~FrameWindow() override;

  // --- the frame's operations, carried over from the program thread ---
  bool open_child(int unit, const QString& name, bool focus_on_io);
  bool is_open(int unit) const;
  void focus(int unit);
  int focused_unit() const { return focus_unit_; }
  WindowConfig get_config() const;
  bool set_config(WindowConfig& config);
  WindowPlacement get_size(int unit);
  void set_size(int unit, const WindowPlacement& placement);
  // Maximises the main window or moves it to the requested screen position and size.
  void place_frame(const FrameWindowRequest& request);
  void clear(int unit);

  void remap_palette(int unit, int index, RgbColour colour);
  void set_background(int unit, RgbColour colour);
  void set_background_index(int unit, int index);
  void set_text_colour(int unit, RgbColour colour);
  void set_text_colour_index(int unit, int index);
  int load_fonts() const;
  int choose_font(int unit, std::string_view description);

  void write_text(int unit, const QString& text, bool end_line);
  void end_open_line(int unit);
  // The program waits for a typed line: the input line takes the keyboard focus.
  void begin_line_wait();
  // The program took `line` as its answer: it is shown in the command window.
  void line_taken(const QString& line);

  void set_colour(int unit, RgbColour colour);
  void set_colour_index(int unit, int index);
  void set_line_style(int unit, int mask);
  void move_to(int unit, Point p);
  void line_to(int unit, Point p);
  void polygon(int unit, std::span<const Point> points, bool filled);
  void polyline(int unit, std::span<const Point> points);
  void set_text_rotation(int unit, int tenths_of_degree);
  void draw_text(int unit, Point at, const QString& text);
  int text_extent(int unit, const QString& text);
  void set_pixel(int unit, Point p, RgbColour colour);
  RgbColour get_pixel(int unit, Point p);
  void invert_dotted_band(int unit, Point top_left, Point bottom_right, int spacing);
  // Keeps the graphics window's picture with its drawing state; `restore_picture` puts it back
  // (the window comes forward as for a drawing call) and is false when there is none of its size.
  void keep_picture(int unit);
  bool restore_picture(int unit);
  // The next mouse event of `mask` in the window goes to the `clicked` hook.
  void expect_click(int unit, int mask);

  MenuBar& menus() { return *menus_; }
  bool register_mouse(int unit, int mask, MouseCallback callback);
  void unregister_mouse(int unit, int mask);

  MessageBoxAnswer message_box(const QString& text, const QString& caption, MessageBoxKind kind);
  void set_about_text(const QString& text) { about_text_ = text; }
  std::optional<std::string> file_dialog(const FileDialogRequest& request);
  void open_dialog(int key, const DialogView& view, bool modal);
  void show_dialog_changes(int key, const std::vector<DialogControl>& changed, const std::string& title);
  void close_dialog(int key);

  // --- what the launcher and tests look at ---
  CommandWindow* command_window() const { return command_window_; }
  CanvasWindow* canvas(int unit) const;
  QMdiSubWindow* sub_window(int unit) const;
  DialogBox* dialog_box(int key) const;
  bool waiting_for_line() const { return waiting_for_line_; }
  bool waiting_for_click() const { return click_wait_.has_value(); }

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct UnitWindow {
    QMdiSubWindow* sub = nullptr;
    CanvasWindow* canvas = nullptr;  // null for the command window
    WindowConfig config;
    QSize cell{8, 12};               // text cell of the configured font, in pixels
    std::map<int, RgbColour> palette;
    bool focus_on_io = false;
    std::vector<std::pair<int, MouseCallback>> mouse;
  };
  struct ClickWait {
    int unit = 0;
    int mask = 0;
  };

  // The child window of `unit`, else the command window (every unit not opened as a child).
  UnitWindow& window(int unit);
  const UnitWindow& window(int unit) const;
  // The graphics window of `unit` after bringing it forward if it asks for that; nullptr for
  // the command window.
  CanvasWindow* drawn(int unit);
  QColor palette_colour(const UnitWindow& w, int index) const;
  QSize frame_size() const;
  WindowConfig default_config() const;
  QSize decoration(QMdiSubWindow* sub) const;
  QMdiSubWindow* add_sub_window(QWidget* content, const QString& title);
  void mouse_event(int unit, int event, int key_state, QPoint at);
  void take_screenshot();
  // The command window comes forward with the keyboard focus in its input line.
  void focus_input_line();

  Hooks hooks_;
  std::string screenshot_file_;
  bool screenshot_taken_ = false;
  QMdiArea* mdi_;
  CommandWindow* command_window_;
  std::unique_ptr<MenuBar> menus_;
  UnitWindow command_;
  std::map<int, UnitWindow> children_;
  int focus_unit_ = 0;
  bool waiting_for_line_ = false;
  std::optional<ClickWait> click_wait_;
  QString about_text_;
  std::map<int, QPointer<DialogBox>> dialogs_;
  std::vector<QPoint> corners_;  // the points of the polygon or polyline being drawn
};

}  // namespace tarvo
