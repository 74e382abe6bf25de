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


// The reference-point table (REFP): what one list keeps from its open to its close, and the
// point set it writes into the top slots of the element table.
struct RefpState {
  bool command_path = false;     // the current call writes on the general output unit (the command)
  bool open = false;             // a list is open (from mode -1 to mode -2 or -3)
  std::int32_t kind = 0;         // units digit of the mode word (the mode itself when negative)
  bool label_marker = false;     // the tens part of the mode is even: each point gets a label marker
  bool connecting_drift = false; // the mode is below 20: successive points are joined by a drift
  std::string base_name;         // name the PostScript, CSV and exchange file names are formed from
  bool continuation = false;     // mode 100 may start a further PostScript file
  std::int32_t extension_position = 0;  // 1-based position of ".txt" / ".igs" in the base name; 0 none
  std::int32_t file_counter = 0;        // number of the current PostScript file
  std::string date, time;        // "dd.mm.yyyy", "hh:mm:ss" of the open
  bool previous_point_set = false;      // a point was listed in the current segment
  std::array<double, 3> previous_point{};  // x, y, z of the last point or bend vertex (mm)
  bool bend = false;             // bend vertices lie between the previous point and the current one
  std::int32_t last_element = 0; // element of the previous point
  double del = 0.0;              // distance of the current point from the previous one (mm)
  std::int32_t cursor = 0;       // next free element-table slot of the point set, from 20000 down
  bool point_set_stopped = false;  // the point set reached the beam line; no further records
  bool csv_open = false;         // the CSV file is open on its unit (command path)
};

// The report sheet (REPORT): the values of the dialog's lines, kept from line to line and from one
// report to the next for the whole run. Lengths in cm on the sheet.
struct ReportState {
  std::string REPORT_FILE;             // "-f": the PostScript file the next page opens
  bool TEXT_MODE = false;              // "-r" on, a line "-r" off: lines are text of the box
  float TEXT_X = 0.0f, TEXT_Y = 0.0f;  // start of the next text-box line
  float TEXT_HEIGHT = 0.0f, TEXT_PITCH = 0.0f;
  float LABEL_HEIGHT = 0.0f, SMALL_LABEL_HEIGHT = 0.0f;  // "-t": frame text sizes
  float FRAME_SPACE_A = 0.0f, FRAME_SPACE_B = 0.0f;      // "-t": frame spacings (cells move by 1.5 times)
  std::int32_t DIAG_COUNT = 0;         // diagrams opened on the page
  std::int32_t CURRENT_DIAG = 0;       // diagram the next drawing goes to (0 the page)
  std::array<std::array<std::int32_t, 4>, 257> DIAG_CELLS{};  // per diagram 1..256: column, row, columns, rows
  bool NEW_FRAME = false;
  std::int32_t CELL_COLUMN = 0, CELL_ROW = 0, CELL_COLUMNS = 0, CELL_ROWS = 0;
  float CELL_DX = 0.0f, CELL_DY = 0.0f, CELL_DWIDTH = 0.0f, CELL_DHEIGHT = 0.0f;
  float X_MIN = 0.0f, X_MAX = 0.0f, Y_MIN = 0.0f, Y_MAX = 0.0f, Y2_MIN = 0.0f, Y2_MAX = 0.0f;
  bool AUTO_X_MIN = false, AUTO_X_MAX = false, AUTO_Y_MIN = false, AUTO_Y_MAX = false;
  std::int32_t DIAG_KIND = 0;          // 0 replay, 1 envelope, 2 phase space, 3 floor plan, 4 alignment, 5 magnets
  std::array<float, 10> DIAG_PAR{};    // 1..9 the parameters of the line
  std::array<std::int32_t, 10> DIAG_IPAR{};
  std::array<double, 10> DIAG_DPAR{};
  std::string X_AXIS_TEXT = std::string(64, ' '), Y_AXIS_TEXT = std::string(64, ' ');
  std::int32_t X_AXIS_MODE = 0, Y_AXIS_MODE = 0;
  // The page ("-p") and its title ("-u").
  std::string PAGE_CODE = "    ";      // "PS", the A-series digit, the orientation letter
  float MARGIN_LEFT = 0.0f, MARGIN_RIGHT = 0.0f, MARGIN_BOTTOM = 0.0f, MARGIN_TOP = 0.0f;
  std::int32_t GRID_COLUMNS = 0, GRID_ROWS = 0;
  bool TITLE_ON_TOP = false;
  float TITLE_GAP = 0.0f, TITLE_HEIGHT = 0.0f;
  std::array<std::int32_t, 7> PAGE_ATTRIBUTES{6, 0, 1, 1, 1, 1, 3};  // count, fill colour, ..., line width
  std::array<float, 4> BOX_FRACTIONS{0.0f, 1.0f, 0.0f, 1.0f};
  float TITLE_X = 0.0f, TITLE_Y = 0.0f, TITLE_ANGLE = 0.0f;
  std::array<float, 4> PAGE_FRAME{};   // left, right, bottom, top edge of the painted frame
  std::string PAGE_DATE, PAGE_TIME;
  std::int32_t SAVED_PATTERN = 0;      // colour pattern before the page; the end gives it back
  std::int32_t REPORT_PATTERN = 0;     // 5, the pattern of the page
};

}  // namespace tarvo
