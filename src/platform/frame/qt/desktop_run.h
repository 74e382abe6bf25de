// Runs a program body in the desktop frame: Qt's event loop on the calling (main) thread, the
// body on a program thread. Free of Qt types, so that the launcher needs no Qt headers.
#pragma once

#include <functional>
#include <string>

#include "platform/frame/frame.h"

namespace tarvo {

struct DesktopOptions {
  std::string screenshot_file;  // see QtFrameOptions
};

// Returns the body's result once the body has ended; the application quits then. Closing the
// main window ends the body's input, so that it can close down.
int run_desktop(int& argc, char** argv, const DesktopOptions& options, const std::function<int(Frame&)>& body);

// A display to open windows on: DISPLAY or WAYLAND_DISPLAY set, or a Qt platform given.
bool display_available();

// Whether the desktop frame can start on that display. Qt ends a process whose display cannot be
// opened with an abort, so a child process tries it first. False when it could not.
bool display_opens();

}  // namespace tarvo
