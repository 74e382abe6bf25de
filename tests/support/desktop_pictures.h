// Pictures of the graphics window for the Qt tests: the offscreen application, the graphics window
// opened as the main program opens it (size, palette, white background), and the picture a body
// draws through the desktop frame, taken from its canvas.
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

inline QApplication& offscreen_application() {
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

// The graphics window as the main program opens it, with a palette of its own: white, black, then
// colours from index 34 on.
inline void open_graphics_window(Frame& frame, Program& p, int width, int height) {
  frame.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
  frame.focus(GRAPHICS_WINDOW_UNIT);
  WindowConfig config = frame.get_config();
  config.numxpixels = width;
  config.numypixels = height;
  config.numtextrows = -1;
  config.numtextcols = -1;
  config.numcolors = 256;
  frame.set_config(config);
  PLOTS_SET_CONFIG(p, config);
  frame.remap_palette(GRAPHICS_WINDOW_UNIT, 32, rgb(255, 255, 255));
  frame.remap_palette(GRAPHICS_WINDOW_UNIT, 33, rgb(0, 0, 0));
  for (int k = 2; k < 16; ++k)
    frame.remap_palette(GRAPHICS_WINDOW_UNIT, 32 + k, rgb(16 * k, 255 - 16 * k, (64 * k) % 256));
  frame.set_background_rgb(GRAPHICS_WINDOW_UNIT, rgb(255, 255, 255));
  frame.clear(GRAPHICS_WINDOW_UNIT);
}

// The picture `body` draws through the desktop frame: the body runs on a program thread while this
// thread pumps the events; then the graphics window's canvas is copied.
inline QImage desktop_picture(const std::function<void(Frame&)>& body) {
  offscreen_application();
  QtFrame frame;
  std::atomic<bool> done{false};
  std::thread program([&] {
    body(frame);
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  program.join();
  for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents);
  CanvasWindow* canvas = frame.window().canvas(GRAPHICS_WINDOW_UNIT);
  QImage image = canvas != nullptr ? canvas->image().copy() : QImage();
  frame.window().close();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return image;
}

}  // namespace tarvo::testing
