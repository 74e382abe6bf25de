// The desktop frame's calls carried between the program thread and the window thread. Calls
// with a result wait for the window thread; calls without one are queued in order. Waiting for
// a line, a click or a dialog's answer runs the tasks the window thread hands over.
#include "platform/frame/qt/qt_frame.h"

#include <QFontMetrics>
#include <QMetaObject>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/frame/qt/dialog_view.h"
#include "platform/frame/qt/font_choice.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/menu_bar.h"
#include "platform/frame/qt/qt_text.h"

namespace tarvo {

template <class F>
auto QtFrame::on_window(F&& f) const {
  using Result = std::invoke_result_t<F&>;
  if (on_window_thread()) return f();
  stop_holding();
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(window_.get(), [&f] { f(); }, Qt::BlockingQueuedConnection);
  } else {
    std::optional<Result> result;
    QMetaObject::invokeMethod(window_.get(), [&] { result.emplace(f()); }, Qt::BlockingQueuedConnection);
    return std::move(*result);
  }
}

struct QtFrame::Stroke {
  enum class Kind : std::uint8_t {
    Clear, Colour, ColourIndex, LineStyle, MoveTo, LineTo, Polygon, Polyline, Pixel, Rotation, Font, Text
  };
  Kind kind = Kind::MoveTo;
  bool filled = false;  // a polygon: filled, else outlined
  int unit = 0;
  std::uint32_t value = 0;  // the colour, the colour index, the style mask or the rotation
  Point at;                 // the point of a move, a line, a pixel or a text
  std::uint32_t first = 0;  // a polygon or polyline: its first point in the batch's points; a
                            // text or font: its index in the batch's texts
  std::uint32_t count = 0;  // the number of points
};

struct QtFrame::StrokeBatch {
  std::vector<Stroke> strokes;
  std::vector<Point> points;
  std::vector<std::string> texts;  // Latin-1

  // Empties the batch for use again; its lists keep their room.
  void clear() {
    strokes.clear();
    points.clear();
    texts.clear();
    in_force_.clear();
  }

  // Adds a call; `merge`: a colour or line style setting that changes nothing is left out.
  void add(const Stroke& stroke, std::span<const Point> corners, std::string_view text, bool merge = true) {
    using Kind = Stroke::Kind;
    if (merge && (stroke.kind == Kind::Colour || stroke.kind == Kind::ColourIndex || stroke.kind == Kind::LineStyle)) {
      if (!set_in_force(stroke)) return;
    }
    Stroke& added = strokes.emplace_back(stroke);
    added.count = static_cast<std::uint32_t>(corners.size());
    if (stroke.kind == Kind::Text || stroke.kind == Kind::Font) {
      added.first = static_cast<std::uint32_t>(texts.size());
      texts.emplace_back(text);
    } else {
      added.first = static_cast<std::uint32_t>(points.size());
      points.insert(points.end(), corners.begin(), corners.end());
    }
  }

  // Whether call k is `stroke` with these corners or this text (added without merging).
  bool is_call(std::size_t k, const Stroke& stroke, std::span<const Point> corners, std::string_view text) const {
    using Kind = Stroke::Kind;
    const Stroke& s = strokes[k];
    if (s.kind != stroke.kind || s.filled != stroke.filled || s.unit != stroke.unit || s.value != stroke.value ||
        s.at.x != stroke.at.x || s.at.y != stroke.at.y || s.count != corners.size())
      return false;
    if (s.kind == Kind::Text || s.kind == Kind::Font) return texts[s.first] == text;
    return std::equal(corners.begin(), corners.end(), points.begin() + static_cast<std::ptrdiff_t>(s.first),
                      [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; });
  }

  // Calls [0, n) of `o`.
  void assign_first(const StrokeBatch& o, std::size_t n) {
    clear();
    strokes.assign(o.strokes.begin(), o.strokes.begin() + static_cast<std::ptrdiff_t>(n));
    std::size_t p = 0, t = 0;
    for (const Stroke& s : strokes) {
      if (s.kind == Stroke::Kind::Text || s.kind == Stroke::Kind::Font)
        t = std::size_t{s.first} + 1;
      else
        p = std::size_t{s.first} + s.count;
    }
    points.assign(o.points.begin(), o.points.begin() + static_cast<std::ptrdiff_t>(p));
    texts.assign(o.texts.begin(), o.texts.begin() + static_cast<std::ptrdiff_t>(t));
  }

