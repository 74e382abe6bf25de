// Records of the export dispatcher: the writers of other formats that it hands its open units to
// (empty while a writer is not built) and what it keeps between calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvo {

class Program;

// The writers of other formats, as the export hands them its open units.
struct ExportWriters {
  std::function<void(Program&, int unit, int flag)> JORTRA;                 // TRANSPORT deck
  std::function<void(Program&, int unit, int unit2)> PARMELA;               // PARMELA element lines
  std::function<void(Program&, int unit, int ps_unit, int tab_unit, int csv_unit, int mode)> IGES;
  // Reference points of the IGES export; `csv_name` is the name of its CSV table.
  std::function<void(Program&, int unit, int mode, std::string_view csv_name)> IGES_REFP;
  std::function<void(Program&, int unit, int unit2, int mode)> MAGTAB;      // magnet table
  std::function<void(Program&, int unit, int mode)> XHTMLEXPORT;            // XHTML table, XML lattice
  std::function<void(Program&, int unit, int mode)> MADXPORT;               // MAD-X twiss and sequence
  std::function<void(Program&, int unit)> EXPORTHTML;                       // HTML of the earlier build
  std::function<void(Program&, int unit)> TWISSEXPORT;                      // twiss table of the earlier build
  std::function<void(Program&, std::string_view file, int unit)> GICOSY_AUS;
  std::function<void(Program&, std::string_view file, int unit)> GICOSY_AUS_;
};

// What the dispatcher keeps between calls.
struct ExportState {
  ExportWriters writers;
  std::string last_main_name;  // full name of the main file of the last export that opened one
  // Set by a writer that refused the line it was given (it has said why): the export keeps no file.
  bool writer_refused = false;
};

}  // namespace tarvo
