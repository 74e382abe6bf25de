#include "platform/frame/terminal_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace tarvo {
namespace {

struct Terminal {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  explicit Terminal(const std::string& input = {}) : in(input) {}
};

TEST(TerminalFrame, CommandWindowConvertsBetweenLatin1AndUtf8) {
  Terminal t("Gr\xC3\xBC\xC3\x9F" "e\nzweite\n");
  t.frame.write_text(0, " Gr\xFC\xDF" "e", true);
  EXPECT_EQ(t.out.str(), " Grüße\n");
  EXPECT_EQ(t.frame.read_line(0, 256), std::optional<std::string>("Gr\xFC\xDF" "e"));
  EXPECT_EQ(t.frame.read_line(0, 3), std::optional<std::string>("zwe"));
  EXPECT_EQ(t.frame.read_line(0, 256), std::nullopt);
}

// The idle work runs each time before the frame reads a line, a scripted click's line among
// them, and not while the program goes on without input.
TEST(TerminalFrame, IdleWorkRunsBeforeEachLineIsRead) {
  std::istringstream in("::mouse 3 10 20\nfirst\nsecond\n");
  std::ostringstream out;
  TerminalFrame frame(in, out);
  int runs = 0;
  frame.set_idle_work([&] { ++runs; });
  frame.write_text(0, "no input here", true);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(frame.read_line(0, 80), "first");
  EXPECT_EQ(runs, 2);  // before the click's line and before the line read
  EXPECT_EQ(frame.read_line(0, 80), "second");
  EXPECT_EQ(runs, 3);
  frame.set_idle_work({});
  EXPECT_FALSE(frame.read_line(0, 80).has_value());
  EXPECT_EQ(runs, 3);
}

// A line the idle work writes after an open prompt brings the prompt back under it.
TEST(TerminalFrame, APromptComesBackUnderWhatTheIdleWorkWrote) {
  std::istringstream in("5\n");
  std::ostringstream out;
  TerminalFrame frame(in, out);
  frame.set_idle_work([&] { frame.write_text(0, " page file: write error", true); });
  frame.write_text(0, " Nummer: ", false);
  EXPECT_EQ(frame.read_line(0, 80), "5");
  EXPECT_EQ(out.str(), " Nummer:  page file: write error\n Nummer: ");
}

TEST(TerminalFrame, PromptStaysOnItsLine) {
  Terminal t("5\n");
  t.frame.write_text(0, " Element-Nr.:", false);
  EXPECT_EQ(t.out.str(), " Element-Nr.:");
  EXPECT_EQ(t.frame.read_line(0, 256), std::optional<std::string>("5"));
}

TEST(TerminalFrame, SetConfigFillsFieldsLeftToTheFrame) {
  Terminal t;
  WindowConfig full = t.frame.get_config();
  EXPECT_GT(full.numtextrows, 0);
  WindowConfig c = full;
  c.numxpixels = -1;
  c.numypixels = -1;
  c.numtextcols = 105;
  c.numtextrows = 501;
  c.fontsize = pack_font_size(8, 12);
  ASSERT_TRUE(t.frame.set_config(c));
  EXPECT_EQ(c.numxpixels, 105 * 8);
  EXPECT_EQ(c.numtextcols, 105);
  EXPECT_GT(c.numypixels, 0);
  EXPECT_EQ(t.frame.get_config().numtextcols, 105);
}

TEST(TerminalFrame, GraphicsAreRecordedPerWindow) {
  Terminal t;
  ASSERT_TRUE(t.frame.open_child(3, "USER", true));
  t.frame.set_colour_rgb(3, rgb(255, 0, 0));
  t.frame.move_to(3, {10, 20});
  t.frame.line_to(3, {30, 40});
  t.frame.draw_text(3, {5, 5}, "Q1");
  const auto& ops = t.frame.drawing(3);
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[2].kind, DrawKind::LineTo);
  EXPECT_EQ(ops[2].at.x, 30);
  EXPECT_EQ(ops[2].colour, 0x0000FFu);  // red in the low byte
  EXPECT_EQ(ops[3].text, "Q1");
  t.frame.clear(3);
  ASSERT_EQ(t.frame.drawing(3).size(), 1u);
  EXPECT_TRUE(t.frame.drawing(0).empty());
  EXPECT_EQ(t.out.str(), "");  // nothing of it reaches the command window
}

