// Descriptions of the status codes declared in iostat.h.
// Used for diagnostics only; callers decide on the status number, never on the text.
#include "platform/fio/iostat.h"

namespace tarvo::fio {

// Covers the three non-error conditions and the eighteen IoError values declared in iostat.h, one
// case each. A number added there without a case here is reported through the generic text below.
std::string iostat_message(int status) {
  switch (status) {
    case IOSTAT_OK: return "no error";
    case IOSTAT_END: return "end of file";
    case IOSTAT_EOR: return "end of record";
    case ERR_FILE_NOT_FOUND: return "file not found";
    case ERR_FILE_EXISTS: return "file already exists";
    case ERR_UNIT_NOT_OPEN: return "unit not open";
    // The range 0..99 is written into the text and is not taken from the unit table.
    case ERR_UNIT_RANGE: return "unit number out of range 0..99";
    case ERR_FORMAT: return "error in format";
    case ERR_CONVERSION: return "conversion error on input";
    case ERR_RECORD_TOO_LONG: return "record too long";
    case ERR_INTERNAL_OVERFLOW: return "write past the end of an internal file";
    case ERR_WRONG_ACCESS: return "operation not allowed for the access mode of the unit";
    case ERR_WRONG_FORM: return "formatted and unformatted transfer mixed on one unit";
    case ERR_WRONG_ACTION: return "unit not opened for this action";
    case ERR_BAD_RECORD_NUMBER: return "bad record number";
    case ERR_OS: return "I/O error reported by the operating system";
    case ERR_ITEM_TYPE: return "item type does not match the edit descriptor";
    case ERR_FILE_OPEN_ELSEWHERE: return "file already open on another unit";
    case ERR_BAD_OPEN: return "invalid OPEN options";
    case ERR_READ_PAST_RECORD: return "read past the end of a record";
    case ERR_DAMAGED_RECORD: return "damaged unformatted record";
    default: break;
  }
  // Any number without a case, for example 99, comes out as "unknown I/O status 99", so the number
  // is never lost from a message.
  return "unknown I/O status " + std::to_string(status);
}

}  // namespace tarvo::fio
