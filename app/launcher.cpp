// Options, frame choice and the run of the program on it.
#include "launcher.h"

#include <iostream>
#include <string_view>

#include "platform/frame/terminal_frame.h"

namespace tarvo {

namespace {

int run_on(Frame& frame, BuildVariant variant) {
  auto program = Program::create(frame, variant);
  // The command language is not built yet: every line read is answered plainly.
  while (auto line = program->frame.read_line(0, INPUT_LINE_LENGTH)) {
    program->INPUT_LINE = *line;
    if (program->INPUT_LINE.is_blank()) continue;
    program->frame.write_text(0, " The command language is not available yet.", true);
  }
  return 0;
}

void usage(std::ostream& out, std::string_view name) {
  out << "usage: " << name << " [--terminal]\n"
      << "  --terminal  run in this terminal: commands from standard input, listings to standard output\n";
}

}  // namespace

int launch(int argc, char** argv, BuildVariant variant) {
  const std::string_view name = argc > 0 ? argv[0] : "tarvo";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--terminal") continue;
    if (arg == "--help" || arg == "-h") {
      usage(std::cout, name);
      return 0;
    }
    std::cerr << name << ": unknown option " << arg << "\n";
    usage(std::cerr, name);
    return 2;
  }
  TerminalFrame frame(std::cin, std::cout);
  return run_on(frame, variant);
}

}  // namespace tarvo
