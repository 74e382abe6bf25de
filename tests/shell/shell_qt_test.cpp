// The mouse on the desktop frame (offscreen), each callback on the program thread: a click on an
// active button of the info window acts on it and redraws the button; a zoom box dragged over a
// phase-space diagram draws a dotted band that leaves the picture as it was where it has passed,
// and its release zooms the diagram.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/command_window.h"
#include "platform/frame/qt/dialog_box.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/plot_device.h"
#include "program/program.h"
#include "listing/info_box.h"
#include "plotlib/plot_attributes.h"
#include "session/info_buttons.h"
#include "session/main_program.h"
#include "session/menu_bar.h"
#include "session/status_dialog.h"
#include "interp/language_selection.h"
#include "online/start_hook.h"
#include "shell/window_services.h"
#include "support/test_program.h"
#include "support/desktop_pictures.h"
#include "support/display_list_text.h"
#include "support/event_pump.h"
#include "support/phase_space_picture.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

using testing::pump_until;

TEST(InfoBoxQt, ClickedButtonActsOnTheProgramThread) {
  testing::offscreen_application();
  QtFrame frame;
  auto program = Program::create(frame);
  Program& p = *program;
  std::atomic<bool> drawn{false}, finished{false};
  std::atomic<int> state_after{-1};
  std::thread::id callback_thread;
  std::thread body([&] {
    frame.open_child(INFO_WINDOW_UNIT, "Info-Box", true);
    TYPFEL(p, 24, "AELE", 4);
    // The information of an element makes the buttons active; the read button is the second.
    p.INFO_BUTTONS[2].state = 1;
    MAL_BUTT(p, 2);
    frame.register_mouse(INFO_WINDOW_UNIT, MOUSE_LBUTTONDOWN, [&](const MouseEvent& e) {
      callback_thread = std::this_thread::get_id();
      INFO_MAUS(p, e);
      state_after = p.INFO_BUTTONS[2].state;
    });
    drawn = true;
    frame.read_line(0, 256);  // mouse callbacks run while the program waits for a line
    finished = true;
  });
  ASSERT_TRUE(pump_until([&] { return drawn && frame.window().waiting_for_line(); }, 10000));
  CanvasWindow* canvas = frame.window().canvas(INFO_WINDOW_UNIT);
  ASSERT_NE(canvas, nullptr);
  const InfoButton& b = p.INFO_BUTTONS[2];
  const QPoint corner(b.x + 2, b.y + b.height - 2);
  EXPECT_EQ(canvas->image().pixelColor(corner), QColor(255, 255, 239)) << "pale yellow: active";
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(b.x + b.width / 2, b.y + b.height / 2));
  ASSERT_TRUE(pump_until([&] { return state_after >= 0; }, 10000));
  // Without the control-system library the read fails: the button turns red.
  EXPECT_EQ(state_after, 3);
  EXPECT_NE(callback_thread, std::this_thread::get_id());
  ASSERT_TRUE(pump_until([&] { return canvas->image().pixelColor(corner) == QColor(255, 0, 0); }, 10000));
  frame.window().close();
  ASSERT_TRUE(pump_until([&] { return finished.load(); }, 10000));
  body.join();
}

// Every button label stays on its button: no letter of "->Transport" (the widest, drawn from one
// pixel left of its button) reaches past the button's right edge into the gap or the window's edge.
TEST(InfoBoxQt, ButtonLabelsStayOnTheirButtons) {
  testing::offscreen_application();
  QtFrame frame;
  auto program = Program::create(frame);
  Program& p = *program;
  std::atomic<bool> drawn{false}, finished{false};
  std::thread body([&] {
    frame.open_child(INFO_WINDOW_UNIT, "Info-Box", true);
    frame.choose_font(INFO_WINDOW_UNIT, INFO_WINDOW_FONT);
    for (int k = 1; k <= 6; ++k) p.INFO_BUTTONS[k].state = k == 3 ? 0 : 1;
    TYPFEL(p, 24, "AELE", 4);
    drawn = true;
    frame.read_line(0, 256);
    finished = true;
  });
  ASSERT_TRUE(pump_until([&] { return drawn && frame.window().waiting_for_line(); }, 10000));
  CanvasWindow* canvas = frame.window().canvas(INFO_WINDOW_UNIT);
  ASSERT_NE(canvas, nullptr);
  const QImage image = canvas->image();
  for (int k : {4, 5, 6}) {
    const InfoButton& b = p.INFO_BUTTONS[k];
    int letters = 0;  // dark pixels on the button; none right of it
    for (int y = b.y; y <= b.y + b.height; ++y) {
      for (int x = b.x; x <= b.x + b.width; ++x) letters += qGray(image.pixel(x, y)) < 128;
      // Up to the next button, or 30 pixels past the last one.
      const int next = k < 6 ? p.INFO_BUTTONS[k + 1].x : b.x + b.width + 31;
      for (int x = b.x + b.width + 1; x < std::min(next, image.width()); ++x)
        EXPECT_GE(qGray(image.pixel(x, y)), 128) << "button " << k << " at " << x << "," << y;
    }
    EXPECT_GT(letters, 20) << "button " << k;
  }
  frame.window().close();
  ASSERT_TRUE(pump_until([&] { return finished.load(); }, 10000));
  body.join();
}

