// The desktop stays live while the program reads the machine: a reading pass over 200 devices of
// a simulator that answers every call after 20 ms runs on the program thread, and a timer of the
// window thread keeps firing all the while.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "model/attribute_sets.h"
#include "online/device_access.h"
#include "online/device_library.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "program/program.h"
#include "support/test_program.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int DEVICES = 200;

TEST(DesktopWithSlowMachine, TimerKeepsFiringDuringAReadingPass) {
  const char* simulator = std::getenv("TARVO_TEST_SIMULATOR");
  ASSERT_NE(simulator, nullptr);
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_online_qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }
  testing::ScratchDir dir;
  {
    std::ofstream machine(dir.file("machine.txt"));
    machine << "LATENCY 20\nPARAM A0_POSTSTRIP 12\nPARAM Q_POSTSTRIP 6\nPARAM BRHO_HEBT 1.2\n";
    for (int k = 0; k < DEVICES; ++k)
      machine << "QUAD kL_HQ" << k << " 0.2 " << (k % 2 == 0 ? 0.5 : -0.5) << "\nDRIFT 0.5\n";
  }
  setenv("TARVO_CONTROL_LIBRARY", simulator, 1);
  setenv("TARVO_SIMULATOR_FILE", dir.file("machine.txt").c_str(), 1);

  QtFrame frame;
  std::atomic<bool> done{false};
  std::atomic<int> entered{0};
  std::string failure;
  std::thread body([&] {
    auto program = Program::create(frame);
    Program& p = *program;
    ElementTable& t = p.ELEMENT_TABLE;
    ATTR_INIT(p);
    p.BEAM_STATE.charge_state = 6;
    p.BEAM_STATE.mass_number = 12;
    p.BEAM_STATE.velocity = 10;
    p.SETTINGS_VARIABLES.xversion = 2;
    p.SETTINGS_VARIABLES.devicemode = 1;
    t.count = 1;
    t.clear_element(1);
    t.type(1) = 16;
    for (int k = 0; k < DEVICES; ++k) {
      const int n = ++t.count;
      t.clear_element(n);
      t.type(n) = 3;
      t.param(n, 4) = 200.0;
      t.param(n, 5) = 0.001;
      t.label(n) = "HQ" + std::to_string(k);
    }
    p.CALC_CONTROL.END_ELEMENT = t.count;
    STARTVARDOKORVALDLL(p);
    if (!p.INTERFACE_STATE.loaded()) {
      failure = p.INTERFACE_STATE.load_failure;
    } else {
      VAZUVA(p, 2, t.count, 0, 1, 1);  // XEIN over the whole line
      for (int n = 2; n <= t.count; ++n) entered += t.param(n, 5) != 0.001 ? 1 : 0;
      STOPVARDOKORVALDLL(p);
    }
    done = true;
  });

  int ticks = 0;
  qint64 longest_gap = 0;
  QElapsedTimer since_tick;
  since_tick.start();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    longest_gap = std::max(longest_gap, since_tick.restart());
  });
  timer.start(10);
  QElapsedTimer run;
  run.start();
  while (!done && run.elapsed() < 120000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const qint64 took = run.elapsed();
  timer.stop();
  ASSERT_TRUE(done.load()) << "the reading pass did not end";
  body.join();
  frame.window().close();
  QCoreApplication::processEvents();

  ASSERT_EQ(failure, "");
  EXPECT_EQ(entered.load(), DEVICES);
  // 200 devices at 20 ms a call take seconds; the timer fired throughout, never held up for long.
  EXPECT_GE(took, DEVICES * 20);
  EXPECT_GT(ticks, took / 100);
  EXPECT_LT(longest_gap, 2000);
}

}  // namespace
}  // namespace tarvo
