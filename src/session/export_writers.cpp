// The writers of other codes' files, installed in the export dispatcher's table at start-up;
// a writer not built yet stays empty and the dispatcher reports it as not available.
#include "session/export_writers.h"

#include "codes/gicosy_export.h"
#include "codes/madx_export.h"
#include "codes/xml_export.h"
#include "program/program.h"

namespace tarvo {

void install_export_writers(Program& p) {
  ExportWriters& w = p.EXPORT_STATE.writers;
  w.XHTMLEXPORT = [](Program& q, int unit, int mode) { XHTMLEXPORT(q, unit, mode); };
  w.MADXPORT = [](Program& q, int unit, int mode) { MADXPORT(q, unit, mode); };
  w.TWISSEXPORT = [](Program& q, int unit) { TWISSEXPORT(q, unit); };
  w.GICOSY_AUS = [](Program& q, std::string_view file, int unit) { GICOSY_AUS(q, file, unit); };
  w.GICOSY_AUS_ = [](Program& q, std::string_view file, int unit) { GICOSY_AUS_(q, file, unit); };
}

}  // namespace tarvo
