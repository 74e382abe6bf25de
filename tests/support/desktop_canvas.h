// The graphics window of the picture tests on the desktop frame (Qt, offscreen) or the terminal
// frame: the Qt application, the window opened as the main program opens it, and a picture drawn
// on a program thread while this thread pumps the events, read back from the canvas.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo::testing {

// The application of the test program, offscreen unless the environment names a platform.
inline QApplication& qt_application() {
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

// The graphics window of width × height pixels and 256 colours, focused, its size handed to the
// screen driver.
inline void open_graphics_window(Frame& frame, Program& p, int width, int height) {
  frame.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
  frame.focus(GRAPHICS_WINDOW_UNIT);
  WindowConfig config = frame.get_config();
  config.numxpixels = static_cast<std::int16_t>(width);
  config.numypixels = static_cast<std::int16_t>(height);
  config.numtextrows = -1;
  config.numtextcols = -1;
  config.numcolors = 256;
  frame.set_config(config);
  PLOTS_SET_CONFIG(p, config);
}

// Runs `draw` on a program thread while this thread pumps the events; returns the canvas of the
// graphics window afterwards (null when there is none) and closes the window.
inline QImage desktop_canvas(QtFrame& frame, const std::function<void()>& draw) {
  qt_application();
  std::atomic<bool> done{false};
  std::thread body([&] {
    draw();
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  body.join();
  for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents);
  CanvasWindow* canvas = frame.window().canvas(GRAPHICS_WINDOW_UNIT);
  QImage image = canvas != nullptr ? canvas->image().copy() : QImage();
  frame.window().close();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return image;
}

}  // namespace tarvo::testing