// A window keeps a bounded drawing since its last clear: what is drawn beyond the limit is left
// out (the pen still moves), and the next clear starts a drawing of its own.
TEST(TerminalFrame, AWindowsDrawingIsBounded) {
  Terminal t;
  ASSERT_TRUE(t.frame.open_child(3, "USER", true));
  t.frame.set_stroke_limit(5);
  t.frame.clear(3);
  t.frame.polyline(3, std::vector<Point>{{0, 0}, {10, 0}, {10, 10}});
  t.frame.polyline(3, std::vector<Point>{{0, 0}, {20, 0}, {20, 20}});  // would make 7
  t.frame.line_to(3, {30, 30});
  t.frame.draw_text(3, {5, 5}, "Q2");
  t.frame.move_to(3, {40, 40});
  ASSERT_EQ(t.frame.drawing(3).size(), 5u);
  EXPECT_EQ(t.frame.drawing(3)[4].kind, DrawKind::LineTo);
  EXPECT_EQ(t.frame.drawing(3)[4].at.x, 30);
  t.frame.clear(3);
  t.frame.line_to(3, {50, 50});
  ASSERT_EQ(t.frame.drawing(3).size(), 2u);
  EXPECT_EQ(t.frame.drawing(3)[1].at.x, 50);
}

// A picture as a redraw draws it: from a clear, with its colour, style, rotation and font set
// before it draws; and other drawing after it, which leaves the same state each time.
void draw_picture(TerminalFrame& f, int x = 90) {
  f.clear(3);
  f.set_colour_index(3, 40);
  f.set_line_style(3, 0xFFFF);
  f.polyline(3, std::vector<Point>{{10, 10}, {x, 10}, {x, 40}});
  f.polygon(3, std::vector<Point>{{0, 0}, {5, 0}, {5, 5}}, true);
  f.set_text_rotation(3, 900);
  f.choose_font(3, "t'Arial'h12b");
  f.draw_text(3, {10, 30}, "Q1");
}
void draw_over(TerminalFrame& f) {
  f.set_colour_rgb(3, rgb(0, 200, 0));
  f.move_to(3, {0, 50});
  f.line_to(3, {50, 50});
}

std::string operations_text(const std::vector<DrawOp>& ops) {
  std::ostringstream s;
  for (const DrawOp& op : ops) {
    s << static_cast<int>(op.kind) << ' ' << op.unit << ' ' << op.colour << ' ' << op.style << ' ' << op.at.x << ','
      << op.at.y << ' ' << op.filled << ' ' << op.text << ' ' << op.rotation << ':';
    for (const Point& p : op.points) s << ' ' << p.x << ',' << p.y;
    s << '\n';
  }
  return s.str();
}

