// The writer of the program's own exchange file ".jix": head, beam sections, element section,
// matrices, fit table, stored settings, higher-order maps and the end block, each section under
// the switch that the export mode sets. One `ExchangeExport` per call, so a nested export is safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/constants.h"  // ELECTRON_MASS_U: the energy of mass number 0 is written in MeV

namespace tarvo {

class Program;

inline constexpr int EXCHANGE_SECTIONS = 17;
inline constexpr int EXCHANGE_FORMATS = 22;


// Section keywords 1..17, at their full 16 characters.
std::string_view EXCHANGE_SECTION_KEYWORD(const Program& p, int k);
// Default record formats 1..22 of the build that runs (blank for 14, 17 and 18).
std::string_view EXCHANGE_FORMAT_DEFAULT(const Program& p, int k);

// What one export call writes and counts.
struct ExchangeExport {
  int mode = 1;              // the writer's mode: -2, 1..8 (mode 9 arrives as 2 with `names_from_first`)
  bool names_from_first = false;  // mode 9: second names from element 1, blank REF_LABEL fields
  bool postscript = false;   // the lines go into an open PostScript file, each behind a "%"
  int from = 0, to = 0;      // element range of modes 4, 8 and -2 (table indices)
  std::string path;          // the file named on the date line
  std::string date, time;    // dd.mm.yyyy and hh:mm:ss of the export

  std::array<bool, EXCHANGE_SECTIONS + 1> section{};  // section switches 1..17
  int walk_count = 0;        // elements the walk delivered
  double walk_length = 0.0;  // their summed length in mm
  double pending_drift_length = 0.0;  // mode 3: the run of drifts being merged
  std::string pending_drift_label = std::string(8, ' ');
  std::array<bool, 1001> matrix_marks{};   // external matrices 1..1000 met by the walk
  std::array<bool, 11> tmatrix_marks{};    // transport matrices 1..10 met by the walk

  // Where each finished line goes; returns the I/O status. The first failure stops the writer.
  std::function<int(std::string_view line)> emit;
  int status = 0;            // first failing status of `emit`
  int starred_lines = 0;     // lines with a field of asterisks (values that do not fit their field)
};

// Whether an export of kind M in `mode` must not write: a mode that does not exist (message 1950), or
// a compressed line (message 165) for a mode that writes the line. Shows the message.
bool exchange_export_refused(Program& p, int mode);

// Sets the section switches from the mode, as the export modes select them.
void select_exchange_sections(const Program& p, ExchangeExport& x);

// Writes every selected section through `x.emit`. Returns the status of the first failed line
// (0 when all went out).
int write_exchange_file(Program& p, ExchangeExport& x);

// The element records alone (keyword line, rulers, records, lists and summary), for the writer and
// its tests.
void write_element_section(Program& p, ExchangeExport& x);

}  // namespace tarvo
