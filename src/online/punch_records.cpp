// The punch records of INQU: the device values of one element, or a ring quantity, appended to
// the punch file (file slot 11) as 51-character records.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/constants.h"
#include "model/field_values.h"
#include "online/device_access.h"
#include "online/device_names.h"
#include "online/online_texts.h"
#include "program/program.h"
#include "ring/momentum_scan.h"
#include "ring/ring_parameters.h"

namespace tarvo {

namespace {

// Makes sure the punch file is open; reports a failed opening once.
bool punch_open(Program& p) {
  int state = 0;
  INIT_ISOPEN(p, SLOT_OUTPUT_FILE, state);
  if (state > 0) return true;
  if (state < 0) return false;
  INIT(p, SLOT_OUTPUT_FILE, 2, state);
  if (state != 0) return true;
  show_message(p, TEXT_PUNCH_FAILED, {}, 0);
  return false;
}

void punch_record(Program& p, std::string_view name, double first, double second) {
  int unit = 0;
  std::string file;
  INIT_GETNAME(p, SLOT_OUTPUT_FILE, file, unit);
  p.units.write(unit, "(1X,A16,1X,E16.8,1X,E16.8)", {name, first, second});
}

// A record whose two value fields hold `text` (16 characters each).
void punch_text_record(Program& p, std::string_view name, std::string_view text) {
  int unit = 0;
  std::string file;
  INIT_GETNAME(p, SLOT_OUTPUT_FILE, file, unit);
  p.units.write(unit, "(1X,A16,1X,A16,1X,A16)", {name, text, text});
}

// The name right-aligned in 16 columns.
std::string right16(std::string_view text) {
  std::string t(used_part(text.substr(0, std::min<std::size_t>(text.size(), 16))));
  if (t == " ") t.clear();
  return std::string(16 - t.size(), ' ') + t;
}

struct RingName {
  const char* name;
  int entry;
  double scale;
};

constexpr RingName RING_NAMES[] = {{"qh", 5, 1.0},     {"qv", 11, 1.0},    {"xih", 36, 1.0},
                                   {"xiv", 37, 1.0},   {"gammat", 12, 1.0}, {"edgtq", 6, 1.0},
                                   {"alphapx", 17, 0.001}, {"alphapxs", 18, 1.0}};

}  // namespace

void SEND_MAG(Program& p, int i, std::string_view name) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (i >= 2 && i <= t.count) {
    if (!punch_open(p)) return;
    // A chain of references is followed at most count times and only within the table.
    int j = i;
    for (int steps = 0; std::abs(t.type(j)) == 14 && t.type(j) == 14 && steps < t.count; ++steps) {
      const int next = t.link(j);
      if (next < 1 || next > t.count) return;
      j = next;
    }
    if (t.type(j) == 14) return;
    const double pq = p.ELEMENT_RECORD2[j].momentum;
    const double L = t.param(j, 4);
    double first = 0.0, second = 0.0;
    switch (t.type(j)) {
      case 3:
      case 4:
      case 23:
      case 24:
        first = ELTES(p, j, pq) * L / 1000.0;
        second = ELTES(p, j, 0.0) * L / 1000.0;
        break;
      case 5:
      case 6: {
        const double arc = t.param(j, 5) * L * DEGREE / 1000.0;
        first = ELTES(p, j, pq) * arc;
        second = ELTES(p, j, 0.0) * arc;
        break;
      }
      case 21:
      case 22:
        first = ELTES(p, j, pq);
        second = ELTES(p, j, 0.0);
        break;
      case 29:
      case 30:
        first = t.param(j, 6);
        second = t.param(j, 7);
        break;
      default: return;
    }
    punch_record(p, right16(t.label(i).view()), first, second);
    return;
  }
  if (i != 0) return;
  const std::string key = padded(name, 8);
  const bool sync = key == padded("sync", 8);
  bool known = sync;
  for (const RingName& r : RING_NAMES) known = known || key == padded(r.name, 8);
  if (!known) return;
  std::array<double, 69>& W = p.ONLINE_STATE.PUNCH_RESULTS;
  int fx = 0, fy = 0;
  SYNPAR_ORBIT(p, W, p.ONLINE_STATE.punch_count, fx, fy);
  const int count = p.ONLINE_STATE.punch_count;
  if (sync || key == padded("xih", 8) || key == padded("xiv", 8)) {
    // Two momenta around the reference ray; the chromaticities land in entries 36 and 37.
    const int first = count + 8;
    if (first >= 0 && first < static_cast<int>(W.size())) {
      const std::size_t room = std::min<std::size_t>(W.size() - static_cast<std::size_t>(first),
                                                     static_cast<std::size_t>(std::max(61 - count, 0)));
      QDIA(p, p.BEAM_STATE.start_trajectory[5] - 0.0005, 0.001, 2,
           std::span<double>(W).subspan(static_cast<std::size_t>(first), room));
    }
  }
  if (!punch_open(p)) return;
  // A value that does not exist (the tune of an unstable plane, a compaction without dipoles, and
  // as the ring summary has it, compaction and transition gamma of a ring that is not stable in both
  // planes) is marked in its fields as the summary marks it; it is no number for a reader of the file.
  const std::string mark = right16(not_available_mark(p));
  const bool stable = fx == 1 && fy == 1;
  for (const RingName& r : RING_NAMES) {
    if (!sync && key != padded(r.name, 8)) continue;
    const std::string name = std::string(8, ' ') + padded(r.name, 8);
    const double raw = W[static_cast<std::size_t>(r.entry - 1)];
    if (!available(raw) || (!stable && (r.entry == 6 || r.entry == 12))) {
      punch_text_record(p, name, mark);
      continue;
    }
    const double value = raw * r.scale;
    punch_record(p, name, value, value);
  }
}

}  // namespace tarvo