// The info window's 20 lines stand above its buttons whole, the parts of g, j, p, q and y below the
// line too: a text shows as many dark pixels as the 20th line as it does as the 18th, with every
// button drawn.
TEST(InfoBoxQt, TheLastLineKeepsItsDescentsAboveTheButtons) {
  auto dark_pixels = [](int line) {
    testing::offscreen_application();
    QtFrame frame;
    auto program = Program::create(frame);
    Program& p = *program;
    testing::on_program_thread([&] {
      frame.open_child(INFO_WINDOW_UNIT, "Info-Box", true);
      frame.choose_font(INFO_WINDOW_UNIT, INFO_WINDOW_FONT);
      for (int k = 1; k <= 6; ++k) p.INFO_BUTTONS[k].state = 1;
      InfoBoxState box;
      box.line_length = 32;
      box.line_count = 20;
      std::string text(20 * 32, ' ');
      if (line > 0) text.replace(static_cast<std::size_t>(32 * (line - 1)), 12, " dp/q= gjpqy");
      box.text = text;
      INFOUT(p, 0, box);
    });
    int dark = 0;
    if (CanvasWindow* canvas = frame.window().canvas(INFO_WINDOW_UNIT)) {
      const QImage image = canvas->image();
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    }
    frame.window().close();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return dark;
  };
  const int none = dark_pixels(0);
  const int on_18 = dark_pixels(18) - none, on_20 = dark_pixels(20) - none;
  EXPECT_GT(on_18, 30);
  EXPECT_EQ(on_20, on_18);
}

// Whether row y of `a` and `b` differ anywhere between x0 and x1.
bool row_differs(const QImage& a, const QImage& b, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x)
    if (a.pixel(x, y) != b.pixel(x, y)) return true;
  return false;
}

TEST(ZoomBoxQt, BandFollowsThePointerAndTheReleaseZooms) {
  testing::offscreen_application();
  QtFrame frame;
  auto program = Program::create(frame);
  Program& p = *program;
  std::atomic<bool> drawn{false}, finished{false};
  std::atomic<int> events{0}, zoomed_set{0};
  std::thread body([&] {
    testing::draw_start_beam_phase_space(frame, p, 800, 400);
    frame.register_mouse(GRAPHICS_WINDOW_UNIT, PLOT_MOUSE_MASK, [&](const MouseEvent& e) {
      PELL_MAUS(p, e);
      const int n = p.CLICK_STATE.diagram_number;
      if (n >= 1 && n <= 256) zoomed_set = p.PLOT_DEVICE.CURRENT_SET[static_cast<std::size_t>(n)];
      ++events;
    });
    drawn = true;
    frame.read_line(0, 256);
    finished = true;
  });
  ASSERT_TRUE(pump_until([&] { return drawn && frame.window().waiting_for_line(); }, 10000));
  CanvasWindow* canvas = frame.window().canvas(GRAPHICS_WINDOW_UNIT);
  ASSERT_NE(canvas, nullptr);
  const QImage before = canvas->image().copy();

  // Inside diagram 3 (pixels 13..199 across, 199..385 down).
  QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(30, 215));
  QTest::mouseMove(canvas, QPoint(170, 370));
  ASSERT_TRUE(pump_until([&] { return events >= 2; }, 10000));
  const QImage wide = canvas->image().copy();
  EXPECT_TRUE(row_differs(before, wide, 370, 32, 168));  // the band's lower edge

  QTest::mouseMove(canvas, QPoint(110, 300));
  ASSERT_TRUE(pump_until([&] { return events >= 3; }, 10000));
  const QImage narrow = canvas->image().copy();
  EXPECT_FALSE(row_differs(before, narrow, 370, 32, 168));  // the old edge is gone again
  EXPECT_TRUE(row_differs(before, narrow, 300, 32, 108));

  QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(110, 300));
  ASSERT_TRUE(pump_until([&] { return events >= 4; }, 10000));
  EXPECT_EQ(zoomed_set, 2);  // the diagram shows the zoomed window
  frame.window().close();
  ASSERT_TRUE(pump_until([&] { return finished.load(); }, 10000));
  body.join();
}


