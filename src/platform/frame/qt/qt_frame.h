// The desktop frame: the Frame interface on Qt 6 Widgets. Qt's event loop owns the main thread
// (the window thread); the program runs on a thread of its own. Every call the program makes is
// carried over to the window thread, and what the user does (typed lines, clicks, menu choices,
// dialog changes) comes back as tasks that the program thread runs while it waits for input.
// So the program's records are only ever touched by the program thread.
#pragma once

#include <QFont>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame/frame.h"
#include "platform/frame/qt/program_inbox.h"

namespace tarvo {

class FrameWindow;
struct DialogEvent;

struct QtFrameOptions {
  // When not empty: save the main window to this PNG file as soon as the program first waits
  // for a typed line, then close the window (which ends the program's input).
  std::string screenshot_file;
};

// A lock for sections of a few instructions that two threads take very often (every stroke the
// program draws): a waiting thread spins briefly and then yields, and releasing never asks the
// system to wake it.
class BriefLock {
public:
  void lock() {
    for (int n = 0; flag_.test_and_set(std::memory_order_acquire); ++n)
      if (n >= 64) std::this_thread::yield();
  }
  void unlock() { flag_.clear(std::memory_order_release); }

private:
  std::atomic_flag flag_;  // clear at first
};

class QtFrame : public Frame {
public:
  // Made on the window thread, after the QApplication; shows the main window.
  explicit QtFrame(QtFrameOptions options = {});
  ~QtFrame() override;

  // The main window, for the launcher and for tests; use it on the window thread only.
  FrameWindow& window() { return *window_; }

  // --- Frame; called on the program thread (the non-waiting ones also work on the window thread) ---
  bool open_child(int unit, std::string_view name, bool focus_on_io) override;
  bool is_open(int unit) const override;
  void focus(int unit) override;
  int focused_unit() const override;
  WindowConfig get_config() override;
  bool set_config(WindowConfig& config) override;
  WindowPlacement get_size(int unit) override;
  void set_size(int unit, const WindowPlacement& placement) override;
  void clear(int unit) override;
  void show_text_cursor(int unit, bool on) override;
  void request_frame_window(const FrameWindowRequest& request) override;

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
  // One task on the window thread for the whole line.
  void polyline(int unit, std::span<const Point> points) override;
  void set_text_rotation(int unit, int tenths_of_degree) override;
  void draw_text(int unit, Point at, std::string_view latin1) override;
  int text_extent(int unit, std::string_view latin1) override;
  void set_pixel(int unit, Point p, RgbColour colour) override;
  RgbColour get_pixel(int unit, Point p) override;
  // One task on the window thread for the whole band.
  void invert_dotted_band(int unit, Point top_left, Point bottom_right, int spacing) override;
  // The calls in between are held on the program thread; when they are those that drew the kept
  // picture of the window, the window thread puts that picture back instead of painting them.
  void begin_repeatable_drawing(int unit) override;
  std::uint64_t end_repeatable_drawing(int unit) override;
  // The kept picture's calls count as made: it is put back at the end.
  bool repeat_drawing(int unit, std::uint64_t kept) override;
  // How many times a kept picture was put back (for tests).
  int pictures_put_back() const { return pictures_put_back_; }
  std::optional<MouseEvent> wait_mouse(int unit, int mask) override;

  bool append_menu(int menu, std::string_view text, int flags, MenuCallback callback) override;
  bool insert_menu(int menu, int item, std::string_view text, int flags, MenuCallback callback) override;
  bool delete_menu(int menu, int item) override;
  bool modify_menu_flags(int menu, int item, int flags) override;
  bool modify_menu_text(int menu, int item, std::string_view text) override;
  bool register_mouse(int unit, int mask, MouseCallback callback) override;
  bool has_pointer() const override { return true; }
  void unregister_mouse(int unit, int mask) override;
  void post(std::function<void()> task) override;