  // Whether the calls paint the same on `unit` whatever the window's drawing state before them,
  // but for its font and its paint settings: they begin with a clear of the window and set the
  // colour, the line style, the pen position and the text rotation before they draw with them.
  bool repeatable_on(int unit) const {
    using Kind = Stroke::Kind;
    if (strokes.empty() || strokes.front().kind != Kind::Clear) return false;
    bool colour = false, style = false, pen = false, rotation = false;
    for (const Stroke& s : strokes) {
      if (s.unit != unit) return false;
      switch (s.kind) {
        case Kind::Clear:
        case Kind::Pixel:
        case Kind::Font: break;
        case Kind::Colour:
        case Kind::ColourIndex: colour = true; break;
        case Kind::LineStyle: style = true; break;
        case Kind::MoveTo: pen = true; break;
        case Kind::Rotation: rotation = true; break;
        case Kind::LineTo:
          if (!colour || !style || !pen) return false;
          break;
        case Kind::Polyline:
          if (!colour || !style) return false;
          pen = true;
          break;
        case Kind::Polygon:
          if (!colour || (!s.filled && !style)) return false;
          break;
        case Kind::Text:
          if (!colour || !rotation) return false;
          break;
      }
    }
    return true;
  }

  // Takes a colour or a line style for its window; false when it adds no stroke: the same setting
  // is in force from earlier in the batch, or the setting just before it was not used and gives
  // way to it. Only drawing calls enter a batch, so nothing else can change what a setting means
  // (a palette change comes between two batches).
  bool set_in_force(const Stroke& setting) {
    const bool colour = setting.kind != Stroke::Kind::LineStyle;
    InForce& in_force = settings_of(setting.unit);
    std::optional<Stroke>& current = colour ? in_force.colour : in_force.style;
    if (current && current->kind == setting.kind && current->value == setting.value) return false;
    current = setting;
    if (strokes.empty()) return true;
    Stroke& last = strokes.back();
    const bool last_same_kind = colour ? last.kind == Stroke::Kind::Colour || last.kind == Stroke::Kind::ColourIndex
                                       : last.kind == Stroke::Kind::LineStyle;
    if (!last_same_kind || last.unit != setting.unit) return true;
    last = setting;
    return false;
  }

private:
  struct InForce {
    int unit = 0;
    std::optional<Stroke> colour;
    std::optional<Stroke> style;
  };
  InForce& settings_of(int unit) {
    for (InForce& s : in_force_)
      if (s.unit == unit) return s;
    return in_force_.emplace_back(InForce{unit, std::nullopt, std::nullopt});
  }
  std::vector<InForce> in_force_;  // per window: the colour and the line style set in the batch
};

struct QtFrame::KeptDrawing {
  std::uint64_t id = 0;
  bool focused = false;                      // the calls bring the window forward
  std::uint64_t changes = 0;
  QFont font;                                // the window's font before the calls
  QFont font_after;                          // and after them
  std::shared_ptr<const StrokeBatch> calls;  // as they came, without merging
};

struct QtFrame::HeldDrawing {
  int unit = 0;
  std::uint64_t changes = 0;  // paint_setting_changes_ when the holding began
  QFont font;                 // the window's font then
  // While the calls so far are the first `matched` calls of the kept drawing that can serve
  // them, they are only counted; `calls` holds them once they go another way.
  std::shared_ptr<const KeptDrawing> kept;
  std::size_t matched = 0;
  std::shared_ptr<StrokeBatch> calls;
  bool focused = false;  // the window was brought forward in between

  void add(const Stroke& stroke, std::span<const Point> points, std::string_view text) {
    if (kept) {
      const StrokeBatch& k = *kept->calls;
      if (matched < k.strokes.size() && k.is_call(matched, stroke, points, text)) {
        // The kept calls are read in order, long after they were written: ask for those a
        // few calls ahead now, so that they are at hand when their turn comes.
        __builtin_prefetch(k.strokes.data() + std::min(matched + 24, k.strokes.size() - 1));
        __builtin_prefetch(k.points.data() + std::min<std::size_t>(k.strokes[matched].first + 48, k.points.size()));
        ++matched;
        return;
      }
      calls->assign_first(k, matched);
      kept.reset();
    }
    calls->add(stroke, points, text, false);
  }
  // All calls in `calls`.
  void take_matched() {
    if (!kept) return;
    calls->assign_first(*kept->calls, matched);
    kept.reset();
  }
};

