// The desktop frame's start: the application and the frame on the main thread, the program
// body on its own thread, and the end of the application when the body ends.
#include "platform/frame/qt/desktop_run.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

bool display_opens() {
  const pid_t child = fork();
  if (child < 0) return true;  // no probe possible: the start itself will tell
  if (child == 0) {
    // The child says nothing and leaves no core when Qt gives up: the parent's one line is the
    // message.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    static int argc = 1;
    static char name[] = "tarvo";
    static char* argv[] = {name, nullptr};
    { QGuiApplication probe(argc, argv); }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return true;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
