// A program thread for the desktop-frame benchmarks (offscreen): the program runs on a thread of
// its own, as in the desktop program, while the benchmark's thread is the window thread that
// paints. A job counts until a call that waits for the window thread has come back, so every
// stroke it queued has been painted.
#pragma once

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "bench_line.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo::bench {

inline QApplication& offscreen_application(const char* program_name) {
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static std::string name = program_name;
    static char* argv[] = {name.data(), nullptr};
    new QApplication(argc, argv);  // lives as long as the benchmark program
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

// Opens an 800x600 graphics window of 256 colours on the frame and lays the bench line out in it.
inline void open_graphics_window(Program& p, QtFrame& frame) {
  frame.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
  frame.focus(GRAPHICS_WINDOW_UNIT);
  WindowConfig config = frame.get_config();
  config.numxpixels = 800;
  config.numypixels = 600;
  config.numtextrows = -1;
  config.numtextcols = -1;
  config.numcolors = 256;
  frame.set_config(config);
  plot_line(p);
  PLOTS_SET_CONFIG(p, config);
  GRAPH_OPEN(p, "HKR ");
}

// Makes the program with `set_up` on the program thread, then carries out one job at a time,
// each timed up to the round trip to the window thread.
class QtProgramThread {
public:
  QtProgramThread(QtFrame& frame, std::function<void(Program&, QtFrame&)> set_up)
      : frame_(frame), set_up_(std::move(set_up)), thread_([this] { run(); }) {
    pump_until_done();
  }
  ~QtProgramThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      done_ = false;
    }
    wake_.notify_all();
    pump_until_done();
    thread_.join();
  }
  QtProgramThread(const QtProgramThread&) = delete;
  QtProgramThread& operator=(const QtProgramThread&) = delete;

  // Runs `job` on the program thread while this thread paints; returns its seconds.
  double time(std::function<void(Program&)> job) {
    {
      std::lock_guard lock(mutex_);
      job_ = std::move(job);
      done_ = false;
    }
    wake_.notify_all();
    pump_until_done();
    return seconds_;
  }

private:
  void pump_until_done() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (done_ && !job_) return;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }

  void run() {
    program_ = Program::create(frame_);
    set_up_(*program_, frame_);
    frame_.is_open(GRAPHICS_WINDOW_UNIT);
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    for (;;) {
      std::function<void(Program&)> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || job_; });
        if (stop_) {
          program_.reset();
          done_ = true;
          return;
        }
        job = std::move(job_);
      }
      const auto start = std::chrono::steady_clock::now();
      job(*program_);
      frame_.is_open(GRAPHICS_WINDOW_UNIT);  // waits for the window thread: all queued strokes are painted
      const auto end = std::chrono::steady_clock::now();
      std::lock_guard lock(mutex_);
      seconds_ = std::chrono::duration<double>(end - start).count();
      job_ = nullptr;
      done_ = true;
    }
  }

  QtFrame& frame_;
  std::function<void(Program&, QtFrame&)> set_up_;
  std::unique_ptr<Program> program_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void(Program&)> job_;
  bool done_ = false;
  bool stop_ = false;
  double seconds_ = 0.0;
  std::thread thread_;
};

}  // namespace tarvo::bench
