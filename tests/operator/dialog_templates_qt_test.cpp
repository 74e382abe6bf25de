// The operator tools' dialog templates laid out by the desktop frame (offscreen): every numbered
// control is built at its place in dialog units. TARVO_SCREENSHOT_DIR set: the two-grid dialog is
// saved there as a picture, and the centring dialog after its panel has read a slow machine, during
// which the dialog stays live.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "online/device_library.h"
#include "operator/dialog_templates.h"
#include "operator/two_grid_dialogs.h"
#include "platform/frame/qt/dialog_box.h"
#include "platform/frame/qt/dialog_view.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "program/program.h"
#include "operator/panel_line.h"
#include "support/test_program.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

void make_application() {
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tarvo_operator_qt_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the test program
}

TEST(DialogTemplates, EachTemplateOpensWithItsControlsAtTheirPlaces) {
  make_application();
  struct Expected {
    int resource;
    std::size_t controls;  // numbered and unnumbered
    int id, x, y, width, height;  // one control checked by its numbers
  } expected[] = {
      {101, 47, 1018, 257, 57, 34, 14}, {136, 51, 1018, 257, 45, 34, 14}, {106, 67, 1045, 288, 113, 153, 42},
      {138, 70, 1045, 288, 142, 153, 42}, {137, 10, 1253, 21, 69, 83, 10},
      {108, 64, 1212, 273, 106, 150, 25}, {110, 45, 1152, 88, 92, 40, 12},
  };
  for (const Expected& e : expected) {
    const std::optional<Dialog> dialog = dialog_template(e.resource);
    ASSERT_TRUE(dialog.has_value()) << e.resource;
    EXPECT_EQ(dialog->controls.size(), e.controls) << e.resource;
    const DialogControl* c = dialog->control(e.id);
    ASSERT_NE(c, nullptr) << e.resource;
    EXPECT_EQ((std::array{c->x, c->y, c->width, c->height}), (std::array{e.x, e.y, e.width, e.height})) << e.resource;

    DialogBox box(0, view_of(*dialog), [](const DialogEvent&) {}, nullptr);
    const QFontMetrics metrics(box.font());
    const int ux = metrics.averageCharWidth(), uy = metrics.height();
    for (const DialogControl& control : dialog->controls) {
      if (control.id < 0) continue;
      QWidget* w = box.control_widget(control.id);
      ASSERT_NE(w, nullptr) << e.resource << " " << control.id;
      // At its place; a text control may be wider where its text needs it, a group box round them.
      const QRect placed(control.x * ux / 4, control.y * uy / 8, control.width * ux / 4, control.height * uy / 8);
      EXPECT_EQ(w->geometry().topLeft(), placed.topLeft()) << e.resource << " " << control.id;
      EXPECT_EQ(w->height(), placed.height()) << e.resource << " " << control.id;
      EXPECT_GE(w->width(), placed.width()) << e.resource << " " << control.id;

    }
    if (e.resource == 106 && !qEnvironmentVariableIsEmpty("TARVO_SCREENSHOT_DIR")) {
      box.show();
      QApplication::processEvents();
      EXPECT_TRUE(box.grab().save(qEnvironmentVariable("TARVO_SCREENSHOT_DIR") + "/two_grid_dialog.png"));
    }
  }
  EXPECT_FALSE(dialog_template(999).has_value());
}

