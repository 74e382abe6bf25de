// The records and constants that interp/file_slots.h works on, apart from its routines so that
// `Program` can hold them. The program's fixed working files and its named unit numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Entries of UNIT_TABLE by role.
enum UnitEntry : int {
  UNIT_COMMAND_WINDOW = 2,  // command-window output (6); the batch run redirects it
  UNIT_PROTOCOL = 3,        // protocol file (2); the batch run redirects it
  UNIT_OUTPUT_FILE = 4,     // general output file (7)
  UNIT_BATCH_CASES = 5,     // batch case file (20)
  UNIT_LIBRARY = 9,         // system library file (15)
  UNIT_INPUT_FILE = 13,     // general input file (1)
  UNIT_BATCH_PENDING = 14,  // not a unit: 2 when batch cases were recorded, else 1
  UNIT_FIXI = 18,           // the "fixi.lis" listing (63; 65 after the first file-slot call)
};

// Unit number of the command window, of the run log, of the command log "log.mak" and of the
// settings file.
inline constexpr int COMMAND_WINDOW_UNIT = 6;
inline constexpr int RUN_LOG_UNIT = 88;
inline constexpr int COMMAND_LOG_UNIT = 64;
inline constexpr int SETTINGS_UNIT = 73;

struct UnitNumbers {
  OneBased<std::int32_t, 18> entry;
  UnitNumbers() {
    constexpr std::int32_t initial[18] = {5, 6, 2, 7, 20, 21, 22, 23, 15, 10, 11, 12, 1, 1, 1, 13, 14, 63};
    for (int k = 1; k <= 18; ++k) entry[k] = initial[k - 1];
  }
  std::int32_t operator[](int k) const { return entry[k]; }
};

inline constexpr int FILE_SLOTS = 18;
inline constexpr int SLOT_NAME_LENGTH = 260;

// File slots by role.
enum FileSlotNumber : int {
  SLOT_LIBRARY = 1,       // system library file "rivad"
  SLOT_HELP = 5,          // help file
  SLOT_BATCH_CASES = 6,   // batch case file "jorabel"
  SLOT_PAGE_FILE = 7,     // display-list page file "plop1" (scratch)
  SLOT_PROTOCOL = 9,      // protocol file "prot"
  SLOT_INPUT_FILE = 10,   // general input file "card.dat"
  SLOT_OUTPUT_FILE = 11,  // general output file "punch"
  SLOT_BATCH_LIST = 12,   // batch output list "fini"
  SLOT_FIXI = 18,         // listing "fixi.lis" of the FIXI command
};

// How a slot's file is opened and closed (indices into the system's list of twelve words).
enum SlotWord : int {
  WORD_NONE = 0,
  WORD_KEEP = 7,
  WORD_FORMATTED = 9,
  WORD_UNFORMATTED = 10,
  WORD_SCRATCH = 12,  // close word of a scratch slot: its file is deleted at the close-down
};

// Open states of a slot.
enum SlotOpenState : int {
  SLOT_FAILED = -1,    // the last open was refused or failed
  SLOT_CLOSED = 0,     // closed, or never opened
  SLOT_EXISTING = 1,   // an existing file was opened
  SLOT_CREATED = 2,    // a new file was created
};

struct FileSlot {
  std::int32_t unit_reference = 0;    // > 0 the unit itself; < 0 the unit in UNIT_TABLE entry −value; 0 none
  std::int32_t record_length = 0;     // > 0 direct access with records of this many 4-byte words (characters when formatted)
  std::int32_t form_word = WORD_NONE;   // WORD_FORMATTED or WORD_UNFORMATTED
  std::int32_t close_word = WORD_NONE;  // WORD_KEEP or WORD_SCRATCH
  std::int32_t new_file_records = 0;  // zero records written into a newly created direct file
  FixedText<SLOT_NAME_LENGTH> name;   // file name, blank-padded
  std::int32_t open_state = SLOT_CLOSED;  // SlotOpenState
  std::int32_t default_mode = 0;      // open mode used when INIT is called with mode 0
  bool opened = false;                // INIT opened the file; cleared by INIT_SETNAME and INIT_CLOSE_ALL only
};

// The slots as the program starts with them.
struct InitialSlot {
  const char* name;
  std::int32_t unit_reference;
  std::int32_t record_length;
  std::int32_t form_word;
  std::int32_t close_word;
  std::int32_t new_file_records;
  std::int32_t default_mode;
};

inline constexpr InitialSlot INITIAL_SLOTS[FILE_SLOTS] = {
    {"rivad", -9, 1024, WORD_UNFORMATTED, WORD_KEEP, 200, 0},
    {"orkusm", -6, 1444, WORD_UNFORMATTED, WORD_KEEP, 10, 0},
    {"orkuse", -7, 1964, WORD_UNFORMATTED, WORD_KEEP, 10, 0},
    {"orkusa", -8, 1420, WORD_UNFORMATTED, WORD_KEEP, 10, 0},
    {"help.dat", 25, 1008, WORD_UNFORMATTED, WORD_KEEP, 200, 0},
    {"jorabel", -5, 0, WORD_UNFORMATTED, WORD_KEEP, 0, 0},
    {"plop1", -10, 8000, WORD_UNFORMATTED, WORD_SCRATCH, 0, 2},  // 8000 words: a page of 32000 bytes
    {"plop2", -11, 0, WORD_UNFORMATTED, WORD_SCRATCH, 0, 0},
    {"prot", -3, 0, WORD_FORMATTED, WORD_KEEP, 0, 2},
    {"card.dat", -13, 0, WORD_FORMATTED, WORD_KEEP, 0, 1},
    {"punch", -4, 0, WORD_FORMATTED, WORD_KEEP, 0, 2},
    {"fini", 73, 0, WORD_FORMATTED, WORD_KEEP, 0, 0},
    {"simpl", 26, 0, WORD_FORMATTED, WORD_KEEP, 0, 0},
    {"orkbkup", 12, 0, WORD_UNFORMATTED, WORD_KEEP, 0, 0},
    {"tarvospr", -16, 1024, WORD_UNFORMATTED, WORD_KEEP, 80, 0},
    {"", -17, 0, WORD_FORMATTED, WORD_KEEP, 0, 0},
    {"", 0, 0, WORD_NONE, WORD_NONE, 0, 0},
    {"fixi.lis", -18, 0, WORD_FORMATTED, WORD_KEEP, 0, 2},
};

// Units that the first INIT call copies into UNIT_TABLE, indexed like UNIT_TABLE.
inline constexpr std::int32_t INITIAL_DEFAULT_UNITS[FILE_SLOTS] = {5,  6,  2,  7, 20, 21, 22, 23, 15,
                                                                   10, 11, 12, 1, 0,  0,  13, 14, 65};

struct FileSlotTable {
  OneBased<FileSlot, FILE_SLOTS> slot;
  OneBased<std::int32_t, FILE_SLOTS> default_unit;  // see INITIAL_DEFAULT_UNITS
  bool first_call = true;  // INIT has not run yet
  FileSlotTable() {
    for (int k = 1; k <= FILE_SLOTS; ++k) {
      const InitialSlot& i = INITIAL_SLOTS[k - 1];
      FileSlot& s = slot[k];
      s.name = i.name;
      s.unit_reference = i.unit_reference;
      s.record_length = i.record_length;
      s.form_word = i.form_word;
      s.close_word = i.close_word;
      s.new_file_records = i.new_file_records;
      s.default_mode = i.default_mode;
      default_unit[k] = INITIAL_DEFAULT_UNITS[k - 1];
    }
  }
};

}  // namespace tarvo
