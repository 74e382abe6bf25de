// The export with a blank file name on the desktop frame (offscreen): the save dialog opens with the
// kind's title, its extension as filter and the system name as the proposed file; the chosen file
// is written.
#include <gtest/gtest.h>

// The program records come before Qt, whose keyword macros (slots) would reach into them.
#include "program/program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "exchange/export_dispatcher.h"
#include "interp/language.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

TEST(ExportDialog, BlankNameAsksWithTheSaveDialog) {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "tarvo_export_dialog_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto frame = std::make_unique<QtFrame>();
  std::atomic<bool> finished{false};
  int result = 0;
  std::thread program([&] {
    std::unique_ptr<Program> p = Program::create(*frame);
    p->program_folder = folder.path().toStdString();
    select_language(*p, 'D');
    p->SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "XY12";
    p->ELEMENT_TABLE.count = 1;
    result = EXPORT(*p, " ", "M", 1, 0, 0);
    finished = true;
  });

  QString title;
  QStringList filters;
  QStringList proposed;
  const QString chosen = folder.filePath("chosen.jix");
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (title.isEmpty()) {
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      proposed = dialog->selectedFiles();
    }
    dialog->selectFile(chosen);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  user.start(10);
  QElapsedTimer timer;
  timer.start();
  while (!finished && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!finished) frame->window().close();
  program.join();

  EXPECT_EQ(result, 1);
  EXPECT_EQ(title, "TARVO-Export-File");
  ASSERT_FALSE(filters.isEmpty());
  EXPECT_EQ(filters.front(), "jix-Files (*.jix)");
  ASSERT_FALSE(proposed.isEmpty());
  EXPECT_TRUE(proposed.front().endsWith("XY12.jix")) << proposed.front().toStdString();
  EXPECT_TRUE(std::filesystem::exists(chosen.toStdString()));
}

}  // namespace
}  // namespace tarvo
