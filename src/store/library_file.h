// The record layer of the system library file (file slot 1, "rivad"): the file as 2001 numbered
// data sets 101..2101 of 4-byte words, with an index of where each set lies. Records are 4096 bytes
// in the file, of which the first 1024 (256 words) carry data; word p of the file is word
// (p − 1) mod 256 + 1 of record (p − 1) div 256 + 1, least significant byte first. Words 1..4004 are
// the index (SYSTEM_LIBRARY_INDEX); data follow from word 4005 on.
//
// The index in the file is brought up to date by a flush. The callers that change what the library
// holds (SAVE, SCRA, a new system, the stores of procedures and quadrupole settings) flush right
// after the store, so nothing they report as stored is lost when the program ends without its
// close-down.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "store/library_file_records.h"

namespace tarvo {

class Program;

// mode 1 (any positive): opens file slot 1 and reads its index. The program takes the library's lock
// for as long as it has it open; when another program holds it, the library is opened for reading
// only (message 1049) and nothing of it is written. A missing library is built under its name with
// ".~new" and takes its name at the first flush after its directory was stored, so that a program
// stopped before leaves no library that later starts would take for damaged. mode −1 (any
// negative): opens it with a fresh, empty index marked as being rebuilt. status: 0 opened, 1 the
// stored index carried the rebuild mark of the compress whose backup lies in file slot 14 and has
// been emptied (the caller finishes the compress from that backup), −1 the file can be neither
// opened nor created. A rebuild mark without the backup of that same compress opens the library
// read-only as damaged, with the index as it stands (status 0). mode 0 flushes: writes the index
// back; records := records in use, or −1 when the library is not open for writing, −2 or −3 when
// writing the index failed; status := 400.
void RAMDAT(Program& p, int mode, int& records, int& status);

// What marks one compress while it rebuilds the library: the next free word as record 1 then
// stores it (negative: the rebuild mark) and a CRC-32 of the index words 1..4004 as they then stand
// in the file (record 1 the fresh marked index, the records after it the index the compress
// started from). The compress writes it at the end of its backup; an open that finds the rebuild
// mark goes on only from a backup that carries the same mark and check.
struct RebuildMark {
  std::int32_t next_free = 0;
  std::uint32_t check = 0;
  bool operator==(const RebuildMark&) const = default;
};

// The mark that a compress starting now leaves, for the index in memory as last flushed.
RebuildMark library_rebuild_mark(const Program& p);

// The flush of RAMDAT (mode 0): used := records in use (or −1, −2, −3), capacity := 400.
void RAMDAT_CLOSE(Program& p, int& used, int& capacity);

// Reads data set |n| into `buffer` (4-byte words). `length`: in, the room in words; out, the words
// delivered. With n < 0 three more words follow the data: the reservation, the start and start +
// reservation. status: LibraryStatus (0, 1, 2, 4, 5).
void RAMDAT_GET(Program& p, int n, std::span<unsigned char> buffer, int& length, int& status);

// Stores the first `length` words of `buffer` as data set |n|; length 0 deletes the set. With n < 0
// the word after the data asks for at least that reservation. status: LibraryStatus (0, 1, 3, 4,
// 6, 7); with 3, 6 and 7 nothing is written.
void RAMDAT_PUT(Program& p, int n, std::span<const unsigned char> buffer, int length, int& status);

// The state of the record layer: LibraryState.
int library_state(const Program& p);

// Whether the library is open for reading only because another program holds its lock (it has it
// open for writing): this program stores nothing in it.
bool library_used_elsewhere(const Program& p);

// The name of the library file (file slot 1); while a new library is built under a temporary name,
// the name it will take.
std::string library_file_name(const Program& p);

// Drops what was stored since the last flush and leaves the library open for reading only, so that
// the file stays as it is (a compress whose reload failed keeps its rebuild mark for the next open).
void library_keep_file(Program& p);

// Writes the directory (data set 101, 102 words) and flushes the index. Returns 0, or the status of
// the store (or LIB_NOT_OPEN when the flush failed). A failure is shown with message 160 and `who`
// as its keyword, unless the library was never opened.
int store_directory(Program& p, std::string_view who);

// Flushes the index after a store; a failed flush is shown with message 160 and `who`. Returns 0
// when the index is on disk.
int flush_library(Program& p, std::string_view who);

// The 102 words of data set 101 from SYSTEM_LIBRARY_DIRECTORY, and back.
std::array<unsigned char, 4 * 102> directory_words(const Program& p);
void take_directory_words(Program& p, std::span<const unsigned char> words, int length);

}  // namespace tarvo
