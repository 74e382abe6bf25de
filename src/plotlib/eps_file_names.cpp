// The PostScript writer's file name and unit (see eps_file_names.h).
#include "plotlib/eps_file_names.h"

#include <cstdio>

#include "program/program.h"

namespace tarvo {

void EPS_SET_FILE_NAME(Program& p, std::string_view name) {
  EpsFileNames& e = p.EPS_FILE_NAMES;
  if (name.empty() || name.front() == ' ') {
    // Three digits at least; numbers past 999 keep all their digits ("f1000.eps").
    char automatic[24];
    std::snprintf(automatic, sizeof automatic, "f%03d.eps", e.EPS_FILE_COUNTER);
    ++e.EPS_FILE_COUNTER;
    e.EPS_FILE_NAME = automatic;
    return;
  }
  e.EPS_FILE_NAME = name;
}

std::string EPS_GET_FILE_NAME(const Program& p) { return p.EPS_FILE_NAMES.EPS_FILE_NAME.str(); }

int EPS_GET_UNIT(const Program& p) { return p.EPS_FILE_NAMES.EPS_UNIT; }

}  // namespace tarvo
