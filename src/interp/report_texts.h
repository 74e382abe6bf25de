// Numbers of the program's own texts of the report, table and CAD writers (both languages, in
// interp/data/own_messages.txt), read by number like the texts of the language blocks.
#pragma once

namespace tarvo {

enum ReportText : int {
  REPORTS_SAVOPT_SUCCESS = 2501,         // " Success: optic data saved"
  REPORTS_SAVOPT_WRONG_SYSTEM = 2502,    // "Error on saveopt: wrong operating system"
  REPORTS_SAVOPT_OPEN_FAILED = 2503,     // "Error on saveopt: file open failed"
  REPORTS_SAVOPT_UNKNOWN = 2504,         // "Error on saveopt: unknown error"
  REPORTS_SAVOPT_PROTOCOL = 2505,        // (A, 3I6) the protocol line of a SAVOPT call
  REPORTS_SAVOPT_MODE = 2506,            // (I6) a mode outside 1..4
  REPORTS_SAVOPT_APOSTROPHE = 2507,      // (A, I6) a label with an apostrophe, written by number
  REPORTS_SAVOPT_NO_POLE_RADIUS = 2508,  // (A, I6) a dipole whose pole face has radius 0, not written
  REPORTS_LESOPT_NO_NUMBER = 2509,       // (A) a quadrupole line without a number; reading stops
  REPORTS_LESOPT_LENGTH_ZERO = 2510,     // (A) a quadrupole of length 0, skipped
  REPORTS_UTIL_HEADER = 2511,            // (I2, I2) the header line of a UTIL fragment
  REPORTS_UTIL_BLANK_LABELS = 2512,      // the second message line of UTIL kind 1
  REPORTS_UTIL_PROTOCOL_CLOSED = 2513,   // the protocol file is not open: no fragment
  REPORTS_UTIL_APOSTROPHE = 2514,        // (A, I6) a label with an apostrophe, written by number
  REPORTS_UTIL_DEVICE_NAMES = 2515,      // the second message line of UTIL kind 2
  REPORTS_REFP_NOT_OPEN = 2516,          // a REFP request before the list was opened
  REPORTS_REFP_POINT_SET_FULL = 2517,    // the point set would reach the beam line; it stops
  REPORTS_REFP_COMMENT_CUT = 2518,       // (I4) a comment cut to the characters that fit the line
  REPORTS_REFP_NAME_CUT = 2519,          // (I4) a base name cut to the characters that fit the heading
  REPORTS_REPORT_D_ITEMS = 2520,         // a diagram line with fewer than 11 items
  REPORTS_REPORT_T_ITEMS = 2521,         // a "-t" line with fewer than 8 items
  REPORTS_REPORT_GRID = 2522,            // (2I4) a page grid outside 1..32; the page line is refused
  REPORTS_REPORT_SHEET = 2523,           // (A) a page code whose sheet lies outside A0..A6
  REPORTS_REPORT_DIAGRAMS = 2524,        // (I4) a new diagram beyond the 256 of a page
  REPORTS_REPORT_CELL = 2525,            // (4I4) a cell that leaves the page grid
  REPORTS_REPORT_QUANTITY = 2526,        // (2I4) an envelope quantity outside its table
  REPORTS_REPORT_COORDINATES = 2527,     // (I6) phase-space coordinates outside 1..7
  REPORTS_REPORT_ALIGN_CASE = 2528,      // (I6) an alignment line whose case is below 1
  REPORTS_REPORT_SHEET_REPLACED = 2529,  // a page with another code restarts the file: the earlier sheet is gone
  REPORTS_REPORT_NOTHING_WRITTEN = 2530, // "-x" without a PostScript page: no file was written
  REPORTS_FILE_NOT_OPENED = 2531,        // (A) a file that cannot be opened, by its name
};

}  // namespace tarvo