  MessageBoxAnswer message_box(std::string_view text, std::string_view caption, MessageBoxKind kind) override;
  void set_about_text(std::string_view text) override;
  std::optional<std::string> file_dialog(const FileDialogRequest& request) override;
  // Push buttons with a change callback run it; any other push button closes the dialog.
  int show_modal(Dialog& dialog) override;
  bool dialogs_answerable() const override { return !inbox_.closed(); }
  // Showing a dialog that is already shown brings the program's changes to its controls.
  bool show_modeless(Dialog& dialog) override;
  void close_modeless(Dialog& dialog) override;

private:
  // A dialog the program shows, as the program thread keeps it.
  struct ShownDialog {
    Dialog* dialog = nullptr;
    bool modal = false;
    std::optional<int> result;  // the id that closed a modal dialog
  };

  // A drawing call without a result: a clear, a colour, a line style, a move, a line, a polygon,
  // a polyline, a pixel, a text, its rotation or its font. Drawing calls in a row travel to the
  // window thread as one batch.
  struct Stroke;
  struct StrokeBatch;
  // Drawing calls held between begin_repeatable_drawing and its end.
  struct HeldDrawing;
  // The calls that drew a window's kept picture, and what they started from.
  struct KeptDrawing;

  // Runs `f` on the window thread and waits for its result.
  template <class F>
  auto on_window(F&& f) const;
  // Hands `f` to the window thread without waiting (calls without a result keep their order);
  // held drawing calls go first unless `keep_holding`.
  template <class F>
  void later_on_window(F&& f, bool keep_holding = false) const;
  // Hands a drawing call with its points to the window thread without waiting, in the batch of
  // drawing calls that ends the calls handed over so far, or in a new one.
  void later_stroke(const Stroke& stroke, std::span<const Point> points = {}, std::string_view text = {}) const;
  // A batch of drawing calls handed to the window thread after the calls handed over so far;
  // `reuse`: emptied and used again once painted.
  void hand_over(std::shared_ptr<StrokeBatch> batch, bool reuse) const;
  std::shared_ptr<StrokeBatch> spare_batch() const;
  bool on_window_thread() const { return std::this_thread::get_id() == window_thread_; }
  // Program thread: the held calls go to the window thread as they came, and no longer are held.
  void stop_holding() const;
  // Under later_mutex_: makes sure that an event to run the calls is on its way.
  void wake_window_thread() const;
  // Window thread: the calls handed over so far, in order.
  void run_later() const;
  // Window thread: the strokes of a batch, in order.
  void paint(const StrokeBatch& batch) const;

  // Program thread: a user's change in a shown dialog, then its callback.
  void dialog_event(const DialogEvent& event);
  int open_dialog(Dialog& dialog, bool modal);

  std::thread::id window_thread_;
  ProgramInbox inbox_;  // what the window thread hands to the program thread; it locks itself
  // The calls handed to the window thread and not yet run there; true while an event to run them
  // is on its way. Both threads touch them under the lock.
  mutable BriefLock later_mutex_;
  mutable std::vector<std::function<void()>> later_;
  mutable bool later_posted_ = false;
  mutable StrokeBatch* open_batch_ = nullptr;  // the batch that is the last of later_, if it is one
  mutable std::vector<std::shared_ptr<StrokeBatch>> spare_batches_;  // painted, emptied, to be used again
  std::unique_ptr<FrameWindow> window_;
  // Counts the calls that change how the same drawing calls paint (palette, background, window
  // size, a new window); a kept picture serves only while it stays the same.
  std::atomic<std::uint64_t> paint_setting_changes_{0};

  // --- program thread only ---
  // The font of each graphics window opened through this frame, as the program's calls set it;
  // made on this thread, for measuring texts here.
  std::map<int, QFont> canvas_fonts_;
  std::deque<std::string> typed_lines_;
  std::optional<MouseEvent> click_;
  std::map<int, ShownDialog> dialogs_;  // by key
  mutable std::unique_ptr<HeldDrawing> held_;       // while drawing calls are held
  std::map<int, std::shared_ptr<const KeptDrawing>> kept_;  // by unit
  int pictures_put_back_ = 0;
  std::uint64_t kept_count_ = 0;
  int next_dialog_key_ = 1;
};

}  // namespace tarvo