// A kept drawing repeated as the first call after a begin leaves the window's drawing and state
// as the calls would; it is refused, with nothing done, when the window's state before it, its
// drawing since, the kept calls or the call's place differ, and a drawing is kept only when it
// begins with a clear and nothing but drawing on the window comes in between.
TEST(TerminalFrame, AKeptDrawingIsRepeatedOnlyWhereItsCallsWouldDrawTheSame) {
  Terminal kept, made;
  std::uint64_t id = 0;
  for (Terminal* t : {&kept, &made}) {
    ASSERT_TRUE(t->frame.open_child(3, "USER", true));
    t->frame.remap_palette(3, 40, rgb(255, 0, 0));
    draw_picture(t->frame);  // the state the drawing over the picture leaves, also before the first
    draw_over(t->frame);
    t->frame.begin_repeatable_drawing(3);
    t->frame.focus(3);
    draw_picture(t->frame);
    id = t->frame.end_repeatable_drawing(3);
    EXPECT_NE(id, 0u);
    draw_over(t->frame);
  }
  kept.frame.begin_repeatable_drawing(3);
  ASSERT_TRUE(kept.frame.repeat_drawing(3, id));
  EXPECT_EQ(kept.frame.end_repeatable_drawing(3), id);
  made.frame.begin_repeatable_drawing(3);
  made.frame.focus(3);
  draw_picture(made.frame);
  made.frame.end_repeatable_drawing(3);
  for (Terminal* t : {&kept, &made}) {
    t->frame.line_to(3, {60, 60});  // in the colour and from the pen the picture and the drawing over it left
    t->frame.set_colour_index(3, 40);
    t->frame.draw_text(3, {1, 1}, "R");  // in the rotation the picture left
  }
  EXPECT_EQ(operations_text(kept.frame.drawing(3)), operations_text(made.frame.drawing(3)));
  EXPECT_EQ(kept.frame.drawings_repeated(), 1);

  struct Refusal {
    const char* what;
    std::function<void(TerminalFrame&)> before;  // after a kept drawing and the drawing over it
    bool first = true;                           // the repeat comes first after the begin
  };
  const Refusal refusals[] = {
      {"another colour before", [](TerminalFrame& f) { f.set_colour_rgb(3, rgb(1, 2, 3)); }},
      {"a clear since", [](TerminalFrame& f) { f.clear(3); draw_over(f); }},
      {"a palette change since", [](TerminalFrame& f) { f.remap_palette(3, 41, rgb(1, 2, 3)); }},
      {"other calls kept since",
       [](TerminalFrame& f) {
         f.begin_repeatable_drawing(3);
         draw_picture(f, 91);
         f.end_repeatable_drawing(3);
         draw_over(f);
       }},
      {"a call before it", [](TerminalFrame&) {}, false},
  };
  for (const Refusal& r : refusals) {
    Terminal t;
    t.frame.open_child(3, "USER", true);
    draw_picture(t.frame);
    draw_over(t.frame);
    t.frame.begin_repeatable_drawing(3);
    draw_picture(t.frame);
    const std::uint64_t first = t.frame.end_repeatable_drawing(3);
    draw_over(t.frame);
    r.before(t.frame);
    t.frame.begin_repeatable_drawing(3);
    if (!r.first) t.frame.move_to(3, {1, 1});
    const std::string before = operations_text(t.frame.drawing(3));
    EXPECT_FALSE(t.frame.repeat_drawing(3, first)) << r.what;
    EXPECT_EQ(operations_text(t.frame.drawing(3)), before) << r.what;
    t.frame.end_repeatable_drawing(3);
    EXPECT_EQ(t.frame.drawings_repeated(), 0) << r.what;
  }

  // Not kept: a drawing that does not begin with its clear, or with another call in between.
  Terminal t;
  t.frame.open_child(3, "USER", true);
  t.frame.begin_repeatable_drawing(3);
  t.frame.set_colour_rgb(3, rgb(1, 2, 3));
  draw_picture(t.frame);
  EXPECT_EQ(t.frame.end_repeatable_drawing(3), 0u);
  t.frame.begin_repeatable_drawing(3);
  draw_picture(t.frame);
  t.frame.write_text(0, "between", true);
  EXPECT_EQ(t.frame.end_repeatable_drawing(3), 0u);
}