// The whole program on the desktop frame of either build, run in a scratch folder that is the
// working folder while it runs; `finish` waits for its end (closing the main window when the program
// does not end by itself) and gives the working folder back.
struct DesktopRun {
  bool application = (testing::offscreen_application(), true);  // before the frame
  testing::ScratchDir dir;
  std::filesystem::path before_folder = std::filesystem::current_path();
  QtFrame frame;
  std::unique_ptr<Program> program;
  std::atomic<bool> ended{false};
  std::thread body;

  explicit DesktopRun(BuildVariant variant = BuildVariant::Later) {
    std::filesystem::current_path(dir.path);
    program = Program::create(frame, variant);
    program->program_folder = dir.path.string();
    body = std::thread([this] {
      try {
        INITIALSETTINGS(*program);
        TARVO_QW(*program);
      } catch (const ProgramStop&) {
      }
      ended = true;
    });
  }
  ~DesktopRun() {
    if (body.joinable()) finish();  // a test that stopped at a failed assertion
  }
  void finish() {
    if (!pump_until([&] { return ended.load(); }, 30000)) frame.window().close();
    EXPECT_TRUE(pump_until([&] { return ended.load(); }, 30000));
    body.join();
    std::filesystem::current_path(before_folder);
  }
};

// The whole program on the desktop frame, run in a scratch folder: the test types a command into
// the command window and drags the mouse over the graphics window.
TEST(EnvelopeSliderQt, DragInTheSliderBoxRescalesTheRange) {
  DesktopRun run;
  QtFrame& frame = run.frame;
  Program& p = *run.program;
  auto type = [&](const char* line) {
    QLineEdit* input = frame.window().command_window()->input();
    input->setText(line);
    QTest::keyClick(input, Qt::Key_Return);
  };
  // The program reads the line, draws the window and asks for the next command.
  auto prompts = [&] { return frame.window().command_window()->text().count("enter command:"); };
  bool ready = pump_until([&] { return prompts() == 1 && frame.window().waiting_for_line(); }, 30000);
  EXPECT_TRUE(ready);
  if (ready) {
    type("CURS");
    // CURS asks for the element range of the window.
    ready = pump_until([&] { return frame.window().command_window()->text().contains("thru no.:") &&
                                    frame.window().waiting_for_line(); }, 10000);
    EXPECT_TRUE(ready);
    type("1,1000");
    ready = ready && pump_until([&] { return prompts() == 2 && frame.window().waiting_for_line(); }, 10000);
    EXPECT_TRUE(ready);
  }
  if (ready) {
    // A pixel in the right half of the slider box (diagram 7), read while the program waits.
    QPoint grip(-1, -1);
    for (int y = 0; y < 1024 && grip.x() < 0; y += 2)
      for (int x = 0; x < 1280 && grip.x() < 0; x += 2) {
        int n = 0;
        float wx = static_cast<float>(x), wy = static_cast<float>(y), sx = 0.0f, sy = 0.0f;
        CURSORY(p, n, wx, wy, sx, sy, 1);
        if (n == 7 && wx > 0.6f) grip = QPoint(x + 4, y + 12);
      }
    EXPECT_GE(grip.x(), 0) << "no slider box";
    const auto kind = static_cast<std::size_t>(std::clamp<int>(p.CALC_CONTROL.DIAGRAM_KIND, 1, 8));
    const std::array<float, 2> range = p.PLOT_SETTINGS.WINDOW_SCALES[kind];
    CanvasWindow* canvas = frame.window().canvas(GRAPHICS_WINDOW_UNIT);
    if (grip.x() >= 0 && canvas != nullptr) {
      QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, grip);
      QTest::mouseMove(canvas, grip - QPoint(0, 8));
      QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, grip - QPoint(0, 8));
      EXPECT_TRUE(pump_until([&] { return p.PLOT_SETTINGS.WINDOW_SCALES[kind] != range; }, 10000));
    }
    type("EXIT");
  }
  run.finish();
}

