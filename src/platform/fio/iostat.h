// Status codes of the record I/O layer. Every operation returns one of them as an int: zero for
// success, the two negative conditions (end of file, end of record) and positive error numbers.
#pragma once

#include <string>

namespace tarvo::fio {

inline constexpr int IOSTAT_OK = 0;
inline constexpr int IOSTAT_END = -1;  // end of file reached while reading
inline constexpr int IOSTAT_EOR = -2;  // end of record reached while reading

// Our own error numbers; positive, stable, one per kind of failure.
enum IoError : int {
  ERR_FILE_NOT_FOUND = 1,      // OPEN with status OLD of a file that does not exist
  ERR_FILE_EXISTS = 2,         // OPEN with status NEW of a file that exists
  ERR_UNIT_NOT_OPEN = 3,       // transfer on a unit that is neither open nor connected
  ERR_UNIT_RANGE = 4,          // unit number outside 0..99
  ERR_FORMAT = 5,              // format text not valid, or a descriptor that cannot apply
  ERR_CONVERSION = 6,          // input field or value that cannot be read as the target's type
  ERR_RECORD_TOO_LONG = 7,     // record longer than the record length of the file
  ERR_INTERNAL_OVERFLOW = 8,   // writing past the last record of an internal file
  ERR_WRONG_ACCESS = 9,        // sequential operation on a direct unit or the reverse
  ERR_WRONG_FORM = 10,         // formatted transfer on an unformatted unit or the reverse
  ERR_WRONG_ACTION = 11,       // reading a unit opened for writing only, or the reverse
  ERR_BAD_RECORD_NUMBER = 12,  // direct access without a record number >= 1
  ERR_OS = 13,                 // the operating system reported a failure
  ERR_ITEM_TYPE = 14,          // item type does not suit the edit descriptor
  ERR_FILE_OPEN_ELSEWHERE = 15,  // file already connected to another unit
  ERR_BAD_OPEN = 16,           // contradictory or missing OPEN options
  ERR_READ_PAST_RECORD = 17,   // unformatted read asking for more bytes than the record holds
  ERR_DAMAGED_RECORD = 18,     // unformatted sequential record whose length markers do not match
};

// A one-line English description of a status, for messages and test output.
std::string iostat_message(int status);

}  // namespace tarvo::fio