TEST(TerminalFrame, MenuAndMouseCallbacksRunWhileWaitingForALine) {
  Terminal t("::menu 1,1\nline\n");
  std::vector<std::string> trace;
  t.frame.append_menu(1, "Datei", MENU_ENABLED, {});  // behind the last menu: a new menu
  t.frame.append_menu(1, std::string("Status") + '\0', MENU_ENABLED, [&](bool) { trace.push_back("menu"); });
  EXPECT_FALSE(t.frame.insert_menu(3, 0, "Weit", MENU_ENABLED, {}));  // more than one behind the last
  EXPECT_EQ(t.frame.menus()[0].items[0].text, "Status");
  t.frame.register_mouse(3, MOUSE_LBUTTONDOWN, [&](const MouseEvent& e) { trace.push_back("click " + std::to_string(e.x)); });
  EXPECT_TRUE(t.frame.trigger_menu(1, 1));
  EXPECT_FALSE(t.frame.trigger_menu(1, 9));
  EXPECT_TRUE(t.frame.trigger_mouse({3, MOUSE_LBUTTONDOWN, KEY_LBUTTON, 7, 8}));
  EXPECT_FALSE(t.frame.trigger_mouse({3, MOUSE_RBUTTONDOWN, KEY_RBUTTON, 7, 8}));
  EXPECT_TRUE(trace.empty());  // queued, not run on the caller's stack
  EXPECT_EQ(t.frame.read_line(0, 256), std::optional<std::string>("line"));
  // The reserved line picked the item once more and never reached the reader.
  EXPECT_EQ(trace, (std::vector<std::string>{"menu", "click 7", "menu"}));
}

TEST(TerminalFrame, ClicksComeFromTheQueueOrFromInputLines) {
  Terminal t("oops\n120 45 2\n");
  t.frame.queue_click({3, MOUSE_LBUTTONDOWN, KEY_LBUTTON, 1, 2});
  auto first = t.frame.wait_mouse(3, MOUSE_LBUTTONDOWN | MOUSE_RBUTTONDOWN);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->x, 1);
  auto second = t.frame.wait_mouse(3, MOUSE_LBUTTONDOWN | MOUSE_RBUTTONDOWN);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->x, 120);
  EXPECT_EQ(second->event, MOUSE_RBUTTONDOWN);
  EXPECT_EQ(t.frame.wait_mouse(3, MOUSE_LBUTTONDOWN), std::nullopt);  // end of input
}

TEST(TerminalFrame, FileDialogAnswersFromALineAndCancelsAtEndOrBlank) {
  Terminal t("  /tmp/a b.mak \n\n");
  FileDialogRequest r;
  r.filters = {{"Makro", "*.mak"}};
  EXPECT_EQ(t.frame.file_dialog(r), std::optional<std::string>("/tmp/a b.mak"));
  EXPECT_EQ(t.frame.file_dialog(r), std::nullopt);
  EXPECT_EQ(t.frame.file_dialog(r), std::nullopt);
}

DialogControl control(int id, ControlKind kind, std::string text) {
  DialogControl c;
  c.id = id;
  c.kind = kind;
  c.text = std::move(text);
  return c;
}

TEST(TerminalFrame, ModalDialogTakesSettingsAndButtonFromALine) {
  Terminal t("1237=12 1242 1228\n\n");
  Dialog d;
  d.title = "Status";
  d.controls = {control(1228, ControlKind::DefaultPushButton, "OK"), control(1227, ControlKind::PushButton, "Abbruch"),
                control(1242, ControlKind::RadioButton, "Wolken"), control(1237, ControlKind::Edit, "")};
  std::vector<int> changed;
  d.callbacks.push_back({1237, [&](Dialog&, int id, int) { changed.push_back(id); }});
  d.callbacks.push_back({1242, [&](Dialog&, int id, int) { changed.push_back(id); }});
  EXPECT_EQ(t.frame.show_modal(d), 1228);
  EXPECT_EQ(d.control(1237)->text, "12");
  EXPECT_EQ(d.control(1242)->state, 1);
  EXPECT_EQ(changed, (std::vector<int>{1237, 1242}));
  EXPECT_EQ(t.frame.show_modal(d), 1228);          // empty answer: the default button
  EXPECT_TRUE(t.frame.dialogs_answerable());
  EXPECT_EQ(t.frame.show_modal(d), DIALOG_CANCEL);  // end of input
  EXPECT_FALSE(t.frame.dialogs_answerable());       // which no button's cancel is
}

