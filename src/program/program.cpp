// Construction of the program's state: every record starts in the state its owner gives it.
#include "program/program.h"

#include <filesystem>

namespace tarvo {

Program::Program(Frame& frame_, BuildVariant variant_) : frame(frame_), variant(variant_) {
  std::error_code ec;
  program_folder = std::filesystem::current_path(ec).string();
}

}  // namespace tarvo
