// Conversions of texts and colours between the program and Qt.
#include "platform/frame/qt/qt_text.h"

#include "platform/text/fixed_text.h"
#include "platform/text/latin1.h"

namespace tarvo {

// The Latin-1 bytes pass through UTF-8 on their way in, and the explicit length given to
// QString::fromUtf8 keeps any embedded NUL bytes rather than stopping at them.
QString to_qstring(std::string_view latin1) {
  const std::string utf8 = latin1_to_utf8(latin1);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_latin1(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return utf8_to_latin1(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString record_text(std::string_view latin1) { return to_qstring(used_part(latin1)); }

// Red sits in the low byte, green in the next and blue in the third, so 0x0000FF gives QColor(255,
// 0, 0).
QColor to_qcolor(RgbColour colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// Only the red, green and blue channels of the pixel are read, so its alpha is dropped.
RgbColour to_rgb(QRgb pixel) { return rgb(qRed(pixel), qGreen(pixel), qBlue(pixel)); }

}  // namespace tarvo
