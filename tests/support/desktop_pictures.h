// Pictures of the graphics window for the Qt tests: the offscreen application, the graphics window
// opened as the main program opens it (optionally with a test palette on a white background), and
// the picture a body draws through the desktop frame, taken from its canvas.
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
#include "support/graphics_window.h"

namespace tarvo::testing {

// The application of the test program, offscreen unless the environment names a platform.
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

// A palette of the graphics window's own: white, black, then colours from index 34 on, and a white
// background.
inline void use_test_palette(Frame& frame) {
  frame.remap_palette(GRAPHICS_WINDOW_UNIT, 32, rgb(255, 255, 255));
  frame.remap_palette(GRAPHICS_WINDOW_UNIT, 33, rgb(0, 0, 0));
  for (int k = 2; k < 16; ++k)
    frame.remap_palette(GRAPHICS_WINDOW_UNIT, 32 + k, rgb(16 * k, 255 - 16 * k, (64 * k) % 256));
  frame.set_background_rgb(GRAPHICS_WINDOW_UNIT, rgb(255, 255, 255));
  frame.clear(GRAPHICS_WINDOW_UNIT);
}

// Runs `body` on a program thread while this thread pumps the events, until it has ended and the
// frame calls it made have been carried out.
inline void on_program_thread(const std::function<void()>& body) {
  offscreen_application();
  std::atomic<bool> done{false};
  std::thread program([&] {
    body();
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
}

// Runs `draw` on a program thread while this thread pumps the events; returns the canvas of the
// graphics window afterwards (null when there is none) and closes the window.
inline QImage desktop_canvas(QtFrame& frame, const std::function<void()>& draw) {
  on_program_thread(draw);
  CanvasWindow* canvas = frame.window().canvas(GRAPHICS_WINDOW_UNIT);
  QImage image = canvas != nullptr ? canvas->image().copy() : QImage();
  frame.window().close();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return image;
}

// The picture `body` draws through a desktop frame of its own.
inline QImage desktop_picture(const std::function<void(Frame&)>& body) {
  offscreen_application();
  QtFrame frame;
  return desktop_canvas(frame, [&] { body(frame); });
}

}  // namespace tarvo::testing
