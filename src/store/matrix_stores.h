// Numbered stores of transfer matrices, ellipsoids and acceptances (commands PUTM, PUTS, PUTA, GETM,
// GETS, GETA): ten slots per kind in memory, and records 1..50 of a small direct-access file per kind
// ("orkusm", "orkuse", "orkusa"; numbers 101..150), each record holding all ten slots of its kind.
// KSTAUD appends dated entries to the storage journal "punch".
#pragma once

#include <array>
#include <initializer_list>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/one_based.h"
#include "platform/fio/items.h"
#include "store/matrix_stores_records.h"

namespace tarvo {

class Program;
struct KeptBeam;

// Operations 1..6 (command number − 68). status: 0 finished (also after a message), 1 the number is
// not acceptable (the command asks again). n = 100 is replaced by the record number it stands for.
void PUTM(Program& p, int& n, int& status);
void PUTM_PUTS(Program& p, int& n, int& status);
void PUTM_PUTA(Program& p, int& n, int& status);
void PUTM_GETM(Program& p, int& n, int& status);
void PUTM_GETS(Program& p, int& n, int& status);
void PUTM_GETA(Program& p, int& n, int& status);

// Opens the storage journal "punch" (file slot 11) at its first use; its unit, 0 when it cannot be opened.
int open_storage_journal(Program& p);
// One record on the storage journal, which reaches the file at once; nothing when it cannot be opened.
void write_storage_journal(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items);

// One dated journal entry: the 10-character tag, the system name and `values`, six to a line.
void KSTAUD(Program& p, std::string_view tag, std::string_view name, std::span<const double> values);

}  // namespace tarvo