// The keys of a user who types one command after another, with no click in between, go to the
// widget that has the keyboard focus: the input line, whatever window the last command drew in.
TEST(CommandInputQt, CommandsTypedOneAfterAnotherNeedNoClick) {
  DesktopRun run;
  QtFrame& frame = run.frame;
  auto keyboard = [&]() -> QWidget* {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr ? w : frame.window().focusWidget();
  };
  auto type_keys = [&](const QString& line) {
    QWidget* target = keyboard();
    if (target == nullptr) return;
    QTest::keyClicks(target, line);
    QTest::keyClick(keyboard(), Qt::Key_Return);
  };
  auto prompts = [&] { return frame.window().command_window()->text().count("command:"); };
  auto ready_for = [&](int n) {
    return pump_until([&] { return prompts() == n && frame.window().waiting_for_line(); }, 30000);
  };
  ASSERT_TRUE(ready_for(1));
  // The first line after the start; the second after the picture of the line came up.
  type_keys("SKIP,'-2D-'");
  EXPECT_TRUE(ready_for(2)) << frame.window().command_window()->text().toStdString();
  type_keys("PENV,0,8,1");
  EXPECT_TRUE(ready_for(3)) << frame.window().command_window()->text().toStdString();
  type_keys("AELE,2");
  EXPECT_TRUE(ready_for(4)) << frame.window().command_window()->text().toStdString();
  EXPECT_EQ(keyboard(), frame.window().command_window()->input());
  type_keys("EXIT");
  run.finish();
}

// A user of either build types a picture command after the start, which opened the envelope
// window, and another command after it: the picture stays what the window shows, with the clicks
// of its own kind, until Graphics → Envelopes or PENV mode 1 brings the envelope window back.
TEST(EnvelopeWindowQt, APictureTypedAfterTheStartStaysAfterTheNextCommand) {
  for (const BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier}) {
    const bool earlier = variant == BuildVariant::Earlier;
    DesktopRun run(variant);
    QtFrame& frame = run.frame;
    Program& p = *run.program;
    int typed = 0;
    auto prompts = [&] { return static_cast<int>(frame.window().command_window()->text().count("command:")); };
    auto send = [&](const char* line) {
      QLineEdit* input = frame.window().command_window()->input();
      input->setText(line);
      QTest::keyClick(input, Qt::Key_Return);
      ++typed;
    };
    // Types a line and waits until the program asks for the next command.
    auto type = [&](const char* line) {
      send(line);
      return pump_until([&] { return prompts() == typed + 1 && frame.window().waiting_for_line(); }, 30000);
    };
    ASSERT_TRUE(pump_until([&] { return prompts() == 1 && frame.window().waiting_for_line(); }, 30000));
    ASSERT_EQ(mouse_mode(p), PLOT_MOUSE_ENVELOPE);
    EXPECT_TRUE(type("SKIP,'-2D-'")) << frame.window().command_window()->text().toStdString();
    struct Step {
      const char* command;
      const char* picture;  // the picture's name
      const char* strip;    // a text of its status strip
      int mouse;
    };
    const Step steps[] = {
        {"QPGRAD,1,0,0", "qpgrad", "qpgrad,1.000,0.000,0.000", PLOT_MOUSE_MAGNET_BARS},
        {"PENV,0,8,2", "penv", "penv,0.,8.,2.,0.", PLOT_MOUSE_FLOOR_PLAN},
        {"RESOK,4.2,3.3,0.5,3,3,0", "pell", "resok", PLOT_MOUSE_PHASE_SPACE},
        {"PENV,0,8,1", "penv", "penv,0.,8.,1.,0.", PLOT_MOUSE_ENVELOPE},
    };
    for (const Step& step : steps) {
      ASSERT_TRUE(type(step.command)) << step.command;
      ASSERT_TRUE(type("AELE,1,2")) << step.command;
      EXPECT_EQ(p.PLOT_SETTINGS.PICTURE_NAME.trimmed(), step.picture) << step.command << " earlier " << earlier;
      EXPECT_NE(testing::page_characters(p).find(step.strip), std::string::npos) << step.command << " earlier " << earlier;
      EXPECT_EQ(mouse_mode(p), step.mouse) << step.command << " earlier " << earlier;
    }
    send(earlier ? "STOP" : "EXIT");
    run.finish();
  }
}

