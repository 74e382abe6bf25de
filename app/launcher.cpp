// Options, frame choice and the run of the program on it: the desktop frame when a display is
// there, the terminal frame otherwise or when asked for.
#include "launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/frame/qt/desktop_run.h"
#include "platform/frame/qt/picture_files.h"
#include "platform/frame/terminal_frame.h"
#include "shell/manuals.h"
#include "online/start_hook.h"
#include "session/dispatcher.h"
#include "session/main_program.h"

namespace tarvo {

namespace {

// The program's body, the same on either frame. Under the desktop frame it runs on the program
// thread, under the terminal frame on the main thread. The run ends in the close-down, which
// throws ProgramStop.
int run_program(Frame& frame, BuildVariant variant) {
  auto program = Program::create(frame, variant);
  Program& p = *program;
  p.MAIN_PROGRAM.dispatcher = TARVO;
  try {
    INITIALSETTINGS(p);
    TARVO_QW(p);
  } catch (const ProgramStop& stop) {
    return stop.exit_code;
  }
}

// Builds a help file from its source with the program's own HELPGEN (the build runs this to put
// the help files beside the program). Returns 0, or HELPGEN's status.
int build_help_file(std::string_view source, std::string_view target, BuildVariant variant) {
  TerminalFrame frame(std::cin, std::cout);
  auto program = Program::create(frame, variant);
  return rebuild_help_file(*program, source, target);
}

void usage(std::ostream& out, std::string_view name) {
  out << "usage: " << name << " [--terminal] [--pictures PREFIX] [--screenshot FILE]\n"
      << "  --terminal         run in this terminal: commands from standard input, listings to standard output\n"
      << "  --pictures PREFIX  run in the terminal form and write each picture of a graphics window as PREFIX-NNN.png when\n"
      << "                     the window is cleared after drawing, and at the end\n"
      << "  --screenshot FILE  desktop form: save the main window as a PNG image when the program first\n"
      << "                     waits for a typed line, then end\n"
      << "  --helpgen SOURCE FILE  build the help file FILE from the help source SOURCE, then end\n";
}

}  // namespace

int launch(int argc, char** argv, BuildVariant variant) {
  const std::string_view name = argc > 0 ? argv[0] : "tarvo";
  bool terminal = false;
  std::string pictures;
  DesktopOptions desktop;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--terminal") {
      terminal = true;
    } else if (arg == "--pictures" && i + 1 < argc) {
      pictures = argv[++i];
      terminal = true;  // the pictures are the terminal frame's
    } else if (arg == "--screenshot" && i + 1 < argc) {
      desktop.screenshot_file = argv[++i];
    } else if (arg == "--helpgen" && i + 2 < argc) {
      return build_help_file(argv[i + 1], argv[i + 2], variant);
    } else if (arg == "--help" || arg == "-h") {
      usage(std::cout, name);
      return 0;
    } else {
      std::cerr << name << ": unknown option " << arg << "\n";
      usage(std::cerr, name);
      return 2;
    }
  }
  if (!terminal && display_available()) {
    if (display_opens())
      return run_desktop(argc, argv, desktop, [variant](Frame& frame) { return run_program(frame, variant); });
    const char* shown = std::getenv("DISPLAY");
    std::cerr << name << ": no display could be opened (DISPLAY=" << (shown != nullptr ? shown : "")
              << (desktop.screenshot_file.empty() ? "); running in the terminal form\n" : "); no screenshot taken\n");
    if (!desktop.screenshot_file.empty()) return 1;
  }
  TerminalFrame frame(std::cin, std::cout);
  // Lines that come from a pipe or a file are shown behind their prompts, as typed lines are.
  frame.set_echo_input(isatty(STDIN_FILENO) == 0);
  frame.set_input_typed(isatty(STDIN_FILENO) != 0);
  if (!pictures.empty()) frame.write_pictures(pictures, png_picture_writer(argc, argv));
  const int result = run_program(frame, variant);
  frame.write_remaining_pictures();
  return result;
}

}  // namespace tarvo
