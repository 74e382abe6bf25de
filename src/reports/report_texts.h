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
};

}  // namespace tarvo
