// The writers of other codes' files and the readers of the import, installed in the exchange
// dispatcher's tables at start-up; a writer or reader not built yet stays empty and the dispatcher
// reports it as not available. The import's command lines run through TARVO_CALL. The hardcopy
// gets the export dispatcher's beam-line comments here too.
#include "session/export_writers.h"

#include "codes/cad_positions.h"
#include "codes/device_file.h"
#include "codes/gicosy_listing.h"
#include "codes/gicosy_export.h"
#include "codes/madx_export.h"
#include "codes/parmela_deck.h"
#include "codes/rfq_cloud.h"
#include "codes/survey_import.h"
#include "codes/transport_deck.h"
#include "codes/transport_listing.h"
#include "codes/xml_export.h"
#include "exchange/export_dispatcher.h"
#include "plots/display_list.h"
#include "program/program.h"
#include "session/nested_runner.h"

namespace tarvo {

void install_export_writers(Program& p) {
  p.HCOP_STATE.write_beam_line = [](Program& q) { return EXPORT(q, " ", " ", -1, 0, 0); };
  ExportWriters& w = p.EXPORT_STATE.writers;
  w.JORTRA = [](Program& q, int unit, int extra) { JORTRA(q, unit, extra); };
  w.PARMELA = [](Program& q, int unit, int) { PARMELA(q, unit); };
  w.XHTMLEXPORT = [](Program& q, int unit, int mode) { XHTMLEXPORT(q, unit, mode); };
  w.MADXPORT = [](Program& q, int unit, int mode) { MADXPORT(q, unit, mode); };
  w.TWISSEXPORT = [](Program& q, int unit) { TWISSEXPORT(q, unit); };
  ImportReaders& r = p.IMPORT_STATE.readers;
  r.TRANSPORT_IMPORT = [](Program& q, int unit) { return TRANSPORT_IMPORT(q, unit); };
  r.PARMTEQ_IMPORT = [](Program& q, int unit, int unit2) { return PARMTEQ_IMPORT(q, unit, unit2); };
  r.VERMESSUNGS_IMPORT = [](Program& q, int unit, int out, int n) { return VERMESSUNGS_IMPORT(q, unit, out, n); };
  r.APOSTEL = [](Program& q, int unit, int cad, int macro) {
    APOSTEL(q, unit, cad, macro);
    return 0;
  };
  r.MR_X_IMPORT = [](Program& q, int unit, int mode) { return MR_X_IMPORT(q, unit, mode); };
  r.MBA_TEST = [](Program& q, int ignored, int report) { return MBA_TEST(q, ignored, report); };
  r.GICOSY_EIN = [](Program& q, std::string_view text, int unit) { return GICOSY_EIN(q, text, unit); };
  r.TARVO_CALL = [](Program& q, int mode, std::string_view text) { return TARVO_CALL(q, mode, text); };
  // An outline polygon into diagram 1 of the current window, kept in its display list. The path
  // goes back to its first point, so that the outline is closed on the screen too.
  r.SPLOT_OUTLINE = [](Program& q, const std::vector<std::array<double, 2>>& polygon) {
    SPLOT_SELECT(q, 1, 1);
    SPLOT_ATTR(q, 0);
    int pen = 3;
    for (const std::array<double, 2>& point : polygon) {
      SPLOT(q, static_cast<float>(point[0]), static_cast<float>(point[1]), pen);
      pen = 2;
    }
    if (polygon.size() > 2) SPLOT(q, static_cast<float>(polygon[0][0]), static_cast<float>(polygon[0][1]), 2);
    SPLOT_FILL(q, 1);
  };
  w.GICOSY_AUS = [](Program& q, std::string_view file, int unit) { GICOSY_AUS(q, file, unit); };
  w.GICOSY_AUS_ = [](Program& q, std::string_view file, int unit) { GICOSY_AUS_(q, file, unit); };
}

}  // namespace tarvo
