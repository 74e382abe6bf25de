// The desktop frame's start: the application and the frame on the main thread, the program
// body on its own thread, and the end of the application when the body ends.
#include "platform/frame/qt/desktop_run.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdlib>
#include <thread>

#include "platform/frame/qt/qt_frame.h"

namespace tarvo {

bool display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int run_desktop(int& argc, char** argv, const DesktopOptions& options, const std::function<int(Frame&)>& body) {
  QApplication application(argc, argv);
  // The window may close long before the program has closed down; the body's end ends the run.
  application.setQuitOnLastWindowClosed(false);
  QtFrame frame(QtFrameOptions{options.screenshot_file});
  int result = 0;
  std::thread program([&] {
    result = body(frame);
    QMetaObject::invokeMethod(&application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  application.exec();
  program.join();
  return result;
}

}  // namespace tarvo
