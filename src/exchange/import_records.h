// Records of the import side of the exchange dispatcher: the text of the last exchange file read
// (kept for the update of that file and for the upgrade of old files), the reader's scanner state,
// and the readers of other formats that the import hands its open unit to (empty while a reader is
// not built: its letter answers that it is not available).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Program;

inline constexpr int IMPORT_TEXT_LINES = 4000;   // lines the kept text holds at most
inline constexpr int IMPORT_LINE_LENGTH = 255;   // characters of a line as read
inline constexpr int SURVEY_LIST_REFUSED = -2;   // VERMESSUNGS_IMPORT refused the list and wrote nothing

// The readers of other formats and the command runner of the command sections.
struct ImportReaders {
  std::function<int(Program&, int unit)> TRANSPORT_IMPORT;                    // TRANSPORT listing
  std::function<int(Program&, int unit, int unit2)> PARMTEQ_IMPORT;           // RFQ output
  std::function<int(Program&, int unit, int out_unit, int n)> VERMESSUNGS_IMPORT;  // survey points
  std::function<int(Program&, int unit, int cad_unit, int macro_unit)> APOSTEL;     // absolute positions
  std::function<int(Program&, int unit, int mode)> MR_X_IMPORT;               // beam-alignment devices
  std::function<int(Program&, int ignored, int report)> MBA_TEST;             // check of those devices
  std::function<int(Program&, std::string_view text, int unit)> GICOSY_EIN;   // GICOSY output
  // The plot library's outline drawing in the units of diagram 1 of the current window: one
  // closed polygon (SPLOT_SELECT, SPLOT_ATTR, SPLOT and SPLOT_FILL of the outline import).
  std::function<void(Program&, const std::vector<std::array<double, 2>>& polygon)> SPLOT_OUTLINE;
  // Runs a command line nested in the import (the session's TARVO_CALL); installed at start-up.
  std::function<int(Program&, int mode, std::string_view text)> TARVO_CALL;
};

// The text of the last exchange file imported.
struct ImportTextBuffer {
  bool stored = false;   // lines 1..count hold the whole file (not for append, "%" files, > 4000 lines)
  bool changed = false;  // the last update changed a field
  std::int32_t count = 0;
  std::vector<std::string> lines;  // index 0..count-1: the file's lines, blank-padded to 255
  std::string element_format;      // the element format the file's "$ELEMENTE" line carried
  // Buffer line (1..count) of each keyword 1..17 as the last import saw it, 0 when absent.
  std::array<std::int32_t, 18> section_start{};
};

// What the import keeps between calls and between the lines of one file.
struct ImportState {
  ImportReaders readers;
  ImportTextBuffer text;
  std::array<std::string, 23> formats;  // SECTION_FORMATS 1..22 of the file being read
  std::int32_t file_version = 0;        // major·10000 + minor·100 + patch; 0 an old file
  bool element_format_ok = false;       // format 8 reads the full element record (device name last)
  std::int32_t first_real_start = 0;    // columns of the first real field of format 8
  std::int32_t first_real_end = 0;
  std::int32_t current_section = 0;     // 1..16 after a keyword, 0 after an unknown "$" word
  std::int32_t section_data_line = 0;   // next data line of the section; 0 = the section is done
  std::int32_t keyword_number = 0;      // number in columns 17..19 of the last keyword line
  std::int32_t orbit_value_count = 6;   // values "$SOLLBAHN" supplies (5 with the separate particle)
  std::int32_t pair_counter = 0;        // "$TMATRIX" slot counters
  std::int32_t triple_counter = 0;
  bool attribute_keep = true;           // the last labelled attribute record was kept
  std::string path;                     // FILE_PATH: the file of the current or last import
  std::int32_t cut_line = 0;            // the file's last line when the file ends inside it, else 0
  bool running = false;                 // an import is in progress (a nested one is refused)
};

}  // namespace tarvo
