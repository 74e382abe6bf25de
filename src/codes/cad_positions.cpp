// The CAD position comparison (see cad_positions.h) in its three stages: the own positions into
// POSITION_TABLE, the CAD positions matched against it, the shifts and offsets into the macro.
#include "codes/cad_positions.h"

#include <cmath>
#include <string_view>

#include "codes/survey_import.h"
#include "exchange/text_line_reports.h"
#include "codes/three_point_geometry.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "interp/text_readers.h"
#include "program/program.h"

namespace tarvo {

namespace {

// A shift whose magnitude is at most this is written only as a commented line, never as a posi
// command.
constexpr double SHIFT_THRESHOLD = 0.1;  // mm

// Length without trailing blanks. An empty or all-blank text gives 0.
std::size_t used_length(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? 0 : e + 1;
}
std::string trimmed(const std::string& s) { return s.substr(0, used_length(s)); }

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// One accepted line of a position list.
struct ListLine {
  std::string text;                       // the 128-character record, separators unified
  // STRANA fills start with 1-based start columns. Word k spans start[k-1] up to start[k]-1.
  std::array<std::int32_t, 13> start{};
  int words = 0;
  std::string name;                       // 8 characters
  std::array<double, 3> xyz{};
  // The word is capped at 32 characters and trimmed. Example: with start = {1, 10, 20, …}, word(1)
  // is columns 1..9 and word(2) is columns 10..19.
  std::string word(int k) const {
    const auto from = static_cast<std::size_t>(start[static_cast<std::size_t>(k - 1)] - 1);
    const auto to = static_cast<std::size_t>(start[static_cast<std::size_t>(k)] - 1);
    return trimmed(text.substr(from, std::min<std::size_t>(to - from, 32)));
  }
};

struct Comparison {
  Program& p;
  int out;
  // Own-list entries kept in list order. shifts treats them as a sequence along the beam line.
  std::vector<POSITION_ENTRY> table;

  void macro(std::string_view format, std::initializer_list<fio::OutItem> items) { p.units.write(out, format, items); }
  void window(std::string_view format, std::initializer_list<fio::OutItem> items, int mode) { show_formatted(p, format, items, mode); }

  // Reads one list record by record; `accept` gets every line that yields a name and x, y, z, and
  // `first` the first record as read. Returns the number of the record whose read failed, 0 when
  // the list was cut after POSITION_RECORDS records.
  template <class Accept, class First>
  int read_list(int unit, Accept accept, First first) {
    std::string record;
    // One record beyond POSITION_RECORDS is tried. A successful read there means the list is
    // longer, which gives message 2207 and returns 0. Any failed read returns its record number.
    for (int number = 1; number <= POSITION_RECORDS + 1; ++number) {
      if (p.units.read_record(unit, record) != 0) return number;
      if (number > POSITION_RECORDS) {
        show_message(p, 2207, {std::int32_t{POSITION_RECORDS}}, 1);
        return 0;
      }
      // Padding to 128 keeps every later column access inside the record. TABU runs only outside
      // the earlier build.
      record.resize(128, ' ');
      if (!p.earlier_build()) TABU(p, record);
      // `first` sees record 1 before the blank-start test, so even a header starting with a blank
      // reaches the callback.
      if (number == 1) first(record);
      if (record[0] == ' ') continue;
      ListLine l;
      l.text = record;
      const std::size_t n = used_length(l.text);
      // Inside the used part, ';' becomes a separator and ',' a decimal point. Example:
      // "Q1;12,5;3,0;7,25" becomes "Q1 12.5 3.0 7.25".
      for (std::size_t i = 0; i < n; ++i) {
        if (l.text[i] == ';') l.text[i] = ' ';
        if (l.text[i] == ',') l.text[i] = '.';
      }
      l.words = STRANA(l.text, ' ', l.start, 12, 0);
      // A line needs a name and three coordinates. If any of words 2..4 does not read as a number,
      // the line is skipped.
      if (l.words < 4) continue;
      bool read = true;
      for (int k = 0; k < 3 && read; ++k) read = RREAD(l.word(k + 2), l.xyz[static_cast<std::size_t>(k)]) == 0;
      if (!read) continue;
      // The name is everything before word 2, padded or cut to 8 characters.
      l.name = l.text.substr(0, static_cast<std::size_t>(l.start[1] - 1));
      l.name.resize(8, ' ');
      accept(l);
    }
    return 0;
  }

