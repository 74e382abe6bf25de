// The stored system record: the data set 20k + 82 in which the library keeps the system of
// directory slot k (beam, title, elements, fit table, system header, plot settings, version and
// date of the save). ORKOUT packs the system in memory into it, ORKIN unpacks it (with the rules
// for records of earlier program versions), GETELE reads one element of a stored system.
//
// Record layout, N elements, L label entries, E = 85 + 8N, 216 + 8N + 3L words:
//   1..8 beam values (R4) | 9..28 title (T4) | 29..77 beam matrix (R4) | 78..83 ranges (R4) |
//   84 flag bytes | 85 N | parameter block, code block (4N words each) | E+1..E+12 targets |
//   E+13..E+24 weights | E+25..E+60 fit rows | E+61, E+62 fringe integrals | E+63..E+98 header |
//   E+99..E+105 plot scales | E+106 L | label entries | start vector | phase-plane words | chart.
//
// The system header (36 words of CALC_CONTROL) as this program fills it: 1, 2 the normal period;
// 3 superperiods and periods per turn; 4 number of periods and compression state; 5 the period count
// and end element saved by a compression; 8 bytes 3 and 4 the list-after-change switch and the
// separate-particle flag; 9 calculation order and version word; 10 the phase-plane display code;
// 11 dimension and end element; 12 the date word. Every other word and half word is carried
// unchanged from the record last loaded (SYSTEM_LIBRARY_DIRECTORY.stored_header).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int RECORD_ROOM = 220190;  // data words of the record buffer
inline constexpr int RECORD_DAMAGED = 98;   // ORKIN: the record does not hold what it announces
inline constexpr int LABELS_BEYOND_COUNT = 99;

// A record's check: header word 35 holds the mark, header word 36 the CRC-32 of the record's words
// (with word 36 taken as 0). Records written before the check have no mark there.
inline constexpr std::uint32_t RECORD_CHECK_MARK = 0x4B434843u;  // "CHCK" in the file's byte order
inline constexpr int CHECK_MARK_HEADER_WORD = 35;
inline constexpr int CHECK_SUM_HEADER_WORD = 36;

// Version word of the records this program writes: program version − 60000 (10707).
int record_version_word(const Program& p);
// Date word of a save on day dd of month mm of year yyyy.
int record_date_word(int dd, int mm, int yyyy);

// Packs the system in memory and stores it as data set CURRENT_SET. status: the store's status
// (0 stored); a system whose record would not fit the record buffer is refused with 4.
void ORKOUT(Program& p, int& status);

// Loads the system `name` (compared exactly with the directory slots). status: 0 loaded; −1 the name
// is in no slot; 99 more labels than elements (the record is taken over up to its labels);
// RECORD_DAMAGED the record does not hold the element count and blocks it announces (nothing
// changes); otherwise the read's status (nothing unpacked). A blank name reads the directory.
void ORKIN(Program& p, std::string_view name, int& status);

// Reads element n (0: the element whose stored label followed by eight blanks equals `label`) of
// the stored system `name` into `values`: coupling code, type, subtype, parameters 4, 5, 6, 7.
// Returns 0 when done, 123 when the name is in no slot, another positive value otherwise (1 the
// record cannot be read, 2 no such label, 3 no such element number).
int GETELE(Program& p, std::string_view name, int n, FixedText<16>& label, std::span<double, 7> values);

}  // namespace tarvo
