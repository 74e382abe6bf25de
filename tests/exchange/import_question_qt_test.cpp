// The question before the command lines of an import file run, on the desktop frame (offscreen):
// the message box lists every command line with its line number; answered No, none runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "exchange/exchange_import.h"
#include "interp/language.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "program/program.h"

// Leak-sanitizer suppression: leaks reported inside libfontconfig.so are not counted, so the font
// setup under the offscreen Qt frame does not fail the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

TEST(ImportQuestion, BoxListsTheCommandLines) {
  // Only one QApplication may exist per process, so one is made only when none is there. The
  // statics keep argc and argv alive for the application's whole life, and it is never deleted.
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "tarvo_import_question_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = folder.filePath("c.jix").toStdString();
  std::ofstream(file) << "$COMMANDS\nEXPORT,'side.jix','M',1\n$ANWEISUNGEN\nDIR\n$$\n";
  auto frame = std::make_unique<QtFrame>();
  std::atomic<bool> finished{false};
  int result = 0;
  int calls = 0;
  // IMPORT runs on its own thread because the question waits for an answer. This thread turns the
  // Qt event loop and plays the user.
  std::thread program([&] {
    std::unique_ptr<Program> p = Program::create(*frame);
    p->program_folder = folder.path().toStdString();
    select_language(*p, 'D');
    // The reader that would run a command line is replaced by a counter, so calls stays 0 exactly
    // when no command line ran.
    p->IMPORT_STATE.readers.TARVO_CALL = [&calls](Program&, int, std::string_view) { return ++calls; };
    result = IMPORT(*p, file, "M", 1, 1);
    finished = true;
  });

  QString text;
  QTimer user;
  // Every 10 ms: once a visible message box is the modal widget, its text is kept and No is
  // clicked, as a user refusing the commands.
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    text = box->text();
    box->button(QMessageBox::No)->click();
  });
  user.start(10);
  QElapsedTimer timer;
  timer.start();
  while (!finished && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // After 10 s without an end, the frame's window is closed before the program thread is joined.
  if (!finished) frame->window().close();
  program.join();

  // Answered No, IMPORT still returns 1, and no command line reaches the counter.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(text.contains("2: EXPORT,'side.jix','M',1")) << text.toStdString();
  EXPECT_TRUE(text.contains("4: DIR")) << text.toStdString();
}

}  // namespace
}  // namespace tarvo
