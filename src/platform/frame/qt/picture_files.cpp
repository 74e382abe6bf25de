// PNG files of recorded pictures.
#include "platform/frame/qt/picture_files.h"

#include <QGuiApplication>

#include <cstdio>

#include "platform/frame/qt/canvas_image.h"

namespace tarvo {

TerminalFrame::PictureWriter png_picture_writer(int& argc, char** argv) {
  if (QGuiApplication::instance() == nullptr) {
    // With no platform named, the offscreen one lets the application start without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);  // lives as long as the program
  }
  // Each call paints the recorded operations at the given size over the background, then saves the
  // image as PNG at `path`.
  return [](const std::vector<DrawOp>& ops, int width, int height, RgbColour background, const std::string& path) {
    const QImage image = paint_drawing(ops, QSize(width, height), background);
    if (!image.save(QString::fromStdString(path), "PNG"))
      std::fprintf(stderr, "tarvo: cannot write the picture %s\n", path.c_str());
  };
}

}  // namespace tarvo