template <class F>
void QtFrame::later_on_window(F&& f, bool keep_holding) const {
  if (on_window_thread()) {
    f();
    return;
  }
  if (!keep_holding) stop_holding();
  std::lock_guard lock(later_mutex_);
  later_.emplace_back(std::forward<F>(f));
  open_batch_ = nullptr;  // drawing calls after this one make a new batch
  wake_window_thread();
}

void QtFrame::wake_window_thread() const {
  // The calls wait in one list that a single event hands over: a picture of many thousand strokes
  // wakes the window thread once, not once a stroke. An event posted later (a waiting call) comes
  // after that one, so the order of all calls is kept.
  if (later_posted_) return;
  later_posted_ = true;
  QMetaObject::invokeMethod(window_.get(), [this] { run_later(); }, Qt::QueuedConnection);
}

std::shared_ptr<QtFrame::StrokeBatch> QtFrame::spare_batch() const {
  // A batch painted before is taken again: its lists keep their room.
  std::lock_guard lock(later_mutex_);
  if (spare_batches_.empty()) return std::make_shared<StrokeBatch>();
  std::shared_ptr<StrokeBatch> batch = std::move(spare_batches_.back());
  spare_batches_.pop_back();
  return batch;
}

void QtFrame::hand_over(std::shared_ptr<StrokeBatch> batch, bool reuse) const {
  std::lock_guard lock(later_mutex_);
  later_.emplace_back([this, batch = std::move(batch), reuse] {
    paint(*batch);
    if (!reuse) return;
    batch->clear();
    std::lock_guard lock(later_mutex_);
    if (spare_batches_.size() < 4) spare_batches_.push_back(batch);
  });
  open_batch_ = nullptr;  // drawing calls after these make a new batch
  wake_window_thread();
}

void QtFrame::stop_holding() const {
  if (!held_) return;
  held_->take_matched();
  std::shared_ptr<StrokeBatch> calls = std::move(held_->calls);
  held_.reset();
  hand_over(std::move(calls), true);
}

void QtFrame::later_stroke(const Stroke& stroke, std::span<const Point> points, std::string_view text) const {
  if (on_window_thread()) {
    StrokeBatch one;
    one.add(stroke, points, text);
    paint(one);
    return;
  }
  if (held_) {
    if (stroke.unit == held_->unit) {
      held_->add(stroke, points, text);
      return;
    }
    stop_holding();
  }
  std::lock_guard lock(later_mutex_);
  if (open_batch_ == nullptr) {
    std::shared_ptr<StrokeBatch> batch;
    if (spare_batches_.empty()) {
      batch = std::make_shared<StrokeBatch>();
    } else {
      batch = std::move(spare_batches_.back());
      spare_batches_.pop_back();
    }
    open_batch_ = batch.get();
    later_.emplace_back([this, batch = std::move(batch)] {
      paint(*batch);
      batch->clear();
      std::lock_guard lock(later_mutex_);
      if (spare_batches_.size() < 4) spare_batches_.push_back(batch);
    });
    wake_window_thread();
  }
  open_batch_->add(stroke, points, text);
}

void QtFrame::begin_repeatable_drawing(int unit) {
  if (on_window_thread() || held_) return;
  const auto font = canvas_fonts_.find(unit);
  if (font == canvas_fonts_.end()) return;  // not a graphics window
  held_ = std::make_unique<HeldDrawing>();
  HeldDrawing& held = *held_;
  held.unit = unit;
  held.changes = paint_setting_changes_.load();
  held.font = font->second;
  held.calls = spare_batch();
  const auto kept = kept_.find(unit);
  if (kept != kept_.end() && kept->second->changes == held.changes && kept->second->font == held.font)
    held.kept = kept->second;
}

