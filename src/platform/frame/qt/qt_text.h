// Where program texts and colours meet Qt: Latin-1 bytes to and from QString, and the program's
// RGB values (red in the low byte) to and from QColor.
#pragma once

#include <QColor>
#include <QString>

#include <string>
#include <string_view>

#include "platform/frame/frame.h"

namespace tarvo {

QString to_qstring(std::string_view latin1);
std::string to_latin1(const QString& text);
// A fixed-length text of a configuration record: up to its first NUL, without trailing blanks.
QString record_text(std::string_view latin1);

QColor to_qcolor(RgbColour colour);
RgbColour to_rgb(QRgb pixel);

}  // namespace tarvo
