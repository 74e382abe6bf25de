// The fit-constraint listing: a row line and a value line per row of the active fit set. The
// earlier build writes both lines of a row with one format and has no exponent fallback.
#include "listing/fit_listing.h"

#include "interp/language.h"
#include "interp/output_path.h"
#include "optics/line_writer.h"
#include "ring/fit_quantities.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_NO_VARIABLE = 75;
constexpr std::string_view ROW_FORMAT = "(1X,I3,',',I4,':',F13.5,' /',F10.3)";
constexpr std::string_view EARLIER_ROW_FORMAT = "(1X,I3,',',I3,':',F13.5,' /',F10.3,/,9X,F13.5)";

void list_row(Program& p, int k) {
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  const FitRow& r = f.row[static_cast<std::size_t>(k)];
  const double value = AUSG(p, r.CODE_I, r.CODE_J);
  const double target = f.TARGET[static_cast<std::size_t>(k)];
  const double weight = f.WEIGHT[static_cast<std::size_t>(k)];
  if (p.earlier_build()) {
    compose_lines(p, EARLIER_ROW_FORMAT, {r.CODE_I, r.CODE_J, target, weight, value});
    ZEISIG(p, 2, 0);
    return;
  }
  compose_lines(p, ROW_FORMAT, {r.CODE_I, r.CODE_J, target, weight});
  ZEISIG(p, 1, 0);
  const std::string text = fit_value_text(value);
  compose_lines(p, "(10X,A)", {std::string_view(text)});
  ZEISIG(p, 1, 0);
}

}  // namespace

std::string fit_value_text(double value) {
  std::string text = fio::format_record("(F13.5)", {value});
  if (!text.empty() && text[0] == '*') text = fio::format_record("(E13.6)", {value});
  return text;
}

void ASOL(Program& p, int mode) {
  const int rows = p.CALC_CONTROL.FIT_ROW_COUNT;
  if (rows <= 0) {
    compose_lines(p, message_text(p, TEXT_NO_VARIABLE), {});
    ZEISIG(p, 1, 0);
    return;
  }
  AUSG(p, 0, 1);
  const int last = std::min(rows, FIT_ROWS);
  if (mode == 0) {
    for (int k = 1; k <= last; ++k) list_row(p, k);
  } else if (mode >= 1 && mode <= last) {
    list_row(p, mode);
  }
}

}  // namespace tarvo
