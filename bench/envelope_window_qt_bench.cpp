// The interactive envelope window of envelope_window_bench.cpp on the desktop frame (offscreen):
// the program runs on a thread of its own, as in the desktop program, and this thread is the
// window thread that paints. A step or a rebuild counts until a call that waits for the window
// thread has come back, so every stroke it queued has been painted.
// Report: time per step and per rebuild, painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "bench_line.h"
#include "model/element_queries.h"
#include "optics/matrix_engine.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/envelope_window.h"
#include "program/program.h"

namespace tarvo {
namespace {

QApplication& offscreen_application() {
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_qt_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the benchmark program
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

// The program thread: it builds the envelope window over the bench line and then carries out one
// job at a time, each timed up to the round trip to the window thread.
class ProgramThread {
public:
  explicit ProgramThread(QtFrame& frame) : frame_(frame), thread_([this] { run(); }) {}
  ~ProgramThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      done_ = false;
    }
    wake_.notify_all();
    pump_until_done();
    thread_.join();
  }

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

  Program& program() { return *program_; }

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

  void set_up() {
    program_ = Program::create(frame_);
    Program& p = *program_;
    frame_.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
    frame_.focus(GRAPHICS_WINDOW_UNIT);
    WindowConfig config = frame_.get_config();
    config.numxpixels = 800;
    config.numypixels = 600;
    config.numtextrows = -1;
    config.numtextcols = -1;
    config.numcolors = 256;
    frame_.set_config(config);
    bench::plot_line(p);
    PLOTS_SET_CONFIG(p, config);
    GRAPH_OPEN(p, "HKR ");
    MATRIX(p);
    p.SETTINGS_VARIABLES.penloepen = 1;
    p.PLOT_SETTINGS.autofit = 0;
    CURS(p, 0, 1, p.ELEMENT_TABLE.count, 1);
    frame_.is_open(GRAPHICS_WINDOW_UNIT);
  }

  void run() {
    set_up();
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
  std::unique_ptr<Program> program_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void(Program&)> job_;
  bool done_ = false;
  bool stop_ = false;
  double seconds_ = 0.0;
  std::thread thread_;
};

// The first quadrupole of the bench line and the s of its middle.
float quad_middle(Program& p) {
  double len = 0.0, bend = 0.0;
  ELLANG(p, 1, 3, len, bend);
  return static_cast<float>(len - 100.0);
}

void click(Program& p, float x, float y) {
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.button_code = 1;
  p.CLICK_STATE.x = x;
  p.CLICK_STATE.y = y;
  CURS(p, 1, 0, 0, 1);
}

void BM_EnvelopeWindowStrengthStepQt(benchmark::State& state) {
  offscreen_application();
  QtFrame frame;
  {
    ProgramThread program(frame);
    program.time([](Program&) {});
    const float x = quad_middle(program.program());
    float y = 5.0f;
    for (auto _ : state) {
      state.SetIterationTime(program.time([x, y](Program& p) { click(p, x, y); }));
      y = -y;  // up and down again, so that the strength stays where it was
    }
  }
  frame.window().close();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_EnvelopeWindowStrengthStepQt)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EnvelopeWindowRebuildQt(benchmark::State& state) {
  offscreen_application();
  QtFrame frame;
  {
    ProgramThread program(frame);
    program.time([](Program&) {});
    for (auto _ : state) state.SetIterationTime(program.time([](Program& p) { CURS(p, 2, 73, 0, 1); }));
  }
  frame.window().close();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_EnvelopeWindowRebuildQt)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace tarvo