TEST(TerminalFrame, AButtonWithACallbackActsAndTheDialogStays) {
  Terminal t("1300 1301\n1302\n1227\n");
  Dialog d;
  d.controls = {control(1227, ControlKind::PushButton, "Ende"), control(1300, ControlKind::PushButton, "lesen"),
                control(1301, ControlKind::PushButton, "setzen"), control(1302, ControlKind::PushButton, "aus")};
  d.control(1302)->enabled = false;
  std::vector<int> pressed;
  for (int id : {1300, 1301, 1302}) d.callbacks.push_back({id, [&](Dialog&, int c, int) { pressed.push_back(c); }});
  EXPECT_EQ(t.frame.show_modal(d), 1227);
  EXPECT_EQ(pressed, (std::vector<int>{1300, 1301}));  // a disabled button does nothing
}

TEST(TerminalFrame, MessageBoxAnswers) {
  Terminal t("j\nn\n");
  EXPECT_EQ(t.frame.message_box("Datei überschreiben?", "Tarvo", MessageBoxKind::YesNo), MessageBoxAnswer::Yes);
  EXPECT_EQ(t.frame.message_box("x", "Tarvo", MessageBoxKind::YesNo), MessageBoxAnswer::No);
  EXPECT_EQ(t.frame.message_box("x", "Tarvo", MessageBoxKind::OkCancel), MessageBoxAnswer::Cancel);
  EXPECT_EQ(t.frame.message_box("x", "Tarvo", MessageBoxKind::Ok), MessageBoxAnswer::Ok);
}

TEST(DottedBand, DotsEveryStepUpToTheFirstValueBeyondEachEdge) {
  auto has = [](const std::vector<Point>& dots, Point p) {
    return std::count_if(dots.begin(), dots.end(), [&](Point d) { return d.x == p.x && d.y == p.y; });
  };
  // Edges that the steps meet exactly: the bottom corners come twice (and so stay as they were).
  const std::vector<Point> exact = band_dots({10, 20}, {19, 29}, 3);
  EXPECT_EQ(exact.size(), 14u);
  EXPECT_EQ(has(exact, {19, 20}), 1);
  EXPECT_EQ(has(exact, {19, 29}), 2);
  EXPECT_EQ(has(exact, {10, 23}), 1);
  // Edges between two steps: the runs end at the first value beyond them.
  const std::vector<Point> beyond = band_dots({10, 20}, {20, 25}, 3);
  EXPECT_EQ(beyond.size(), 14u);
  EXPECT_EQ(has(beyond, {22, 25}), 1);
  EXPECT_EQ(has(beyond, {20, 26}), 1);
  EXPECT_EQ(has(beyond, {20, 20}), 0);
  for (auto [a, b] : {std::pair<Point, Point>{{10, 20}, {10, 29}}, {{10, 29}, {19, 20}}, {{19, 29}, {10, 20}}})
    EXPECT_TRUE(band_dots(a, b, 3).empty());
  // The terminal frame inverts the dots through its pixels, twice back to the picture.
  Terminal t;
  t.frame.set_pixel(3, {13, 20}, rgb(0, 0, 0));
  t.frame.invert_dotted_band(3, {10, 20}, {19, 29}, 3);
  EXPECT_EQ(t.frame.get_pixel(3, {13, 20}), rgb(255, 255, 255));
  EXPECT_EQ(t.frame.get_pixel(3, {10, 23}), rgb(0, 0, 0));
  t.frame.invert_dotted_band(3, {10, 20}, {19, 29}, 3);
  EXPECT_EQ(t.frame.get_pixel(3, {13, 20}), rgb(0, 0, 0));
  EXPECT_EQ(t.frame.get_pixel(3, {10, 23}), rgb(255, 255, 255));
}

}  // namespace
}  // namespace tarvo