  void own_list(int unit) {
    const int end = read_list(
        unit,
        [&](const ListLine& l) {
          // Lines past POSITION_RECORDS entries are dropped without a message.
          if (static_cast<int>(table.size()) == POSITION_RECORDS) return;
          POSITION_ENTRY e;
          e.name = l.name;
          // cad starts equal to own, so an entry that stays unmatched has zero deviation.
          e.own = e.cad = l.xyz;
          if (l.words >= 9 && l.word(9) == "marker") e.kind = 1;
          else if (l.words >= 11 && l.word(9) == "center" && l.word(11) == "dipole") e.kind = 2;
          // A duplicate is reported but still appended. cad_list stops at the first entry of a
          // name, so later duplicates never get CAD values.
          for (const POSITION_ENTRY& earlier : table) {
            if (earlier.name != e.name) continue;
            macro("(3A)", {std::string_view(" +++ "), std::string_view(e.name), std::string_view(" kommt mehrfach in den Tarvo-Daten vor.")});
            window("(3A)", {std::string_view(" +++ "), std::string_view(e.name), std::string_view(" kommt mehrfach in den Tarvo-Daten vor.")}, 1);
          }
          table.push_back(e);
        },
        [&](const std::string& record) {
          // The first own-list record becomes a comment at the head of the macro.
          macro("(2A)", {std::string_view("! "), std::string_view(record).substr(0, used_length(record))});
          macro("(A)", {std::string_view("!")});
        });
    if (end > 0) window("(A,I4)", {std::string_view(" --- Ende des Einlesens der Tarvo-Positionen bei Satz"), end}, 0);
  }

  void cad_list(int unit) {
    const int end = read_list(
        unit,
        [&](const ListLine& l) {
          for (POSITION_ENTRY& e : table) {
            if (e.name != l.name) continue;
            // A repeated CAD name is reported, and its coordinates still replace the earlier ones.
            if (e.found == 1) {
              macro("(3A)", {std::string_view(" +++ "), std::string_view(l.name), std::string_view(" kommt mehrfach in den CAD-Daten vor.")});
              window("(3A)", {std::string_view(" +++ "), std::string_view(l.name), std::string_view(" kommt mehrfach in den CAD-Daten vor.")}, 1);
            }
            e.cad = l.xyz;
            e.found = 1;
            return;
          }
          macro("(3A,3F14.4)", {std::string_view("! +++ "), std::string_view(l.name),
                                std::string_view(" kommt in den Tarvo-Daten nicht vor, x,y,z="), l.xyz[0], l.xyz[1], l.xyz[2]});
          window("(3A)", {std::string_view(" +++ "), std::string_view(l.name), std::string_view(" kommt in den Tarvo-Daten nicht vor!")}, 1);
        },
        [](const std::string&) {});
    if (end > 0) window("(A,I4)", {std::string_view(" --- Ende des Einlesens der CAD-Positionen bei Satz"), end}, 0);
    macro("(/)", {});
    // Index 0 is skipped here, as it is in shifts, which starts at the second entry.
    for (std::size_t i = 1; i < table.size(); ++i) {
      const POSITION_ENTRY& e = table[i];
      if (e.found != 0) continue;
      macro("(3A,3F14.4)", {std::string_view("! +++ "), std::string_view(trimmed(e.name)),
                            std::string_view(": kein CAD-Wert vorhanden, x,y,z="), e.own[0], e.own[1], e.own[2]});
    }
  }

