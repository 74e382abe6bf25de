// The test thread as the window thread of the desktop frame: it runs the event loop until a
// condition holds, while the program thread works.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace tarvo::testing {

// Runs the event loop until `done` holds; false when that takes longer than `ms`. What the program
// thread queued last is handled before it returns.
inline bool pump_until(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

}  // namespace tarvo::testing
