// The status line: composed by one formatted write from the status words.
#include "plots/status_line.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr const char* RANGE_WORDS[] = {"ganz", "teil"};
constexpr const char* MODE_WORDS[] = {"ELLI", "EINZ", "PUMA"};
constexpr const char* PARTICLE_WORDS[] = {"PNUL", "PREL"};
constexpr const char* FIT_SET_WORDS[] = {"FIT1", "FIT2"};
constexpr const char* COMPRESSION_WORDS[] = {"EXPA", "KOMP"};
constexpr const char* CURRENT_WORDS[] = {"i=0", "i>0"};

template <std::size_t N>
std::string_view word(const char* const (&table)[N], int index) {
  return table[index >= 1 && index <= static_cast<int>(N) ? index - 1 : 0];
}

// A real rounded to a whole number; a value beyond the integer range shows as asterisks.
std::int32_t nearest(float value) {
  return round_to_int(value).value_or(std::numeric_limits<std::int32_t>::max());
}

void compose(Program& p) {
  const StatusFlags& s = p.STATUS_FLAGS;
  FixedText<80>& text = p.STATUS_LINE.STATUS_TEXT;
  text.clear();
  fio::write_internal(
      fio::internal_file(text),
      "(A,'(',I4,')',A,' DIM',I1,1X,A,1X,A,'(',I1,') ',A,1X,A,' EX=',I3,' EY=',I3,' A=',I3,' Q=',I2,' B=',F6.3)",
      {word(RANGE_WORDS, s.SW_RANGE), static_cast<std::int32_t>(s.SW_END), word(MODE_WORDS, s.SW_MODE),
       static_cast<std::int32_t>(s.SW_DIM), word(PARTICLE_WORDS, s.SW_PARTICLE), word(FIT_SET_WORDS, s.SW_FITSET),
       static_cast<std::int32_t>(s.SW_FITROWS), word(COMPRESSION_WORDS, s.SW_COMPRESSED),
       word(CURRENT_WORDS, s.SW_INTENSITY), nearest(s.SW_EMIT_X), nearest(s.SW_EMIT_Y), nearest(s.SW_MASS),
       nearest(s.SW_CHARGE), s.SW_BETA},
      nullptr, &p.units.format_cache());
}

// The three texts of the status strip in the graphics window: the status line behind the system
// name, the picture's command text and the system title.
struct StripTexts {
  std::string status, header, title;
};
struct StripPlaces {
  float size = 0.0f;    // text height, cm
  float header = 0.0f;  // left ends of the command text and the title, cm
  float title = 0.0f;
};

constexpr float STRIP_LEFT = 0.4f;      // cm from the left edge of the window
constexpr float STRIP_SIZE = 0.4f;      // text height in cm
constexpr float SMALLEST_SIZE = 0.25f;  // the strip's texts get no smaller than this
constexpr float STRIP_GAP = 0.5f;       // cm between two texts

// Where the three texts stand in a strip `width` cm wide without running into each other: the
// command text from 15 cm and the title from 20 cm on where the texts before them leave room,
// otherwise each one behind the other; when even that is too wide, all three get smaller.
StripPlaces strip_places(const StripTexts& t, float width) {
  StripPlaces at;
  const auto fits = [&](float size, bool stops) {
    at.size = size;
    at.header = STRIP_LEFT + estimated_text_width(t.status, size) + STRIP_GAP;
    if (stops) at.header = std::max(at.header, 15.0f);
    at.title = at.header + estimated_text_width(t.header, size) + STRIP_GAP;
    if (stops) at.title = std::max(at.title, 20.0f);
    return at.title + estimated_text_width(t.title, size) <= width;
  };
  if (fits(STRIP_SIZE, true) || fits(STRIP_SIZE, false)) return at;
  const float per_cm = estimated_text_width(t.status + t.header + t.title, 1.0f);
  const float room = width - STRIP_LEFT - 2.0f * STRIP_GAP;
  fits(per_cm > 0.0f ? std::clamp(room / per_cm, SMALLEST_SIZE, STRIP_SIZE) : STRIP_SIZE, false);
  return at;
}

}  // namespace

void STATUP(Program& p, int k) {
  compose(p);
  if (k > 0) {
    HPTEXF(p, 1, 1, p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), 4, 'N');
    HPTEXF(p, 1, 6, p.STATUS_LINE.STATUS_TEXT.view(), 75, 'L');
  }
  if (k != 0) return;
  int open = 0;
  GRAPHX_IS_OPEN(p, open);
  if (open != 1 || p.RUN_FLAGS.REPORT_WORD != 0) return;
  SPLOT_SELECT(p, STATUS_STRIP_DIAGRAM, 1);
  LOESCH(p, STATUS_STRIP_DIAGRAM);
  float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
  PLDIAG_GET_WINDOW(p, STATUS_STRIP_DIAGRAM, x0, x1, y0, y1);
  const PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  const StripTexts t{std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + ":  " +
                         std::string(used_part(p.STATUS_LINE.STATUS_TEXT.view())),
                     std::string(used_part(h.text.view().substr(0, static_cast<std::size_t>(std::clamp(h.count, 0, 80))))),
                     std::string(used_part(p.SYSTEM_TITLE.title.view().substr(0, 72)))};
  const StripPlaces at = strip_places(t, x1);
  for (const auto& [x, text] : {std::pair{STRIP_LEFT, &t.status}, std::pair{at.header, &t.header}, std::pair{at.title, &t.title}})
    if (!text->empty()) SPLOT_TEXT(p, x, 0.1f, at.size, *text, 0.0f, static_cast<int>(text->size()));
  PLOTS_FOCUS_TEXT(p, 0);
}

}  // namespace tarvo
