// Start of both deliverables: parse the options, pick the frame, build the program and run it.
#pragma once

#include "program/program.h"

namespace tarvo {

int launch(int argc, char** argv, BuildVariant variant);

}  // namespace tarvo
