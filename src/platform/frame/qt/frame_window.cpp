// The desktop frame's main window: child windows in a multiple-document area, bound to units,
// with their configuration records, placement in text cells, colours, drawing and mouse events;
// menus, boxes and dialogs. Runs on the window thread only.
#include "platform/frame/qt/frame_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/command_window.h"
#include "platform/frame/qt/dialog_box.h"
#include "platform/frame/qt/font_choice.h"
#include "platform/frame/qt/menu_bar.h"
#include "platform/frame/qt/qt_text.h"

namespace tarvo {

namespace {

// The frame window at most this size, in pixels; smaller when the screen is.
constexpr int FRAME_WIDTH = 1280;
constexpr int FRAME_HEIGHT = 1024;
// Larger pictures are refused: a configuration asking for them fails.
constexpr int MAX_PICTURE_SIDE = 8192;

// Colour indices a window shows before the program remaps them.
constexpr RgbColour STANDARD_COLOURS[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Qt separates the patterns of one filter with blanks, so semicolons become blanks. The
// parenthesised patterns are appended unless the name already ends with them. Example: "Text
// files" with "*.txt;*.log" gives "Text files (*.txt *.log)".
QString name_filter(const std::string& name, const std::string& pattern) {
  const QString text = to_qstring(name);
  QString patterns = to_qstring(pattern);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  const QString suffix = "(" + patterns + ")";
  return text.endsWith(suffix) ? text : text + " " + suffix;
}

// Values outside the int16 range saturate instead of wrapping. For example, 40000 becomes 32767.
std::int16_t to_int16(int value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }

}  // namespace

// The height comes from extendfontsize when it unpacks to a positive height, otherwise from
// fontsize. Failing both it stays 0, which make_font turns into the default height. An empty
// family name becomes DEFAULT_FAMILY in make_font.
QFont config_font(const WindowConfig& config) {
  FontRequest request;
  request.family = to_latin1(record_text(config.extendfontname.view()));
  if (config.extendfontsize > 0 && font_height(config.extendfontsize) > 0)
    request.height = font_height(config.extendfontsize);
  else if (config.fontsize > 0 && font_height(config.fontsize) > 0)
    request.height = font_height(config.fontsize);
  return make_font(request);
}

FrameWindow::FrameWindow(Hooks hooks, std::string screenshot_file)
    : hooks_(std::move(hooks)), screenshot_file_(std::move(screenshot_file)), mdi_(new QMdiArea(this)) {
  setWindowTitle("Tarvo");
  setCentralWidget(mdi_);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  // Menu actions are posted to the program thread with merge key 0, so none of them replaces
  // another.
  menus_ = std::make_unique<MenuBar>(menuBar(), [this](std::function<void()> task) { hooks_.post(std::move(task), 0); });
  menuBar()->installEventFilter(this);
  // The frame's own menus, until the program builds its menus in their places.
  menus_->add_frame_menu("File", {{"Exit", [this] { close(); }}});
  menus_->add_frame_menu("Window", {{"Tile", [this] { mdi_->tileSubWindows(); }},
                                    {"Cascade", [this] { mdi_->cascadeSubWindows(); }}});
  menus_->add_frame_menu("Help", {{"About", [this] {
                                     QMessageBox::about(this, "About", about_text_.isEmpty() ? "Tarvo" : about_text_);
                                   }}});

  // The command window's typed lines go to the program as Latin-1.
  command_window_ = new CommandWindow([this](const QString& line) { hooks_.line_typed(to_latin1(line)); });
  // command_ is the UnitWindow without a canvas. window() returns it for any unit that has no
  // child window.
  command_.sub = add_sub_window(command_window_, "Tarvo");
  command_.cell = command_window_->cell();

  QSize size(FRAME_WIDTH, FRAME_HEIGHT);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
  show();
  // The command window is sized to 105 columns by 25 rows, plus its sub-window frame.
  command_.sub->resize(command_window_->size_for_cells(105, 25) + decoration(command_.sub));
  command_.sub->show();
  // The command window's record is taken only after the frame has been sized and shown, because
  // default_config measures the area's viewport.
  command_.config = default_config();
  mdi_->setActiveSubWindow(command_.sub);
  command_window_->setFocus();
}

FrameWindow::~FrameWindow() = default;

QMdiSubWindow* FrameWindow::add_sub_window(QWidget* content, const QString& title) {
  // The close button hint is not among these flags, and the event filter below also refuses Close
  // events for sub-windows.
  QMdiSubWindow* sub = mdi_->addSubWindow(content, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                       Qt::WindowMinMaxButtonsHint);
  sub->setWindowTitle(title);
  // Child windows stay open while the frame lives; their keys go to the input line.
  sub->installEventFilter(this);
  // The command window's own widgets handle their keys themselves. For any other content, it and
  // the child widgets it has now send their keys through eventFilter.
  if (content != command_window_) {
    content->installEventFilter(this);
    for (QWidget* inner : content->findChildren<QWidget*>()) inner->installEventFilter(this);
  }
  return sub;
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && qobject_cast<QMdiSubWindow*>(watched) != nullptr) {
    event->ignore();
    return true;
  }
  // A menu closed with Escape leaves the menu bar in its keyboard mode, where it takes the focus:
  // the keys typed next would pick menus and Return would open one again. Once no menu is open the
  // focus goes back to the input line, which ends that mode.
  if (watched == menuBar() && event->type() == QEvent::FocusIn) {
    // The check runs from the event loop after the focus change, once a menu that is opening or
    // closing has settled. Only then is it known whether a popup is still open.
    QTimer::singleShot(0, this, [this] {
      if (QApplication::activePopupWidget() == nullptr && menuBar()->hasFocus()) focus_input_line();
    });
  }
  // Keys typed while a graphics window or the info box is active belong to the next command line:
  // only the command window takes typing.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    QLineEdit* input = command_window_->input();
    auto* widget = qobject_cast<QWidget*>(watched);
    // Objects that are not widgets, and every part of the command window, keep their key events.
    const bool command_side = widget == nullptr || widget == command_.sub || widget == command_window_ ||
                              command_window_->isAncestorOf(widget);
    if (!command_side) {
      if (event->type() == QEvent::KeyPress) focus_input_line();
      // The same event is delivered to the input line at once, and returning true stops it at its
      // original target. Key releases are forwarded too, but only a press moves the focus.
      QCoreApplication::sendEvent(input, event);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  // Open dialog boxes are hidden, not deleted, before the program is told that the frame has
  // closed.
  for (auto& [key, box] : dialogs_)
    if (box) box->hide();
  event->accept();
  hooks_.closed();
}

FrameWindow::UnitWindow& FrameWindow::window(int unit) {
  // Unknown units, the command window's unit among them, resolve to command_. Setters given such a
  // unit act on the command window.
  auto it = children_.find(unit);
  return it == children_.end() ? command_ : it->second;
}

const FrameWindow::UnitWindow& FrameWindow::window(int unit) const {
  auto it = children_.find(unit);
  return it == children_.end() ? command_ : it->second;
}

CanvasWindow* FrameWindow::canvas(int unit) const {
  // Unlike window(), this returns nullptr for the command window and for units without a child
  // window.
  auto it = children_.find(unit);
  return it == children_.end() ? nullptr : it->second.canvas;
}

QMdiSubWindow* FrameWindow::sub_window(int unit) const { return window(unit).sub; }

DialogBox* FrameWindow::dialog_box(int key) const {
  auto it = dialogs_.find(key);
  return it == dialogs_.end() ? nullptr : it->second.data();
}

// This works like canvas(), but for a window opened with focus_on_io it first brings the window
// forward and makes it the focus unit. Later get_config and set_config calls then act on it.
// Operations that put output in a window use this, while state setters use canvas() and raise
// nothing.
CanvasWindow* FrameWindow::drawn(int unit) {
  auto it = children_.find(unit);
  if (it == children_.end()) return nullptr;
  UnitWindow& w = it->second;
  if (w.focus_on_io && mdi_->activeSubWindow() != w.sub) {
    mdi_->setActiveSubWindow(w.sub);
    focus_unit_ = unit;
  }
  return w.canvas;
}

QColor FrameWindow::palette_colour(const UnitWindow& w, int index) const {
  auto it = w.palette.find(index);
  // A remapped index wins. Otherwise indices 0 to 15 take the standard colours, and any other
  // index is black.
  if (it != w.palette.end()) return to_qcolor(it->second);
  return to_qcolor(index >= 0 && index < 16 ? STANDARD_COLOURS[index] : 0);
}

QSize FrameWindow::frame_size() const { return mdi_->viewport()->size(); }

QSize FrameWindow::decoration(QMdiSubWindow* sub) const {
  // The sub-window's contents margins are its frame and title bar. Adding them to a content size
  // gives the sub-window's outer size.
  const QMargins m = sub->contentsMargins();
  return {m.left() + m.right(), m.top() + m.bottom()};
}

// The record of a window as the frame makes it: the whole frame, in cells of the default font.
WindowConfig FrameWindow::default_config() const {
  // The pixel size of a new record is the whole area's viewport, and its cells are those of the
  // command window's font.
  const QSize frame = frame_size();
  const QSize cell = command_.cell;
  return new_window_config(frame.width(), frame.height(), cell.width(), cell.height(), DEFAULT_FONT_HEIGHT);
}

bool FrameWindow::open_child(int unit, const QString& name, bool focus_on_io) {
  // A unit that is already open is left unchanged, so its first name and focus_on_io setting stay.
  if (children_.count(unit) != 0) return true;
  UnitWindow w;
  w.config = default_config();
  w.cell = command_.cell;
  w.focus_on_io = focus_on_io;
  const QSize size(w.config.numxpixels, w.config.numypixels);
  w.canvas = new CanvasWindow(size, [this, unit](int event, int key_state, QPoint at) {
    mouse_event(unit, event, key_state, at);
  });
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(w.canvas);
  w.sub = add_sub_window(scroll, name);
  // The canvas has the whole frame's size, but its sub-window shows at most half of the frame and
  // scrolls the rest. With a 1200x900 area the canvas is 1200x900 and the shown part is 600x450,
  // plus the frame.
  w.sub->resize(size.boundedTo(frame_size() / 2) + decoration(w.sub));
  w.sub->show();
  children_.emplace(unit, std::move(w));
  return true;
}

bool FrameWindow::is_open(int unit) const { return children_.count(unit) != 0; }

void FrameWindow::focus(int unit) {
  // focus_unit_ is set even for a unit without a child window, which then acts as the command
  // window. Only the command window is given keyboard focus here.
  focus_unit_ = unit;
  UnitWindow& w = window(unit);
  mdi_->setActiveSubWindow(w.sub);
  if (w.canvas == nullptr) command_window_->setFocus();
}

WindowConfig FrameWindow::get_config() const { return window(focus_unit_).config; }

// Negative fields mean "choose for me", and they are filled in this order. Columns come from
// pixels, or from the frame, and pixels from columns. Example: with cell 8x16, numxpixels 640 and
// numtextcols -1, the result is 80 columns. With numypixels -1 and 25 rows, the result is 400
// pixels. c is written back, so the caller sees what was chosen, even when the call fails.
bool FrameWindow::set_config(WindowConfig& c) {
  UnitWindow& w = window(focus_unit_);
  const QFont font = config_font(c);
  const QSize cell = cell_size(font);
  const QSize frame = frame_size();
  if (c.numtextcols < 0) c.numtextcols = to_int16((c.numxpixels > 0 ? c.numxpixels : frame.width()) / cell.width());
  if (c.numtextrows < 0) c.numtextrows = to_int16((c.numypixels > 0 ? c.numypixels : frame.height()) / cell.height());
  if (c.numxpixels < 0) c.numxpixels = to_int16(c.numtextcols * cell.width());
  if (c.numypixels < 0) c.numypixels = to_int16(c.numtextrows * cell.height());
  // A record with any size field not positive is refused, and the window keeps its old record.
  if (c.numtextcols <= 0 || c.numtextrows <= 0 || c.numxpixels <= 0 || c.numypixels <= 0) return false;
  // The picture limit applies to graphics windows only, since the command window keeps no picture.
  if (w.canvas != nullptr && (c.numxpixels > MAX_PICTURE_SIDE || c.numypixels > MAX_PICTURE_SIDE)) return false;
  const WindowConfig chosen = default_config();
  if (c.numcolors < 0) c.numcolors = chosen.numcolors;
  if (c.bitsperpixel < 0) c.bitsperpixel = chosen.bitsperpixel;
  if (c.numvideopages < 0) c.numvideopages = chosen.numvideopages;
  for (std::int16_t* field : {&c.mode, &c.adapter, &c.monitor, &c.memory, &c.environment})
    if (*field < 0) *field = 0;
  // fontsize packs the cell width and the pixel height of the font actually made, and
  // extendfontsize copies it when it was not given.
  if (c.fontsize < 0) c.fontsize = pack_font_size(cell.width(), font.pixelSize());
  if (c.extendfontsize < 0) c.extendfontsize = c.fontsize;

  w.config = c;
  w.cell = cell;
  const QString title = record_text(c.title.view());
  if (!title.isEmpty()) w.sub->setWindowTitle(title);
  if (w.canvas != nullptr) {
    w.canvas->set_font(font);
    w.canvas->resize_image(QSize(c.numxpixels, c.numypixels));
  } else {
    command_window_->set_text_font(font);
    // For the command window the record's row count sets how many lines it keeps.
    command_window_->set_scrollback(c.numtextrows);
  }
  return true;
}

WindowPlacement FrameWindow::get_size(int unit) {
  // A negative unit asks for the frame itself, in pixels: origin 0,0, then height and width.
  if (unit < 0) {
    const QSize frame = frame_size();
    return {4, 0, 0, frame.height(), frame.width()};
  }
  const UnitWindow& w = window(unit);
  const QRect outer = w.sub->geometry();
  const QSize content = w.canvas != nullptr ? w.sub->widget()->size() : command_window_->cells_shown();
  const QSize cells = w.canvas != nullptr ? QSize(content.width() / w.cell.width(), content.height() / w.cell.height())
                                          : content;
  // Positions count in the window's own cells. A sub-window at (160, 96) with 8x16 cells reports x
  // 20 and y 6. The 4 leads each result as the code gives it.
  return {4, outer.x() / w.cell.width(), outer.y() / w.cell.height(), cells.height(), cells.width()};
}

void FrameWindow::set_size(int unit, const WindowPlacement& p) {
  UnitWindow& w = window(unit);
  // For a graphics window the content is whole cells, except that asking for every whole cell
  // shows the whole picture. A picture 645 pixels wide with 8-pixel cells has 80 whole cells:
  // width 80 gives 645 pixels, and width 79 gives 632.
  QSize content = command_window_->size_for_cells(p.width, p.height);
  if (w.canvas != nullptr) {
    // Asking for all whole cells of the picture shows all of it, a last part of a cell too.
    const QSize picture = w.canvas->image().size();
    content = {p.width >= picture.width() / w.cell.width() ? picture.width() : p.width * w.cell.width(),
               p.height >= picture.height() / w.cell.height() ? picture.height() : p.height * w.cell.height()};
  }
  QSize outer = content + decoration(w.sub);
  QPoint at(p.x * w.cell.width(), p.y * w.cell.height());
  // The window stays inside the frame: one that would reach beyond the frame's right or lower edge
  // moves left or up as far as it must (a screen smaller than the layout was made for shows the
  // whole picture, its axis labels too), and only what the frame cannot hold at all is cut.
  const QSize area = frame_size();
  // The least size is 160x120, or the whole area when that is smaller.
  const QSize least(std::min(160, area.width()), std::min(120, area.height()));
  // The position is clamped so the window fits inside the area. With an 800-pixel area, a
  // 500-pixel window asked at x 400 moves to 300, and one wider than the area goes to 0.
  at.setX(std::clamp(at.x(), 0, std::max(area.width() - std::max(outer.width(), least.width()), 0)));
  at.setY(std::clamp(at.y(), 0, std::max(area.height() - std::max(outer.height(), least.height()), 0)));
  // The size is then cut to the room right of and below the position, but it never becomes smaller
  // than the least size.
  outer = outer.boundedTo(QSize(area.width() - at.x(), area.height() - at.y())).expandedTo(least);
  w.sub->setGeometry(QRect(at, outer));
}

void FrameWindow::place_frame(const FrameWindowRequest& request) {
  // A maximised request ignores the position and size it carries.
  if (request.maximised) {
    showMaximized();
    return;
  }
  showNormal();
  move(request.left, request.top);
  resize(request.width, request.height);
}

void FrameWindow::clear(int unit) {
  // Clearing goes through drawn(), so a focus_on_io canvas comes forward. Any other unit clears
  // the command window.
  if (CanvasWindow* canvas = drawn(unit))
    canvas->clear();
  else
    command_window_->clear();
}

// Only later index lookups see the new colour. Nothing already drawn changes, and an unknown unit
// changes the command window's palette.
void FrameWindow::remap_palette(int unit, int index, RgbColour colour) { window(unit).palette[index] = colour; }

void FrameWindow::set_background(int unit, RgbColour colour) {
  if (CanvasWindow* c = canvas(unit))
    c->set_background(to_qcolor(colour));
  else
    command_window_->set_background(to_qcolor(colour));
}

void FrameWindow::set_background_index(int unit, int index) {
  // The index is resolved through the unit's palette, then passed on as the resulting RGB colour.
  set_background(unit, to_rgb(palette_colour(window(unit), index).rgb()));
}

void FrameWindow::set_text_colour(int unit, RgbColour colour) {
  if (CanvasWindow* c = canvas(unit))
    c->set_text_colour(to_qcolor(colour));
  else
    command_window_->set_text_colour(to_qcolor(colour));
}

void FrameWindow::set_text_colour_index(int unit, int index) {
  set_text_colour(unit, to_rgb(palette_colour(window(unit), index).rgb()));
}

// This is the number of installed font families, and never less than 1.
int FrameWindow::load_fonts() const { return std::max(static_cast<int>(QFontDatabase::families().size()), 1); }

// A description that cannot be parsed gives -1. Otherwise the result is 0, and the font is applied
// to graphics windows only. The command window keeps its font.
int FrameWindow::choose_font(int unit, std::string_view description) {
  const std::optional<FontRequest> request = parse_font_description(description);
  if (!request) return -1;
  if (CanvasWindow* c = canvas(unit)) c->set_font(make_font(*request));
  return 0;
}

void FrameWindow::write_text(int unit, const QString& text, bool end_line) {
  if (CanvasWindow* canvas = drawn(unit))
    canvas->write_text(text, end_line);
  else
    command_window_->write(text, end_line);
}

void FrameWindow::end_open_line(int unit) {
  // Graphics windows have no open text line to end.
  if (canvas(unit) == nullptr) command_window_->end_open_line();
}

void FrameWindow::focus_input_line() {
  if (mdi_->activeSubWindow() != command_.sub) mdi_->setActiveSubWindow(command_.sub);
  command_window_->input()->setFocus(Qt::OtherFocusReason);
}

void FrameWindow::begin_line_wait() {
  waiting_for_line_ = true;
  focus_input_line();
  // Only the first wait for a line takes the screenshot. take_screenshot then closes the frame, so
  // the run ends through closeEvent.
  if (!screenshot_file_.empty() && !screenshot_taken_) {
    screenshot_taken_ = true;
    // Let the windows finish painting what the program wrote before the picture is taken.
    QTimer::singleShot(300, this, [this] { take_screenshot(); });
  }
}

void FrameWindow::line_taken(const QString& line) {
  waiting_for_line_ = false;
  command_window_->show_answer(line);
}

void FrameWindow::take_screenshot() {
  // The grab covers the frame window with all its child windows. The frame is closed whether or
  // not saving succeeded.
  if (!grab().save(QString::fromStdString(screenshot_file_), "PNG"))
    std::fprintf(stderr, "tarvo: cannot write the screenshot %s\n", screenshot_file_.c_str());
  close();
}

void FrameWindow::set_colour(int unit, RgbColour colour) {
  if (CanvasWindow* c = canvas(unit)) c->set_colour(to_qcolor(colour));
}

void FrameWindow::set_colour_index(int unit, int index) {
  if (CanvasWindow* c = canvas(unit)) c->set_colour(palette_colour(window(unit), index));
}

void FrameWindow::set_line_style(int unit, int mask) {
  if (CanvasWindow* c = canvas(unit)) c->set_line_style(mask);
}

void FrameWindow::move_to(int unit, Point p) {
  if (CanvasWindow* c = canvas(unit)) c->move_to({p.x, p.y});
}

void FrameWindow::line_to(int unit, Point p) {
  if (CanvasWindow* c = drawn(unit)) c->line_to({p.x, p.y});
}

void FrameWindow::polyline(int unit, std::span<const Point> points) {
  if (points.empty()) return;
  // The first point moves the pen without raising the window, so a single point only moves the
  // pen. The rest are drawn through drawn() as one chain from there, with corners_ reused as the
  // buffer.
  if (CanvasWindow* c = canvas(unit)) c->move_to({points.front().x, points.front().y});
  if (points.size() < 2) return;
  CanvasWindow* c = drawn(unit);
  if (c == nullptr) return;
  corners_.clear();
  for (const Point& p : points.subspan(1)) corners_.emplace_back(p.x, p.y);
  c->lines_to(corners_);
}

void FrameWindow::polygon(int unit, std::span<const Point> points, bool filled) {
  // Every point is a corner here, the first one included, unlike polyline.
  CanvasWindow* c = drawn(unit);
  if (c == nullptr) return;
  corners_.clear();
  for (const Point& p : points) corners_.emplace_back(p.x, p.y);
  c->polygon(corners_, filled);
}

void FrameWindow::keep_picture(int unit) {
  if (CanvasWindow* c = canvas(unit)) c->keep_picture();
}

bool FrameWindow::restore_picture(int unit) {
  // False when the unit has no graphics window or when restore_kept reports that nothing was
  // restored.
  CanvasWindow* c = drawn(unit);
  return c != nullptr && c->restore_kept();
}

void FrameWindow::set_text_rotation(int unit, int tenths_of_degree) {
  if (CanvasWindow* c = canvas(unit)) c->set_text_rotation(tenths_of_degree);
}

void FrameWindow::draw_text(int unit, Point at, const QString& text) {
  if (CanvasWindow* c = drawn(unit)) c->draw_text({at.x, at.y}, text);
}

int FrameWindow::text_extent(int unit, const QString& text) {
  if (CanvasWindow* c = canvas(unit)) return c->text_extent(text);
  // For the command window the extent is the character count times its cell width. Ten characters
  // with 8-pixel cells give 80.
  return static_cast<int>(text.size()) * command_.cell.width();
}

void FrameWindow::set_pixel(int unit, Point p, RgbColour colour) {
  if (CanvasWindow* c = drawn(unit)) c->set_pixel({p.x, p.y}, to_qcolor(colour));
}

void FrameWindow::invert_dotted_band(int unit, Point top_left, Point bottom_right, int spacing) {
  const std::vector<Point> dots = band_dots(top_left, bottom_right, spacing);
  // The dots are computed before drawn(), so an empty band neither raises the window nor draws.
  if (dots.empty()) return;
  CanvasWindow* c = drawn(unit);
  if (c == nullptr) return;
  std::vector<QPoint> points;
  points.reserve(dots.size());
  for (const Point& d : dots) points.emplace_back(d.x, d.y);
  c->invert_pixels(points);
}

RgbColour FrameWindow::get_pixel(int unit, Point p) {
  const CanvasWindow* c = canvas(unit);
  // A unit without a graphics window reads as colour 0.
  return c != nullptr ? to_rgb(c->pixel({p.x, p.y})) : 0;
}

// Only one click wait exists at a time, and a new call replaces the old one.
void FrameWindow::expect_click(int unit, int mask) { click_wait_ = ClickWait{unit, mask}; }

void FrameWindow::mouse_event(int unit, int event, int key_state, QPoint at) {
  const MouseEvent e{unit, event, key_state, at.x(), at.y()};
  // A matching wait takes the event alone. It goes to hooks_.clicked and not to the registered
  // callbacks, and the wait ends after this one click.
  if (click_wait_ && click_wait_->unit == unit && (click_wait_->mask & event) != 0) {
    click_wait_.reset();
    hooks_.clicked(e);
    return;
  }
  std::vector<MouseCallback> callbacks;
  // The matching callbacks are copied now. The program thread runs them later, all in one task,
  // even if the registrations change in the meantime.
  for (const auto& [mask, callback] : window(unit).mouse)
    if ((mask & event) != 0 && callback) callbacks.push_back(callback);
  if (callbacks.empty()) return;
  // Moves the program has not caught up with are replaced by the latest one.
  const int merge_key = event == MOUSE_MOVE ? unit + 1 : 0;
  hooks_.post([callbacks = std::move(callbacks), e] {
    for (const MouseCallback& callback : callbacks) callback(e);
  }, merge_key);
}

bool FrameWindow::register_mouse(int unit, int mask, MouseCallback callback) {
  // Only child windows take mouse callbacks. For the command window or an unknown unit the result
  // is false.
  auto it = children_.find(unit);
  if (it == children_.end()) return false;
  it->second.mouse.emplace_back(mask, std::move(callback));
  return true;
}

void FrameWindow::unregister_mouse(int unit, int mask) {
  auto it = children_.find(unit);
  if (it == children_.end()) return;
  // Every entry whose mask shares any bit with `mask` is removed as a whole. An entry for mask 3
  // goes when mask 1 is unregistered, and with it the bit-2 callback.
  std::erase_if(it->second.mouse, [mask](const auto& entry) { return (entry.first & mask) != 0; });
}

MessageBoxAnswer FrameWindow::message_box(const QString& text, const QString& caption, MessageBoxKind kind) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (kind) {
    case MessageBoxKind::Ok: buttons = QMessageBox::Ok; break;
    case MessageBoxKind::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageBoxKind::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MessageBoxKind::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  // An Ok box shows the information icon, and every other kind shows the question icon.
  QMessageBox box(kind == MessageBoxKind::Ok ? QMessageBox::Information : QMessageBox::Question, caption, text,
                  buttons, this);
  switch (box.exec()) {
    case QMessageBox::Ok: return MessageBoxAnswer::Ok;
    case QMessageBox::Yes: return MessageBoxAnswer::Yes;
    case QMessageBox::No: return MessageBoxAnswer::No;
    // Cancel, and closing the box without a button, both land here. A YesNo box answers No, and
    // any other kind answers Cancel, an Ok box included.
    default: return kind == MessageBoxKind::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Cancel;
  }
}

std::optional<std::string> FrameWindow::file_dialog(const FileDialogRequest& request) {
  QFileDialog dialog(this, to_qstring(request.title));
  // The same dialog everywhere; no question before overwriting and no check that the file
  // exists, since the callers decide that themselves.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const auto& [name, pattern] : request.filters) filters << name_filter(name, pattern);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.folder.empty()) dialog.setDirectory(to_qstring(request.folder));
  if (!request.default_name.empty()) dialog.selectFile(to_qstring(request.default_name));
  // Cancelling, or accepting with nothing selected, gives nullopt. Otherwise the first selected
  // path is returned as Latin-1.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return to_latin1(dialog.selectedFiles().first());
}

void FrameWindow::open_dialog(int key, const DialogView& view, bool modal) {
  auto* box = new DialogBox(key, view, hooks_.dialog_event, this);
  // Closing the box only hides it. It stays in dialogs_, and show_dialog_changes can show it again
  // until close_dialog removes it.
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  if (modal) box->setWindowModality(Qt::ApplicationModal);
  dialogs_[key] = box;
  box->show();
}

void FrameWindow::show_dialog_changes(int key, const std::vector<DialogControl>& changed, const std::string& title) {
  if (DialogBox* box = dialog_box(key)) {
    // show() brings back a box the user had closed. A key that has no box is ignored.
    box->show_changes(changed, title);
    box->show();
  }
}

void FrameWindow::close_dialog(int key) {
  auto it = dialogs_.find(key);
  if (it == dialogs_.end()) return;
  if (it->second) {
    it->second->hide();
    // deleteLater lets a signal handler of the box that is still running finish before the box is
    // deleted.
    it->second->deleteLater();
  }
  dialogs_.erase(it);
}

}  // namespace tarvo
