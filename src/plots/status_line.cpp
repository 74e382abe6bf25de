// The status line: composed by one formatted write from the status words.
#include "plots/status_line.h"

#include <limits>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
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
  SPLOT_SELECT(p, 28, 1);
  LOESCH(p, 28);
  const std::string strip = std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + ":  " +
                            std::string(p.STATUS_LINE.STATUS_TEXT.view());
  SPLOT_TEXT(p, 0.4f, 0.1f, 0.4f, strip, 0.0f, 82);
  const PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  SPLOT_TEXT(p, 15.0f, 0.1f, 0.4f, h.text.view(), 0.0f, h.count);
  SPLOT_TEXT(p, 20.0f, 0.1f, 0.4f, p.SYSTEM_TITLE.title.view(), 0.0f, 72);
  PLOTS_FOCUS_TEXT(p, 0);
}

}  // namespace tarvo
