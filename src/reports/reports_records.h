// The records of the report, table and CAD writers that live in Program: what each writer keeps
// from call to call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

// The optics macro file (SAVOPT, LESOPT).
struct OpticsFileState {
  std::int32_t unit = 31;  // unit of the file being written or read
  std::string path;        // full path of that file
  std::string file;        // the file argument of the operation under way
};

// The magnet table (MAGTAB): the decimal-comma switch, which mode 1 leaves as it was.
struct MagnetTableState {
  bool decimal_comma = false;
};

// The directory values of the next IGES entity (fields as the standard numbers them).
struct DeFields {
  std::int32_t type = 0;               // 1 and 11: entity type
  std::int32_t parameter_pointer = 0;  // 2: P sequence number of the entity's first P record
  std::int32_t structure = 0;          // 3
  std::int32_t line_font = 0;          // 4: line font pattern
  std::int32_t level = 0;              // 5
  std::int32_t view = 0;               // 6
  std::int32_t matrix = 0;             // 7: transformation matrix
  std::int32_t label_display = 0;      // 8: label display associativity
  std::string status = "00000000";     // 9: status number, 8 characters
  std::int32_t line_weight = 0;        // 12
  std::int32_t colour = 0;             // 13
  std::int32_t line_count = 0;         // 14: number of the entity's P records
  std::int32_t form = 0;               // 15
  std::string label = std::string(16, ' ');  // 18: entity label, 16 characters
  std::int32_t subscript = 0;          // 19: entity subscript number
};

// The IGES writer and point entries: the state of one export run (IGS_ZEILE, EINTRAG_PUNKT).
struct IgesState {
  std::int32_t unit = 0;        // the export's output unit (opened and closed by the dispatcher)
  std::string IGES_TEXT;        // the section text or the parameter data of one entity
  std::int32_t S = 0, G = 0, D = 0, P = 0;  // SECTION_COUNTS: records written per section
  DeFields DE_FIELDS;
  std::string GROUP_LINE;       // the group line being filled (data columns only, at most 64)
  std::int32_t group_members = 0;
  std::vector<std::string> param_spool;  // PARAM_SPOOL: the finished P records, in order
  std::vector<std::string> group_spool;  // GROUP_SPOOL: the finished group lines (data columns)
  std::int32_t io_status = 0;   // first failed write of the file (0: none)
  std::int32_t LABEL_COUNT = 0;  // labelled points of the file so far
  std::array<std::string, 3> PREVIOUS_POINT;  // coordinate texts of the previous point
  std::int32_t POINT_COLOUR = 0;  // IGES colour of the points of the current element kind
  double NOTE_HEIGHT = 500.0;     // note height in mm
  double entry_phi = 0.0;         // horizontal beam direction at the entry and exit of the current
  double exit_phi = 0.0;          // element (rad), set by the export before a labelled point
  // IGES_FRAME: the site frames of the coordinates, kept for the whole run (mode digit 1..5 sets them).
  std::int32_t frame_digit = 0;
  std::array<std::int32_t, 2> frames{};                 // FRAME_NAMES index of frame 1 and frame 2
  std::array<std::array<double, 2>, 2> offsets{};       // (x, y) offset of frame 1 and frame 2 in mm
  std::int32_t frame_layout = 0;                        // 1 plan positions in both frames, 2 one frame with angles; 0 none yet
  std::array<double, 3> last_exit{};                    // LAST_EXIT: point the next distance is measured from
  bool last_exit_set = false;
};

}  // namespace tarvo