  void shifts() {
    macro("(/)", {});
    const int n = static_cast<int>(table.size());
    auto at = [&](int i) -> const POSITION_ENTRY& { return table[static_cast<std::size_t>(i - 1)]; };
    // A segment ends just before the next marker, and marker_end = 1 makes that marker open the
    // following segment. A dipole centre closes its segment and also opens the next. Example:
    // kinds 0,0,2,0,1,0 give segments 1..3, 3..4 and 5..6.
    int segment_start = 1, segment_end = 1, marker_end = 0;
    int named_before = 0;  // the entry that the last command line already named as its partner
    for (int i = 2; i <= n; ++i) {
      if (i > segment_end) {
        segment_start = segment_end + marker_end;
        segment_end = n;
        marker_end = 0;
        for (int k = segment_start + 1; k <= n; ++k) {
          if (at(k).kind == 1) {
            segment_end = k - 1;
            marker_end = 1;
            break;
          }
          if (at(k).kind == 2) {
            segment_end = k;
            break;
          }
        }
      }
      const POSITION_ENTRY& e = at(i);
      std::string offset_text(32, ' ');
      // Coinciding segment ends draw no line: no offset then.
      if (segment_end != segment_start && i >= segment_start && i <= segment_end &&
          at(segment_start).own != at(segment_end).own) {
        const auto& a = at(segment_start).own;
        const auto& b = at(segment_end).own;
        double offset = 0.0;
        VOLL_DANEBEN_XYZ(a[0], a[1], a[2], b[0], b[1], b[2], e.cad[0], e.cad[1], e.cad[2], offset);
        offset_text = fio::format_record("(A,F12.4,A)", {std::string_view(" Offset="), offset, std::string_view(" mm")});
        offset_text.resize(32, ' ');
      }
      const double own_to_prev_cad = distance(e.own, at(i - 1).cad);
      const double cad_to_prev_cad = distance(e.cad, at(i - 1).cad);
      const double deviation = distance(e.cad, e.own);
      const double sum = own_to_prev_cad + cad_to_prev_cad;
      const double difference = cad_to_prev_cad - own_to_prev_cad;
      // Whichever of sum and difference lies closer to the direct deviation is taken, which yields
      // a signed shift along the line. Example: previous CAD at 0, own at 100, CAD at 97: the sum
      // 197 and difference -3 against deviation 3 give -3.
      const double shift = std::fabs(sum - deviation) <= std::fabs(difference - deviation) ? sum : difference;
      // When consecutive entries share one CAD position, one command names both. The follower then
      // gets no command of its own, and the chain continues for longer groups.
      const bool already_named = named_before == i;
      named_before = 0;
      if (std::fabs(shift) > SHIFT_THRESHOLD) {
        const bool paired = i < n && e.cad == at(i + 1).cad;
        if (already_named) {
          if (paired) named_before = i + 1;  // the rest of a group at one CAD position goes with it
          continue;
        }
        const std::string first = trimmed(e.name);
        const std::string second = trimmed(at(paired ? i + 1 : i).name);
        if (breaks_command_line(first) || breaks_command_line(second)) {
          macro("(5A)", {std::string_view("! +++ "), std::string_view(first), std::string_view("','"), std::string_view(second),
                         std::string_view("': Name mit ' oder ! - keine posi-Zeile")});
          // The message names `first` when both names are equal or `first` fails the check, and
          // `second` otherwise.
          show_message(p, 2206, {std::string_view(first == second || breaks_command_line(first) ? first : second)}, 1);
          continue;
        }
        if (paired) named_before = i + 1;
        macro("(5A,F12.4,A,F12.4,A,I1)", {std::string_view("posi,'"), std::string_view(first), std::string_view("','"),
                                          std::string_view(second), std::string_view("',"), shift,
                                          std::string_view(",2 ! CAD-/Tarvo-Abweichung="), deviation, std::string_view(offset_text)});
        window("(1X,2A,F12.4,2A)", {std::string_view(first), std::string_view(" to be shifted by"), shift, std::string_view(" mm"),
                                    std::string_view(offset_text)},
               1);
        continue;
      }
      // A matched entry under the threshold still appears as a commented-out posi line, so small
      // deviations stay visible in the macro.
      if (e.found == 1) {
        const std::string name = trimmed(e.name);
        macro("(5A,F12.4,A,F12.4,A,I1)", {std::string_view("! posi,'"), std::string_view(name), std::string_view("','"),
                                          std::string_view(name), std::string_view("',"), shift,
                                          std::string_view(",2 ! CAD-/Tarvo-Abweichung="), deviation, std::string_view(offset_text)});
      }
    }
  }
};

}  // namespace

// The order is required: the own list builds the table, the CAD list matches into it, and shifts
// reads both coordinate sets.
void APOSTEL(Program& p, int own_unit, int cad_unit, int out_unit) {
  Comparison c{p, out_unit, {}};
  c.own_list(own_unit);
  c.cad_list(cad_unit);
  c.shifts();
}

}  // namespace tarvo
