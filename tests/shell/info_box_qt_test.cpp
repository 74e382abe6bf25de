// The info window's buttons on the desktop frame (offscreen): a click on an active button reaches
// the info window's mouse callback on the program thread, which acts on it and redraws the button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest/QTest>

#include <atomic>
#include <thread>

#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "program/program.h"
#include "shell/info_box.h"
#include "support/desktop_pictures.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

bool pump_until(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int k = 0; k < 5; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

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
  ASSERT_TRUE(pump_until([&] { return drawn && frame.window().waiting_for_line(); }));
  CanvasWindow* canvas = frame.window().canvas(INFO_WINDOW_UNIT);
  ASSERT_NE(canvas, nullptr);
  const InfoButton& b = p.INFO_BUTTONS[2];
  const QPoint corner(b.x + 2, b.y + b.height - 2);
  EXPECT_EQ(canvas->image().pixelColor(corner), QColor(255, 255, 239)) << "pale yellow: active";
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(b.x + b.width / 2, b.y + b.height / 2));
  ASSERT_TRUE(pump_until([&] { return state_after >= 0; }));
  // Without the control-system library the read fails: the button turns red.
  EXPECT_EQ(state_after, 3);
  EXPECT_NE(callback_thread, std::this_thread::get_id());
  ASSERT_TRUE(pump_until([&] { return canvas->image().pixelColor(corner) == QColor(255, 0, 0); }));
  frame.window().close();
  ASSERT_TRUE(pump_until([&] { return finished.load(); }));
  body.join();
}

}  // namespace
}  // namespace tarvo
