// DIREX and RAMINFO.
#include "store/library_listings.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "interp/protocol_file.h"
#include "program/program.h"
#include "store/library_file.h"
#include "store/system_record.h"
#include "store/system_selection.h"
#include "interp/language.h"

namespace tarvo {

namespace {

// The first 102 words behind the buffer head stay free for the sort list, so the record area
// starts at buffer word 103 and is that much smaller than RECORD_ROOM.
constexpr int SORT_WORDS = 102;                     // buffer words 1..102 are left to the sort list
constexpr int LISTING_ROOM = RECORD_ROOM - SORT_WORDS;  // 220088

// The record area of the listing: data words from buffer word 103 on.
std::span<unsigned char> listing_room(Program& p) { return p.RESULT_BUFFER.bytes().subspan(8 + 4 * SORT_WORDS); }

// Reads word d of the area, counted from 1, in the machine's byte order; memcpy avoids any need
// for alignment. For example, d = 85 takes bytes 336..339.
std::uint32_t word_at(std::span<const unsigned char> area, int d) {
  std::uint32_t v = 0;
  std::memcpy(&v, area.data() + 4 * (d - 1), 4);
  return v;
}
// A view of `words` words starting at word d, pointing into the buffer, so it holds only until the
// buffer is read into again. For example, (9, 18) covers bytes 32..103, which is 72 characters.
std::string_view text_at(std::span<const unsigned char> area, int d, int words) {
  return {reinterpret_cast<const char*>(area.data()) + 4 * (d - 1), static_cast<std::size_t>(4 * words)};
}

// Stores each of the 20 sets of slot k with length 0 and ignores the statuses.
void delete_sets(Program& p, int k) {
  for (int set = system_set(k); set <= system_set(k) + 19; ++set) {
    int status = 0;
    RAMDAT_PUT(p, set, {}, 0, status);
  }
}

// Step 3: a name with an apostrophe loses it and what follows, in the directory and the record.
// Returns whether the name changed.
bool repair_name(Program& p, int k) {
  // For example, "AB'C" becomes "AB  ": from the apostrophe to the end of the four characters, all
  // are blanked.
  FixedText<4>& name = p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[static_cast<std::size_t>(k)];
  const std::size_t quote = name.view().find('\'');
  if (quote == std::string_view::npos) return false;
  for (std::size_t i = quote; i < 4; ++i) name[i] = ' ';
  std::span<unsigned char> area = listing_room(p);
  int length = LISTING_ROOM;
  int status = 0;
  RAMDAT_GET(p, system_set(k), area, length, status);
  // If the record cannot be read or is shorter than 28 words, only the directory name is repaired,
  // and the result is still true.
  if (status != LIB_DONE || length < 28) return true;
  // The record carries the system name in word 28, at byte offset 108.
  std::memcpy(area.data() + 4 * 27, name.data(), 4);
  RAMDAT_PUT(p, system_set(k), area, length, status);
  return true;
}

// D packs a date as d = D + 32000 = 31 × (12 × y + month) + day, and the steps below undo that
// packing. A two-digit y below 43 counts from 2000 and any other from 1900. Records of format V
// below 510 get a blank text.
std::string save_text(Program& p, int V, int D) {
  FixedText<48> text;
  if (V < 510) return text.str();
  const int d = D + 32000;
  const int day = (d - 1) % 31 + 1;
  const int t = (d - day) / 31;
  const int month = (t - 1) % 12 + 1;
  const int y = (t - month) / 12;
  const int year = y < 43 ? y + 2000 : y + 1900;
  const std::string version = version_text(V);
  fio::write_internal(fio::internal_file(text), message_text(p, 169), {day, month, year, std::string_view(version)},
                      nullptr, &p.units.format_cache());
  // Blanks in characters 13..20 of the formatted message become zeros.
  for (std::size_t i = 12; i < 20; ++i) {
    if (text[i] == ' ') text[i] = '0';
  }
  return text.str();
}

}  // namespace

void DIREX(Program& p) {
  SystemLibraryDirectory& dir = p.SYSTEM_LIBRARY_DIRECTORY;
  // The slot count is capped at LIBRARY_SLOTS so that a larger count in the directory cannot index
  // past the names.
  const int slots = std::min(dir.SLOT_COUNT, LIBRARY_SLOTS);
  int last = 0;
  for (int i = 1; i <= slots; ++i) {
    FixedText<4>& name = dir.SYSTEM_NAMES[static_cast<std::size_t>(i)];
    if (name.is_blank()) name = FREE_SLOT;
    // last ends as the highest slot still named; the free slots below it stay in the listing so
    // that their stray records are found.
    if (!(name == FREE_SLOT)) last = i;
  }
  if (last == 0) {
    show_message(p, 12, {}, 1);
    return;
  }
  bool changed = false;
  // changed stands on the right of ||, so repair_name runs for every slot even after one has
  // already changed.
  for (int i = 1; i <= last; ++i) changed = repair_name(p, i) || changed;
  std::vector<int> order;
  for (int i = 1; i <= last; ++i) order.push_back(i);
  const auto name_of = [&](int k) { return dir.SYSTEM_NAMES[static_cast<std::size_t>(k)].view(); };
  // The stable sort keeps equal names in slot order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return name_of(a) < name_of(b); });
  ZEILIM_SETPAGE(p, 0, 1);
  std::span<unsigned char> area = listing_room(p);
  for (const int k : order) {
    // This is a probe with room for only 26 words. LIB_TOO_LONG means a set longer than that
    // exists; any other status means the set is missing, failed to read, or too short to carry a
    // title, and the slot is then freed.
    int length = 26;
    int status = 0;
    RAMDAT_GET(p, system_set(k), area, length, status);
    if (status != LIB_TOO_LONG) {
      // Freeing a slot counts as a change only when it still had a name.
      changed = changed || !(dir.SYSTEM_NAMES[static_cast<std::size_t>(k)] == FREE_SLOT);
      dir.SYSTEM_NAMES[static_cast<std::size_t>(k)] = FREE_SLOT;
      continue;
    }
    // A free slot whose record still exists has all 20 of its sets deleted.
    if (dir.SYSTEM_NAMES[static_cast<std::size_t>(k)] == FREE_SLOT) {
      delete_sets(p, k);
      changed = true;
      continue;
    }
    // The second read uses the whole area. It can end with LIB_TOO_LONG again when the record is
    // larger than LISTING_ROOM, and in that case only its first words are present.
    length = LISTING_ROOM;
    RAMDAT_GET(p, system_set(k), area, length, status);
    const int N = static_cast<std::int32_t>(word_at(area, 85));
    // The check is done in 64 bits. If word 8N + 156 lies outside the area, the listing stops at
    // once, storing only what was tidied so far.
    if (N < 0 || 8LL * N + 156 > LISTING_ROOM) {
      if (changed) store_directory(p, "DIR");
      std::cout << " WARNING: ruvod::DIREX(): array index out of bounds -> command DIR ignored" << std::endl;
      show_formatted(p, "(A)", {std::string_view(" function DIR is deprecated and can not longer be used")}, 0);
      return;
    }
    // V is the signed upper half of word 8N + 156; for example, N = 10 reads word 236.
    const int V = static_cast<std::int16_t>(word_at(area, 8 * N + 156) >> 16);
    const std::string_view name = name_of(k);
    // For a record too long to read whole, a line with N and V replaces the title and save text.
    if (status == LIB_TOO_LONG) {
      show_formatted(p, "(A,A,A,I16,I16,A)", {std::string_view(" "), name, std::string_view(": +++ unleserlich! - (MERQ,JVERS="), N, V,
                                             std::string_view(")")}, 0);
      continue;
    }
    const int D = static_cast<std::int16_t>(word_at(area, 8 * N + 159) & 0xFFFFu);
    const std::string saved = save_text(p, V, D);
    // A result of −1 from ZEILIM ends the listing, and the directory is still stored below.
    if (ZEILIM(p, 1) == -1) break;
    std::string line(" ");
    // The title is words 9..26, 72 characters. The screen shows it without the save text, while
    // the protocol line gets both.
    line.append(name).append(":  ").append(text_at(area, 9, 18));
    show_formatted(p, "(A)", {std::string_view(line)}, 0);
    protocol_record(p, line + "     " + saved);
  }
  // What the listing tidied goes to disk at once, so that directory and records agree there.
  if (changed) store_directory(p, "DIR");
}

void RAMINFO(Program& p, int /*mode*/) {
  show_formatted(p, "(A/A)", {std::string_view("        RIVAD-Info:"),
                              std::string_view(" Name   Satz-Nr.    l   l-max     AnfInd  EndInd")}, 0);
  // These arrays are indexed by set number, 0..2101, and sets never listed keep a start of 0.
  std::vector<std::int32_t> start(LAST_DATA_SET + 1, 0);
  std::vector<std::int32_t> end(LAST_DATA_SET + 1, 0);
  long long sum_l = 0;
  long long sum_max = 0;
  int highest = 0;
  const SystemLibraryDirectory& dir = p.SYSTEM_LIBRARY_DIRECTORY;
  std::span<unsigned char> area = p.RESULT_BUFFER.bytes().subspan(8);
  for (int i = 1; i <= std::min(dir.SLOT_COUNT, LIBRARY_SLOTS); ++i) {
    const FixedText<4>& name = dir.SYSTEM_NAMES[static_cast<std::size_t>(i)];
    if (name == FREE_SLOT) continue;
    for (int m = system_set(i); m <= system_set(i) + 19; ++m) {
      // The room leaves three words past the data. The read with a negative set number is relied
      // on to put three index words there, which are shown as l-max, start and end.
      int length = RECORD_ROOM - 3;
      int status = 0;
      RAMDAT_GET(p, -m, area, length, status);
      // Sets that cannot be read, or that are empty, are not listed and keep start 0.
      if (status == LIB_NOT_OPEN || length < 1) continue;
      const auto extra = [&](int j) { return static_cast<std::int32_t>(word_at(area, length + j)); };
      const std::string_view head = m == system_set(i) ? std::string_view(" ") : std::string_view("     ");
      if (m == system_set(i)) {
        show_formatted(p, "(A,A,3I8,3X,2I8)", {head, name.view(), m, length, extra(1), extra(2), extra(3)}, 0);
      } else {
        show_formatted(p, "(A,3I8,3X,2I8)", {head, m, length, extra(1), extra(2), extra(3)}, 0);
      }
      sum_l += length;
      sum_max += extra(1);
      start[static_cast<std::size_t>(m)] = extra(2);
      end[static_cast<std::size_t>(m)] = extra(3);
      // highest is the set listed last, and the overlap check below runs only up to it.
      highest = m;
    }
  }
  // The sums are accumulated in 64 bits but printed narrowed to int.
  show_formatted(p, "(/A,2I8)", {std::string_view("      Summen:"), static_cast<int>(sum_l), static_cast<int>(sum_max)}, 0);
  show_formatted(p, "(/A)", {std::string_view("      Start \xDC" "berschneidungspr\xFC" "fung")}, 0);
  for (int s = FIRST_DATA_SET; s <= highest; ++s) {
    for (int t = FIRST_DATA_SET; t <= highest; ++t) {
      const auto us = static_cast<std::size_t>(s);
      const auto ut = static_cast<std::size_t>(t);
      // A report is made when t's start lies inside s's range start..end. For example, s with
      // start 100 and end 355 and t with start 200 gives "t in s". Two sets with the same start
      // are reported both ways.
      if (s == t || start[ut] <= 0 || start[us] > start[ut] || start[ut] > end[us]) continue;
      show_formatted(p, "(A,I5,A,I5,A)", {std::string_view(" +++ Fehler: Der Startindex von Satz"), t,
                                          std::string_view(" liegt im Bereich von Satz"), s, std::string_view("!")}, 0);
    }
  }
  show_formatted(p, "(A)", {std::string_view("      Ende \xDC" "berschneidungspr\xFC" "fung")}, 0);
}

}  // namespace tarvo
