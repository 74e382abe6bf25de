// The operator tools' dialog templates laid out by the desktop frame (offscreen): every numbered
// control is built at its place in dialog units. TARVO_SCREENSHOT_DIR set: the two-grid dialog is
// saved there as a picture.
#include <gtest/gtest.h>

#include <array>

#include <QApplication>
#include <QFontMetrics>
#include <QPixmap>
#include <QWidget>

#include "operator/dialog_templates.h"
#include "platform/frame/qt/dialog_box.h"
#include "platform/frame/qt/dialog_view.h"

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
      {138, 70, 1045, 288, 142, 153, 42}, {137, 10, 1253, 21, 69, 83, 10}, {110, 45, 1152, 88, 92, 40, 12},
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
      EXPECT_EQ(w->geometry(), QRect(control.x * ux / 4, control.y * uy / 8, control.width * ux / 4,
                                     control.height * uy / 8))
          << e.resource << " " << control.id;
    }
    if (e.resource == 106 && !qEnvironmentVariableIsEmpty("TARVO_SCREENSHOT_DIR")) {
      box.show();
      QApplication::processEvents();
      EXPECT_TRUE(box.grab().save(qEnvironmentVariable("TARVO_SCREENSHOT_DIR") + "/two_grid_dialog.png"));
    }
  }
  EXPECT_FALSE(dialog_template(999).has_value());
}

}  // namespace
}  // namespace tarvo
