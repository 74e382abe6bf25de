// The survey import (see survey_import.h). Fields may be separated by blanks or by semicolons
// with decimal commas; coordinates 1 and 2 span the plane of the sideways offset.
#include "codes/survey_import.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/text_line_reports.h"
#include "interp/output_path.h"
#include "interp/text_readers.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int SHIFT_UNIT = 2;  // the protocol file's unit as the program starts
constexpr double DEGREE_FACTOR = 3.14159265358979323846 / 180.0;

struct SurveyPoint {
  std::string name = std::string(10, ' ');
  std::array<double, 3> measured{};
  std::array<double, 3> nominal{};
};

std::size_t used_length(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? 0 : e + 1;
}

// Semicolons become blanks and commas decimal points, up to the last non-blank character.
void unify_separators(std::string& line) {
  const std::size_t n = used_length(line);
  for (std::size_t i = 0; i < n; ++i) {
    if (line[i] == ';') line[i] = ' ';
    if (line[i] == ',') line[i] = '.';
  }
}

// Word 2 of the line as a 10-character name, without its enclosing double quotes.
std::string point_name(std::string_view line, const std::array<std::int32_t, 10>& start, int count) {
  std::string name(10, ' ');
  if (count < 2) return name;
  std::size_t from = static_cast<std::size_t>(start[1] - 1);
  const std::size_t to = static_cast<std::size_t>(start[2] - 1);
  if (line[from] == '"') ++from;
  const std::string word(line.substr(from, to > from ? to - from : 0));
  for (std::size_t i = 0; i < 10 && i < word.size(); ++i) name[i] = word[i];
  const std::size_t quote = name.find('"');
  if (quote != std::string::npos) name[quote] = ' ';
  return name;
}

bool completes_pair(const std::string& e_name, const std::string& a_name) {
  const std::size_t l = used_length(e_name);
  if (l < 1 || l != used_length(a_name)) return false;
  if (e_name[l - 1] != 'E' || a_name[l - 1] != 'A') return false;
  return e_name.compare(0, l - 1, a_name, 0, l - 1) == 0;  // the same element
}

// One E point and the A point of the same element, with the correction of the element's middle:
// dx sideways (mm) and dz in height (mm).
struct SurveyPair {
  SurveyPoint e, a;
  std::array<double, 3> mc{}, nc{};  // measured and nominal middle
  double phi = 0.0, delta = 0.0, dx = 0.0, dz = 0.0;
};

SurveyPair pair_of(const SurveyPoint& e, const SurveyPoint& a) {
  SurveyPair r{e, a};
  for (std::size_t i = 0; i < 3; ++i) {
    r.mc[i] = (a.measured[i] + e.measured[i]) / 2.0;
    r.nc[i] = (a.nominal[i] + e.nominal[i]) / 2.0;
  }
  r.phi = std::atan2(a.nominal[1] - e.nominal[1], a.nominal[0] - e.nominal[0]);
  r.delta = std::atan2(r.nc[1] - r.mc[1], r.nc[0] - r.mc[0]);
  const double d = std::sqrt((r.nc[0] - r.mc[0]) * (r.nc[0] - r.mc[0]) + (r.nc[1] - r.mc[1]) * (r.nc[1] - r.mc[1]));
  r.dx = d * std::sin(r.delta - r.phi);
  r.dz = r.mc[2] - r.nc[2];
  return r;
}