std::uint64_t QtFrame::end_repeatable_drawing(int unit) {
  if (!held_ || held_->unit != unit) return 0;
  HeldDrawing held = std::move(*held_);
  held_.reset();
  const QFont font_after = canvas_fonts_[unit];
  if (held.kept && held.matched == held.kept->calls->strokes.size() && held.changes == paint_setting_changes_.load()) {
    // The calls of the kept picture, all of them: it is put back (should the window have none
    // after all, it paints the calls).
    {
      std::lock_guard lock(later_mutex_);
      if (spare_batches_.size() < 4) spare_batches_.push_back(std::move(held.calls));
    }
    const std::uint64_t id = held.focused == held.kept->focused ? held.kept->id : 0;
    later_on_window([this, unit, drawing = std::move(held.kept)] {
      if (!window_->restore_picture(unit)) paint(*drawing->calls);
    });
    ++pictures_put_back_;
    return id;
  }
  held.take_matched();
  if (!held.calls->repeatable_on(unit) || held.changes != paint_setting_changes_.load()) {
    hand_over(held.calls, true);  // the kept picture, if any, still serves its own calls
    return 0;
  }
  const std::uint64_t id = ++kept_count_;
  kept_[unit] =
      std::make_shared<const KeptDrawing>(KeptDrawing{id, held.focused, held.changes, held.font, font_after, held.calls});
  hand_over(held.calls, false);  // the calls stay as they are: they are kept
  later_on_window([this, unit] { window_->keep_picture(unit); });
  return id;
}

bool QtFrame::repeat_drawing(int unit, std::uint64_t id) {
  // The held calls so far are none, and the kept picture can serve calls from here (the font and
  // the paint settings are those it began with): its calls count as made.
  if (!held_ || held_->unit != unit || !held_->kept || held_->kept->id != id || held_->matched != 0 || id == 0)
    return false;
  held_->matched = held_->kept->calls->strokes.size();
  canvas_fonts_[unit] = held_->kept->font_after;
  if (held_->kept->focused) focus(unit);
  return true;
}

void QtFrame::run_later() const {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(later_mutex_);
    calls.swap(later_);
    later_posted_ = false;
    open_batch_ = nullptr;
  }
  for (const auto& call : calls) call();
}

void QtFrame::paint(const StrokeBatch& batch) const {
  using Kind = Stroke::Kind;
  for (const Stroke& s : batch.strokes) {
    const std::span<const Point> points(batch.points.data() + s.first, s.count);
    switch (s.kind) {
      case Kind::Colour: window_->set_colour(s.unit, s.value); break;
      case Kind::ColourIndex: window_->set_colour_index(s.unit, static_cast<int>(s.value)); break;
      case Kind::LineStyle: window_->set_line_style(s.unit, static_cast<int>(s.value)); break;
      case Kind::MoveTo: window_->move_to(s.unit, s.at); break;
      case Kind::LineTo: window_->line_to(s.unit, s.at); break;
      case Kind::Polygon: window_->polygon(s.unit, points, s.filled); break;
      case Kind::Polyline: window_->polyline(s.unit, points); break;
      case Kind::Pixel: window_->set_pixel(s.unit, s.at, s.value); break;
      case Kind::Clear: window_->clear(s.unit); break;
      case Kind::Rotation: window_->set_text_rotation(s.unit, static_cast<int>(s.value)); break;
      case Kind::Font: window_->choose_font(s.unit, batch.texts[s.first]); break;
      case Kind::Text: window_->draw_text(s.unit, s.at, to_qstring(batch.texts[s.first])); break;
    }
  }
}

QtFrame::QtFrame(QtFrameOptions options) : window_thread_(std::this_thread::get_id()) {
  FrameWindow::Hooks hooks;
  hooks.post = [this](std::function<void()> task, int merge_key) { inbox_.post(std::move(task), merge_key); };
  hooks.line_typed = [this](std::string line) {
    inbox_.post([this, line = std::move(line)] { typed_lines_.push_back(line); });
  };
  hooks.clicked = [this](const MouseEvent& event) { inbox_.post([this, event] { click_ = event; }); };
  hooks.dialog_event = [this](const DialogEvent& event) { inbox_.post([this, event] { dialog_event(event); }); };
  hooks.closed = [this] { inbox_.close(); };
  window_ = std::make_unique<FrameWindow>(std::move(hooks), options.screenshot_file);
}

