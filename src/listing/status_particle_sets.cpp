// Section 10 of the status printout: the particle sets that the phase-space generators left in
// RESULT_BUFFER, each with its header line and its points listed column by column in nine-character
// number fields (VAFORM).
//
// The particle-set area (ring/particle_set_area.h): the end index is its fill pointer, the read
// index its current-set pointer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/language.h"
#include "listing/status_printout.h"
#include "listing/status_sections.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "ring/particle_set_area.h"

namespace tarvo {

namespace {

enum ParticleText : int { TEXT_SET_HEADING = 235, TEXT_SET_HEADER = 236, TEXT_COLUMN_HEADING = 237 };

constexpr std::string_view POINT_LINE = "(2(4(1X,A),'  | '),4(1X,A))";

// The kinds of point sets by header number 3; the same in both languages.
constexpr std::array<std::string_view, 16> KIND_NAMES = {
    "VAZIZAIL", "FIXPUNKT", "SEPARATR", "P-HAUFEN", "P-GITTER", "P-RASTER", "ELLIPSE ", "ELLIPSE ",
    "LINIE(N)", "LINIE(N)", "        ", "        ", "        ", "        ", "        ", "        "};

float slot_value(Program& p, int slot) { return ParticleSetArea(p.RESULT_BUFFER).value(slot); }

// The points of one set: sequences of every s-th point, listed in columns.
void write_points(Program& p, int unit, int P, int N, int D, int s) {
  const int per_line = 12 / D;
  const int fields = std::min(D, 4);  // x, x', y, y' of a point, as far as it has them
  for (int m = 1; m <= s; ++m) {
    p.units.write(unit, "(' ')", {});
    const int L = std::min(N, ((N - 1) / s) * s + m);
    const int lines = ((L - m) / s) / per_line + 1;
    const int K = lines * s;
    for (int t = 0; t < lines; ++t) {
      std::vector<std::string> texts;
      for (int j = m + t * s; j <= L; j += K) {
        const int first = P + 4 + D * (j - 1);
        for (int f = 0; f < fields; ++f) {
          const float v = slot_value(p, first + f);
          texts.push_back(VAFORM(f % 2 == 1 ? v * 1000.0f : v, 9));
        }
      }
      std::vector<fio::OutItem> items;
      for (const std::string& text : texts) items.emplace_back(std::string_view(text));
      p.units.write(unit, POINT_LINE, items);
    }
  }
}

}  // namespace

std::string VAFORM(float x, int n) {
  if (n < 4 || n > 16) return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
  std::string w = fio::format_record("(F32.16)", {x});
  int i = 16;
  for (int k = 1; k <= 15; ++k) {
    if (w[static_cast<std::size_t>(k - 1)] != ' ') {
      i = k;
      break;
    }
  }
  int d = n + i - 17;
  // A leading zero before the point will not be shown: one more decimal fits.
  if (w.compare(static_cast<std::size_t>(i - 1), 1, "0") == 0 || w.compare(static_cast<std::size_t>(i - 1), 2, "-0") == 0) ++d;
  const auto at = [&w](int position) -> char& { return w[static_cast<std::size_t>(position - 1)]; };
  for (;;) {
    if (d < 0) {
      // The value does not fit: nines, with a minus sign in front for a value of 0 or below.
      std::string nines(static_cast<std::size_t>(n), '9');
      if (x <= 0.0f) nines.front() = '-';
      nines.back() = '.';
      return nines;
    }
    std::string format = "(F32.";
    format.append(fio::format_record("(I2)", {d}));
    format.push_back(')');
    w = fio::format_record(format, {x});
    if (at(32 - n) == '-' && at(33 - n) == '0') {
      at(33 - n) = '-';
      break;
    }
    if (at(32 - n) == '0' || at(32 - n) == ' ') break;
    --d;  // rounding made the number one character longer
  }
  return w.substr(static_cast<std::size_t>(32 - n), static_cast<std::size_t>(n));
}

void particle_set_section(Program& p, int unit) {
  const PlotSettings& ps = p.PLOT_SETTINGS;
  const int R = p.CALC_CONTROL.PERIOD_COUNT;
  p.units.write(unit, message_text(p, TEXT_SET_HEADING),
                {R, static_cast<double>(ps.PLOT_SCALE_VALUES[1]), static_cast<double>(ps.PLOT_SCALE_VALUES[2]),
                 static_cast<double>(ps.PLOT_SCALE_VALUES[3]), static_cast<double>(ps.PLOT_SCALE_VALUES[4])});

  ResultBuffer& area = p.RESULT_BUFFER;
  ParticleSetArea sets(area);
  const int end = sets.fill();
  int P = 1;
  // An empty area (no set begins before the end index) lists no set.
  while (P < end && P + 3 <= PARTICLE_SLOTS) {
    const std::array<int, 8> h = sets.header(P);
    const int N = h[0];
    const int kind = h[2];
    const int D = h[4];
    p.PLOT_SETTINGS.PARTICLE_DIMENSION = static_cast<std::int16_t>(D);
    const std::string_view name = kind >= 1 && kind <= 16 ? KIND_NAMES[static_cast<std::size_t>(kind - 1)] : "        ";
    p.units.write(unit, message_text(p, TEXT_SET_HEADER), {name, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]});
    p.units.write(unit, message_text(p, TEXT_COLUMN_HEADING), {});
    // A set whose dimension is not a particle dimension, or whose points run past the area, ends the list.
    if ((D != 2 && D != 4 && D != 6) || N < 0 || P + 3 + static_cast<long long>(D) * N > PARTICLE_SLOTS) break;
    int s = h[1] != 0 ? R / h[1] : 0;
    if (kind > 3) s = 1;
    if (N > 0) write_points(p, unit, P, N, D, s);
    P += 4 + D * N;
  }
  sets.set_current(P);
  area.set_tag("        ");
}

}  // namespace tarvo
