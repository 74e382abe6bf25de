// PNG files of the terminal frame's recorded pictures, painted by the desktop canvas's own code.
// Free of Qt types, so that the launcher needs no Qt headers.
#pragma once

#include "platform/frame/terminal_frame.h"

namespace tarvo {

// A writer for TerminalFrame::write_pictures. It starts a Qt application without windows (the
// "offscreen" platform unless QT_QPA_PLATFORM names another) that lives as long as the program.
// A picture that cannot be written is reported on standard error.
TerminalFrame::PictureWriter png_picture_writer(int& argc, char** argv);

}  // namespace tarvo