QtFrame::~QtFrame() = default;

// --- child windows ---

bool QtFrame::open_child(int unit, std::string_view name, bool focus_on_io) {
  ++paint_setting_changes_;
  bool made = false;
  const bool open = on_window([&] {
    made = !window_->is_open(unit);
    return window_->open_child(unit, to_qstring(name), focus_on_io);
  });
  if (open && made) canvas_fonts_[unit] = make_font({});  // as a new graphics window has it
  return open;
}

bool QtFrame::is_open(int unit) const {
  return on_window([&] { return window_->is_open(unit); });
}

void QtFrame::focus(int unit) {
  // The window that held drawing calls are for can come forward before they are painted.
  const bool held_window = held_ && held_->unit == unit;
  if (held_window) held_->focused = true;
  later_on_window([this, unit] { window_->focus(unit); }, held_window);
}

int QtFrame::focused_unit() const {
  return on_window([&] { return window_->focused_unit(); });
}

WindowConfig QtFrame::get_config() {
  return on_window([&] { return window_->get_config(); });
}

bool QtFrame::set_config(WindowConfig& config) {
  ++paint_setting_changes_;
  const WindowConfig asked = config;
  int unit = 0;
  const bool done = on_window([&] {
    unit = window_->focused_unit();
    return window_->set_config(config);
  });
  if (done && canvas_fonts_.count(unit) != 0) canvas_fonts_[unit] = config_font(asked);
  return done;
}

WindowPlacement QtFrame::get_size(int unit) {
  return on_window([&] { return window_->get_size(unit); });
}

void QtFrame::set_size(int unit, const WindowPlacement& placement) {
  ++paint_setting_changes_;
  later_on_window([this, unit, placement] { window_->set_size(unit, placement); });
}

void QtFrame::request_frame_window(const FrameWindowRequest& request) {
  later_on_window([this, request] { window_->place_frame(request); });
}

void QtFrame::clear(int unit) { later_stroke(Stroke{Stroke::Kind::Clear, false, unit, 0, {}}); }

void QtFrame::show_text_cursor(int /*unit*/, bool /*on*/) {
  // The command window's input line always shows its cursor; graphics windows have none.
}

// --- colours and fonts ---

void QtFrame::remap_palette(int unit, int index, RgbColour colour) {
  ++paint_setting_changes_;
  later_on_window([this, unit, index, colour] { window_->remap_palette(unit, index, colour); });
}

void QtFrame::set_background_rgb(int unit, RgbColour colour) {
  ++paint_setting_changes_;
  later_on_window([this, unit, colour] { window_->set_background(unit, colour); });
}

void QtFrame::set_background_index(int unit, int index) {
  ++paint_setting_changes_;
  later_on_window([this, unit, index] { window_->set_background_index(unit, index); });
}

void QtFrame::set_text_colour_rgb(int unit, RgbColour colour) {
  later_on_window([this, unit, colour] { window_->set_text_colour(unit, colour); });
}

void QtFrame::set_text_colour_index(int unit, int index) {
  later_on_window([this, unit, index] { window_->set_text_colour_index(unit, index); });
}

int QtFrame::load_fonts() {
  return on_window([&] { return window_->load_fonts(); });
}

int QtFrame::choose_font(int unit, std::string_view description) {
  // The answer depends on the text alone, so the program does not wait for the window thread.
  const std::optional<FontRequest> request = parse_font_description(description);
  if (!request) return -1;
  if (canvas_fonts_.count(unit) != 0) canvas_fonts_[unit] = make_font(*request);
  later_stroke(Stroke{Stroke::Kind::Font, false, unit, 0, {}}, {}, description);
  return 0;
}

// --- text ---

void QtFrame::write_text(int unit, std::string_view latin1, bool end_line) {
  later_on_window([this, unit, text = to_qstring(latin1), end_line] { window_->write_text(unit, text, end_line); });
}

void QtFrame::end_open_line(int unit) {
  later_on_window([this, unit] { window_->end_open_line(unit); });
}