// Runs the event loop until `done` holds or `ms` have passed; false on the latter.
bool pump_until(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// "Steerer lesen" of the centring dialog reads four steerers from a machine that answers every
// call after 10 ms, on the program thread: the window thread's timer keeps firing and the dialog
// takes typing while the read goes on.
TEST(CentringDialogOnTheDesktop, ASlowSteererReadKeepsTheDialogLive) {
  make_application();
  const char* simulator = std::getenv("TARVO_TEST_SIMULATOR");
  ASSERT_NE(simulator, nullptr);
  testing::ScratchDir dir;
  dir.write("machine.txt",
            "LATENCY 10\nHSTEER ax_HST1 0.002\nVSTEER ay_VST1 0\nDRIFT 0.5\nHSTEER ax_HST2 0\nVSTEER ay_VST2 0\n"
            "DRIFT 1\nGRID G1\nDRIFT 1.5\nGRID G2\nPARAM A0_POSTSTRIP 12\nPARAM Q_POSTSTRIP 6\nPARAM BRHO_HEBT 1.2\n");
  setenv("TARVO_CONTROL_LIBRARY", simulator, 1);
  setenv("TARVO_SIMULATOR_FILE", dir.file("machine.txt").c_str(), 1);

  QtFrame frame;
  std::atomic<bool> done{false};
  std::string failure;
  std::thread body([&] {
    auto program = Program::create(frame);
    Program& p = *program;
    p.program_folder = dir.path.string();
    p.SETTINGS_VARIABLES.xversion = 2;
    p.SETTINGS_VARIABLES.devicemode = 1;
    p.BEAM_STATE.charge_state = 6;
    p.BEAM_STATE.mass_number = 12;
    p.BEAM_STATE.velocity = 10;
    ElementTable& t = p.ELEMENT_TABLE;
    t.count = 1;
    t.clear_element(1);
    t.type(1) = 16;
    const auto add = [&t](int type, double length, int subtype, const char* label) {
      const int n = ++t.count;
      t.clear_element(n);
      t.type(n) = type;
      t.subtype(n) = subtype;
      t.param(n, 4) = length;
      t.label(n) = label;
      if (type == 29 || type == 30) t.param(n, 8) = 1.0;
    };
    for (const char* s : {"HST1", "VST1"}) add(s[0] == 'H' ? 21 : 22, 0.0, 1, s);
    add(2, 500.0, 0, "");
    for (const char* s : {"HST2", "VST2"}) add(s[0] == 'H' ? 21 : 22, 0.0, 1, s);
    for (const char* g : {"G1", "G2"}) {
      add(2, 1000.0, 0, "");
      add(29, 0.0, 0, g);
      add(30, 0.0, 0, "");
    }
    p.CALC_CONTROL.END_ELEMENT = t.count;
    testing::device_line(p.CENTERING_DATA, 1);
    STARTVARDOKORVALDLL(p);
    if (!p.INTERFACE_STATE.loaded()) {
      failure = p.INTERFACE_STATE.load_failure;
    } else {
      TWEIGELT(p, 1);
      STOPVARDOKORVALDLL(p);
    }
    done = true;
  });

  DialogBox* box = nullptr;
  ASSERT_TRUE(pump_until([&] {
    box = dynamic_cast<DialogBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible();
  }));
  auto* kick = box->findChild<QLineEdit*>("1184");
  auto* target = box->findChild<QLineEdit*>("1204");
  ASSERT_NE(kick, nullptr);
  ASSERT_NE(target, nullptr);
  const QString before = kick->text();

  int ticks = 0;
  qint64 longest_gap = 0;
  QElapsedTimer since_tick;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    longest_gap = std::max(longest_gap, since_tick.restart());
  });
  since_tick.start();
  timer.start(10);
  box->findChild<QPushButton*>("1182")->click();
  // Typing is taken while the steerers are still being read.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
  QApplication::sendEvent(target, &press);
  const bool typed_during_read = target->text().contains('7') && kick->text() == before;
  // The machine's kick, shown with the polarity factor 1.
  EXPECT_TRUE(pump_until([&] { return kick->text().trimmed() == "-2.00"; })) << kick->text().toStdString();
  timer.stop();
  if (!qEnvironmentVariableIsEmpty("TARVO_SCREENSHOT_DIR")) {
    pump_until([] { return false; }, 200);  // the refreshed texts reach the window
    EXPECT_TRUE(box->grab().save(qEnvironmentVariable("TARVO_SCREENSHOT_DIR") + "/centring_dialog.png"));
  }
  box->findChild<QPushButton*>("1217")->click();
  EXPECT_TRUE(pump_until([&] { return done.load(); })) << "the dialog did not end";
  body.join();
  frame.window().close();
  QCoreApplication::processEvents();

  ASSERT_EQ(failure, "");
  EXPECT_TRUE(typed_during_read);
  EXPECT_GT(ticks, 10);
  EXPECT_LT(longest_gap, 2000);
}

}  // namespace
}  // namespace tarvo