// The earlier build's help item on the desktop frame: a click on the first item of its help menu
// shows the fixed help text in a message box, captioned in the language of the start.
TEST(EarlierHelpQt, HelpItemShowsItsTextBox) {
  testing::offscreen_application();
  testing::ScratchDir dir;
  dir.write("tarvo.inf", "xversion=1\ndevicemode=1\n");
  QtFrame frame;
  auto program = Program::create(frame, BuildVariant::Earlier);
  Program& p = *program;
  p.program_folder = dir.path.string();
  std::atomic<bool> ready{false}, finished{false};
  std::thread body([&] {
    INITIALSETTINGS(p);
    install_shell(p);
    SET_LANG(p, "D", 1);
    EARLIER_MENUES(p);
    ready = true;
    frame.read_line(0, 256);  // menu callbacks run while the program waits for a line
    finished = true;
  });
  ASSERT_TRUE(pump_until([&] { return ready && frame.window().waiting_for_line(); }, 10000));
  QMenu* help = nullptr;
  for (QAction* a : frame.window().menuBar()->actions())
    if (a->menu() != nullptr && a->text() == QString("&Hilfe ")) help = a->menu();
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->actions().size(), 2);
  // The box runs its own event loop: a timer inside it reads the box and closes it.
  QString text, caption;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    text = box->text();
    caption = box->windowTitle();
    box->button(QMessageBox::Ok)->click();
  });
  user.start(10);
  help->actions()[0]->trigger();
  ASSERT_TRUE(pump_until([&] { return !text.isEmpty(); }, 10000));
  user.stop();
  EXPECT_EQ(caption, QString("Online-Hilfe"));
  EXPECT_TRUE(text.contains("1) Anweisung mit ? dahinter eingeben (z.B. aele?):")) << text.toStdString();
  EXPECT_TRUE(text.contains("DAVURADE.PS - PostScript-Handbuch")) << text.toStdString();
  frame.window().close();
  ASSERT_TRUE(pump_until([&] { return finished.load(); }, 10000));
  body.join();
}

// The status dialog on the screen's font, in both languages: every text is whole (a label on one
// line), no two controls overlap but the group box round its own, and the box is as large as what
// it holds, not three times as wide.
TEST(StatusDialogQt, TextsAreWholeRowsApartAndTheBoxFitsWhatItHolds) {
  testing::offscreen_application();
  for (const char* language : {"D", "E"}) {
    testing::TestProgram t;
    SET_LANG(t.p(), language, 1);
    Dialog d = status_dialog_resource();
    BETEXTUNG(t.p(), d);
    DialogBox box(1, view_of(d), [](const DialogEvent&) {}, nullptr);
    QWidget* group = box.control_widget(1239);
    ASSERT_NE(group, nullptr);
    QRect contents;
    std::vector<QWidget*> controls;
    for (const DialogControl& c : d.controls) {
      QWidget* w = box.control_widget(c.id);
      ASSERT_NE(w, nullptr) << c.id;
      contents |= w->geometry();
      EXPECT_TRUE(box.rect().contains(w->geometry())) << language << " " << c.id;
      if (w == group) continue;
      controls.push_back(w);
      if (auto* label = qobject_cast<QLabel*>(w)) {
        EXPECT_GE(w->width(), label->fontMetrics().horizontalAdvance(label->text())) << language << " " << c.id;
        EXPECT_LE(label->heightForWidth(w->width()), w->height()) << language << " " << c.id;
      } else if (qobject_cast<QAbstractButton*>(w) != nullptr) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << language << " " << c.id;
        EXPECT_GE(w->height(), w->sizeHint().height()) << language << " " << c.id;
      }
      if (c.id != 1228 && c.id != 1227) {
        EXPECT_TRUE(group->geometry().contains(w->geometry())) << language << " " << c.id;
      }
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
      for (std::size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << language << " " << controls[i]->objectName().toStdString() << " and "
            << controls[j]->objectName().toStdString();
    const int margin = 2 * box.fontMetrics().height();
    EXPECT_LE(box.width(), contents.right() + margin) << language;
    EXPECT_LE(box.height(), contents.bottom() + margin) << language;
  }
}

}  // namespace
}  // namespace tarvo