std::optional<std::string> QtFrame::read_line(int /*unit*/, std::size_t max_length) {
  later_on_window([this] { window_->begin_line_wait(); });
  if (!inbox_.run_until([this] { return !typed_lines_.empty(); }, [this] { run_idle_work(); })) return std::nullopt;
  std::string line = std::move(typed_lines_.front());
  typed_lines_.pop_front();
  if (line.size() > max_length) line.resize(max_length);
  later_on_window([this, shown = to_qstring(line)] { window_->line_taken(shown); });
  return line;
}

// --- graphics ---

void QtFrame::set_colour_rgb(int unit, RgbColour colour) {
  later_stroke(Stroke{Stroke::Kind::Colour, false, unit, colour, {}});
}

void QtFrame::set_colour_index(int unit, int index) {
  later_stroke(Stroke{Stroke::Kind::ColourIndex, false, unit, static_cast<std::uint32_t>(index), {}});
}

void QtFrame::set_line_style(int unit, int mask) {
  later_stroke(Stroke{Stroke::Kind::LineStyle, false, unit, static_cast<std::uint32_t>(mask), {}});
}

void QtFrame::move_to(int unit, Point p) { later_stroke(Stroke{Stroke::Kind::MoveTo, false, unit, 0, p}); }

void QtFrame::line_to(int unit, Point p) { later_stroke(Stroke{Stroke::Kind::LineTo, false, unit, 0, p}); }

void QtFrame::polygon(int unit, const std::vector<Point>& points, bool filled) {
  later_stroke(Stroke{Stroke::Kind::Polygon, filled, unit, 0, {}}, points);
}

void QtFrame::set_text_rotation(int unit, int tenths_of_degree) {
  later_stroke(Stroke{Stroke::Kind::Rotation, false, unit, static_cast<std::uint32_t>(tenths_of_degree), {}});
}

void QtFrame::draw_text(int unit, Point at, std::string_view latin1) {
  later_stroke(Stroke{Stroke::Kind::Text, false, unit, 0, at}, {}, latin1);
}

int QtFrame::text_extent(int unit, std::string_view latin1) {
  // A graphics window's text is measured here, in the font the window will have when it comes
  // to this point: the program goes on while the window thread paints what came before.
  auto font = canvas_fonts_.find(unit);
  if (font != canvas_fonts_.end()) return QFontMetrics(font->second).horizontalAdvance(to_qstring(latin1));
  return on_window([&] { return window_->text_extent(unit, to_qstring(latin1)); });
}

void QtFrame::set_pixel(int unit, Point p, RgbColour colour) {
  later_stroke(Stroke{Stroke::Kind::Pixel, false, unit, colour, p});
}

RgbColour QtFrame::get_pixel(int unit, Point p) {
  return on_window([&] { return window_->get_pixel(unit, p); });
}

void QtFrame::polyline(int unit, std::span<const Point> points) {
  if (points.empty()) return;
  later_stroke(Stroke{Stroke::Kind::Polyline, false, unit, 0, {}}, points);
}

void QtFrame::invert_dotted_band(int unit, Point top_left, Point bottom_right, int spacing) {
  later_on_window([this, unit, top_left, bottom_right, spacing] {
    window_->invert_dotted_band(unit, top_left, bottom_right, spacing);
  });
}

std::optional<MouseEvent> QtFrame::wait_mouse(int unit, int mask) {
  click_.reset();
  later_on_window([this, unit, mask] { window_->expect_click(unit, mask); });
  if (!inbox_.run_until([this] { return click_.has_value(); }, [this] { run_idle_work(); })) return std::nullopt;
  const MouseEvent event = *click_;
  click_.reset();
  return event;
}

// --- menus and mouse callbacks ---

bool QtFrame::append_menu(int menu, std::string_view text, int flags, MenuCallback callback) {
  return on_window([&] { return window_->menus().append(menu, text, flags, std::move(callback)); });
}

bool QtFrame::insert_menu(int menu, int item, std::string_view text, int flags, MenuCallback callback) {
  return on_window([&] { return window_->menus().insert(menu, item, text, flags, std::move(callback)); });
}

bool QtFrame::delete_menu(int menu, int item) {
  return on_window([&] { return window_->menus().remove(menu, item); });
}

bool QtFrame::modify_menu_flags(int menu, int item, int flags) {
  return on_window([&] { return window_->menus().modify_flags(menu, item, flags); });
}

