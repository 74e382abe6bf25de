// Access to the system library file and the card file that the element table uses. The library
// issue builds these; until then each reports that it is not available and fails.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Reads data set `set` of the system library into `buffer` as 4-byte words. `length`: in, the room
// in words; out, the words read. `status`: 0 on success, other values on failure.
void RAMDAT_GET(Program& p, int set, std::span<unsigned char> buffer, int& length, int& status);

// Writes `length` words of `buffer` as data set `set` of the system library and updates its index;
// a length of 0 deletes the data set. status 0 on success.
void RAMDAT_PUT(Program& p, int set, std::span<const unsigned char> buffer, int length, int& status);

// Opens the system library file of file slot 1 (mode `mode`) and reads its index. state −1: no
// library file could be opened; 1: the index shows an interrupted compression; 0: the library is open.
void RAMDAT(Program& p, int slot, int mode, int& state);

// The close step of RAMDAT (RAMDAT with 0 as its first argument): writes the library's index back
// into the file; `used` := the 256-word records in use (−1 when the library is not open for
// writing, −2 or −3 when the index could not be written), `capacity` := the records it can hold.
void RAMDAT_CLOSE(Program& p, int& used, int& capacity);

// Continues an interrupted compression from the backup copy (mode 1), or compresses the library
// (modes 6 and 7). result 0 when done, another value when there is no backup copy.
void RAMCOM(Program& p, int mode, int& result);

// Sets up example system `n` (2: the first one, in memory only).
void ORKUSINIT(Program& p, int n);

// Finds the card-file record with `key` and `number`: its title, its values (`nvalues` in: room,
// out: delivered) and its blocks of 18 integers (`nblocks` likewise). status 0 on success, −1 when
// the card file cannot be opened, above 0 when the record is not found.
void KARIN(Program& p, std::string_view key, int number, FixedText<52>& title, std::span<double> values,
           std::span<std::int32_t> blocks, int& nvalues, int& nblocks, int& status);

// Reads element n of the stored system `name`: label and values (coupling code, type, subtype,
// parameters 4..7). Returns 0 on success, above 0 on failure.
int GETELE(Program& p, std::string_view name, int n, FixedText<16>& label, std::span<double, 7> values);

}  // namespace tarvo