void write_pair(Program& p, int listing_unit, const SurveyPair& w) {
  const SurveyPoint& e = w.e;
  const SurveyPoint& a = w.a;
  const std::size_t l = used_length(e.name);
  const std::string stem = e.name.substr(0, l - 1);
  std::string field = stem + ":";
  field.resize(10, ' ');
  field[9] = 'E';
  auto row = [](const SurveyPoint& q) {
    return std::array<double, 9>{q.measured[0], q.measured[1], q.measured[2], q.nominal[0], q.nominal[1], q.nominal[2],
                                 q.measured[0] - q.nominal[0], q.measured[1] - q.nominal[1], q.measured[2] - q.nominal[2]};
  };
  const auto re = row(e), ra = row(a);
  p.units.write(listing_unit, "(/,1X,2A,9F11.3)",
                {std::string_view(field), std::string_view(" ist,soll,Diff="), re[0], re[1], re[2], re[3], re[4], re[5], re[6], re[7], re[8]});
  p.units.write(listing_unit, "(51X,A,3F11.3)",
                {std::string_view(" berechnete Abweichung des Mittelpunktes="), w.mc[0] - w.nc[0], w.mc[1] - w.nc[1], w.dz});
  p.units.write(listing_unit, "(1X,2A,9F11.3)",
                {std::string_view("         A"), std::string_view(" ist,soll,Diff="), ra[0], ra[1], ra[2], ra[3], ra[4], ra[5], ra[6], ra[7], ra[8]});
  p.units.write(listing_unit, "(A,3F10.5)",
                {std::string_view(" phi,delta,dx="), w.phi / DEGREE_FACTOR, w.delta / DEGREE_FACTOR, w.dx});
  if (breaks_command_line(stem)) {
    show_message(p, 2206, {std::string_view(stem)}, 1);
    return;
  }
  p.units.write(SHIFT_UNIT, "(3A,F8.4,3A,F8.4)",
                {std::string_view("'"), std::string_view(stem), std::string_view("'-4,4,"), w.dx, std::string_view(" ,'"),
                 std::string_view(stem), std::string_view("'-3,4,"), w.dz});
}

constexpr int TEXT_NOT_A_NUMBER = 2750;
constexpr int TEXT_CUT_LINE = 2745;
constexpr int TEXT_SURVEY_REFUSED = 2757;
constexpr int TEXT_NO_CORRECTION = 2758;

// Names the line that cannot be taken and says why: nothing of the file is taken.
int refuse(Program& p, int line_number, const std::string& line, int why) {
  LESEFEHLER(p, line_number, line, STBL(line));
  show_message(p, why, {}, 1);
  show_message(p, TEXT_SURVEY_REFUSED, {}, 1);
  return SURVEY_LIST_REFUSED;
}

}  // namespace

bool breaks_command_line(std::string_view name) { return name.find_first_of("'!") != std::string_view::npos; }

int VERMESSUNGS_IMPORT(Program& p, int survey_unit, int listing_unit, int start_element) {
  show_formatted(p, "(A,I2,A,I2,A,I2,A)",
                 {std::string_view(" --- Vermessungs_Import ("), survey_unit, std::string_view(","), listing_unit,
                  std::string_view(","), start_element, std::string_view(")")},
                 0);
  // The whole list is read and checked before anything is written: a point whose values are not
  // all finite numbers, the line the file ends inside, or a pair whose correction is no finite
  // number refuses the file.
  std::vector<SurveyPair> pairs;
  SurveyPoint current, previous;
  std::string line;
  int line_number = 0;
  while (p.units.read_record(survey_unit, line) == 0) {
    ++line_number;
    line.resize(128, ' ');
    const std::string as_read = line;
    if (!p.earlier_build()) TABU(p, line);
    unify_separators(line);
    std::array<std::int32_t, 10> start{};
    const int count = STRANA(line, ' ', start, 9, 0);
    previous = current;
    current = SurveyPoint{};
    current.name = point_name(line, start, count);
    if (count > 0 && p.IMPORT_STATE.cut_line == line_number) return refuse(p, line_number, as_read, TEXT_CUT_LINE);
    if (count < 8) continue;
    int finite = 0;
    for (int k = 0; k < 6; ++k) {
      const auto from = static_cast<std::size_t>(start[static_cast<std::size_t>(k + 2)] - 1);
      const auto to = static_cast<std::size_t>(start[static_cast<std::size_t>(k + 3)] - 1);
      double& target = k < 3 ? current.measured[static_cast<std::size_t>(k)] : current.nominal[static_cast<std::size_t>(k - 3)];
      if (RREAD(std::string_view(line).substr(from, to - from), target) == 0 && std::isfinite(target)) ++finite;
    }
    if (finite == 0) {
      current.name = std::string(10, ' ');  // a line of words (a heading): no point
      continue;
    }
    if (finite < 6) return refuse(p, line_number, as_read, TEXT_NOT_A_NUMBER);
    if (!completes_pair(previous.name, current.name)) continue;
    const SurveyPair pair = pair_of(previous, current);
    if (!std::isfinite(pair.dx) || !std::isfinite(pair.dz)) return refuse(p, line_number, as_read, TEXT_NO_CORRECTION);
    pairs.push_back(pair);
    current.name = "         A";
  }
  for (const SurveyPair& pair : pairs) write_pair(p, listing_unit, pair);
  return -1;
}

}  // namespace tarvo