bool QtFrame::modify_menu_text(int menu, int item, std::string_view text) {
  return on_window([&] { return window_->menus().modify_text(menu, item, text); });
}

bool QtFrame::register_mouse(int unit, int mask, MouseCallback callback) {
  return on_window([&] { return window_->register_mouse(unit, mask, std::move(callback)); });
}

void QtFrame::unregister_mouse(int unit, int mask) {
  later_on_window([this, unit, mask] { window_->unregister_mouse(unit, mask); });
}

void QtFrame::post(std::function<void()> task) { inbox_.post(std::move(task)); }

// --- boxes and dialogs ---

MessageBoxAnswer QtFrame::message_box(std::string_view text, std::string_view caption, MessageBoxKind kind) {
  if (inbox_.closed()) {
    if (kind == MessageBoxKind::Ok) return MessageBoxAnswer::Ok;
    return kind == MessageBoxKind::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Cancel;
  }
  return on_window([&] { return window_->message_box(to_qstring(text), to_qstring(caption), kind); });
}

void QtFrame::set_about_text(std::string_view text) {
  later_on_window([this, about = to_qstring(text)] { window_->set_about_text(about); });
}

std::optional<std::string> QtFrame::file_dialog(const FileDialogRequest& request) {
  if (inbox_.closed()) return std::nullopt;
  return on_window([&] { return window_->file_dialog(request); });
}

int QtFrame::open_dialog(Dialog& dialog, bool modal) {
  const int key = next_dialog_key_++;
  dialogs_[key] = ShownDialog{&dialog, modal, std::nullopt};
  later_on_window([this, key, view = view_of(dialog), modal] { window_->open_dialog(key, view, modal); });
  return key;
}

int QtFrame::show_modal(Dialog& dialog) {
  if (inbox_.closed()) return DIALOG_CANCEL;
  const int key = open_dialog(dialog, true);
  inbox_.run_until([this, key] { return dialogs_.at(key).result.has_value(); }, [this] { run_idle_work(); });
  const int result = dialogs_.at(key).result.value_or(DIALOG_CANCEL);
  dialogs_.erase(key);
  later_on_window([this, key] { window_->close_dialog(key); });
  return result;
}

bool QtFrame::show_modeless(Dialog& dialog) {
  for (const auto& [key, shown] : dialogs_) {
    if (shown.dialog != &dialog || shown.modal) continue;
    later_on_window([this, key = key, controls = dialog.controls, title = dialog.title] {
      window_->show_dialog_changes(key, controls, title);
    });
    return true;
  }
  open_dialog(dialog, false);
  return true;
}

void QtFrame::close_modeless(Dialog& dialog) {
  for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
    if (it->second.dialog != &dialog || it->second.modal) continue;
    const int key = it->first;
    dialogs_.erase(it);
    later_on_window([this, key] { window_->close_dialog(key); });
    return;
  }
}

void QtFrame::dialog_event(const DialogEvent& event) {
  auto it = dialogs_.find(event.key);
  if (it == dialogs_.end()) return;  // closed meanwhile
  ShownDialog& shown = it->second;
  Dialog& dialog = *shown.dialog;
  switch (event.kind) {
    case DialogEvent::Kind::Closed:
      if (shown.modal)
        shown.result = DIALOG_CANCEL;
      else
        close_modeless(dialog);
      return;
    case DialogEvent::Kind::Pressed:
      if (!has_callback(dialog, event.control)) {
        if (shown.modal)
          shown.result = event.control;
        else
          close_modeless(dialog);
        return;
      }
      break;
    case DialogEvent::Kind::State:
    case DialogEvent::Kind::Text:
      take_user_change(dialog, event);
      break;
  }
  const std::vector<DialogControl> before = dialog.controls;
  const std::string title_before = dialog.title;
  dialog.run_callback(event.control);
  if (dialogs_.count(event.key) == 0) return;  // the callback closed the dialog
  std::vector<DialogControl> changed = changed_controls(before, dialog.controls);
  if (changed.empty() && dialog.title == title_before) return;
  later_on_window([this, key = event.key, changed = std::move(changed), title = dialog.title] {
    window_->show_dialog_changes(key, changed, title);
  });
}

}  // namespace tarvo
