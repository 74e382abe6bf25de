// The optics macro file: a header of comment lines, one "kele" block of element lines in the label
// or the number form, and the closing "*" and "!". Quadrupole, dipole and multipole values are
// integrated strengths at a rigidity of 1 T·m (KELE parameter 19), so the file suits any energy.
#include "diagnostics/optics_file.h"

#include <cmath>
#include <string>
#include <vector>

#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/output_units.h"
#include "interp/path_names.h"
#include "interp/staged_files.h"
#include "interp/time_helpers.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "program/program.h"
#include "interp/report_texts.h"

namespace tarvo {

namespace {

constexpr std::string_view EXTENSION = "mak";
constexpr double MASS_UNIT = 931.494043;  // MeV
constexpr int TEXT_FILE_NOT_WRITTEN = 2780;  // (A) writing failed, no file written
constexpr int SAVOPT_NOT_WRITTEN = -5;       // the file could not be written whole

std::string trimmed(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// A value in the exponent form of width 16 with 8 digits.
std::string e16(double v) { return fio::format_record("(E16.8)", {v}); }

// The label as the file carries it: 16 characters, 8 in the earlier build.
std::string label_field(const Program& p, int i) {
  return std::string(p.ELEMENT_TABLE.label(i).view().substr(0, p.earlier_build() ? 8 : 16));
}

// A kind of element line: which modes write it.
enum class Kind { None, ThinLens, Quadrupole, Dipole, Buncher, Slit, Multipole, Solenoid, Monitor, Stripper };

Kind kind_of(int type) {
  switch (type) {
    case 1: return Kind::ThinLens;
    case 3: case 4: return Kind::Quadrupole;
    case 5: case 6: return Kind::Dipole;
    case 15: return Kind::Buncher;
    case 17: case 18: case 19: case 20: return Kind::Slit;
    case 21: case 22: return Kind::Multipole;
    case 23: case 24: return Kind::Solenoid;
    case 29: case 30: return Kind::Monitor;
    case 33: return Kind::Stripper;
    default: return Kind::None;
  }
}

bool written_in_mode(const Program& p, Kind k, int subtype, int mode) {
  if (k == Kind::None) return false;
  const bool steerer = k == Kind::Dipole || (k == Kind::Multipole && subtype == 1);
  if (p.earlier_build() && mode == 2) return k == Kind::Multipole;
  switch (mode) {
    case 1: case 2: return true;
    case 3: return k == Kind::Quadrupole || k == Kind::Solenoid;
    case 4: return steerer;
    default: return false;
  }
}

// One element line: the head (label or number form), the values with their parameter texts, and
// in the number form the label as a comment.
struct LineWriter {
  Program& p;
  int i;
  bool by_number;
  std::string text;

  void head(std::string_view parameter) {  // parameter: " 5", "19" or " 6"
    if (by_number) {
      text += fio::format_record("(I6)", {static_cast<std::int32_t>(i - 1)}) + "," + std::string(parameter) + ",";
    } else {
      text += "'" + label_field(p, i) + "'," + std::string(parameter) + ",";
    }
  }
  void value(double v) { text += e16(v); }
  void more(std::string_view parameter_text, double v) { text += std::string(parameter_text) + e16(v); }
  void end() {
    if (by_number) text += " ! " + label_field(p, i);
  }
};

void show_error(Program& p, int code) {
  if (code == -2 || p.earlier_build()) return;
  const int text = code == -3 ? REPORTS_SAVOPT_WRONG_SYSTEM : code == -1 ? REPORTS_SAVOPT_OPEN_FAILED : REPORTS_SAVOPT_UNKNOWN;
  show_message(p, text, {}, 1);
}

// The element lines of element i in `mode`; empty when the element writes none. Sets `skip_text`
// when a value cannot be written (the dipole's pole face has radius 0).
std::string element_lines(Program& p, int i, int mode, bool& skipped) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(i);
  const Kind k = kind_of(type);
  if (!written_in_mode(p, k, t.subtype(i), mode)) return {};
  bool by_number = mode == 2;
  // A label holding an apostrophe would end the quoted label early when the file runs: that element
  // goes in the number form.
  if (!by_number && label_field(p, i).find('\'') != std::string::npos) {
    by_number = true;
    show_message(p, REPORTS_SAVOPT_APOSTROPHE, {std::string_view(trimmed(label_field(p, i))), i - 1}, 1);
  }
  LineWriter w{p, i, by_number, {}};
  const double p4 = t.param(i, 4);
  const double p5 = t.param(i, 5);
  switch (k) {
    case Kind::ThinLens: case Kind::Buncher: case Kind::Solenoid:
      w.head(" 5");
      w.value(p5);
      break;
    case Kind::Quadrupole: {
      // A quadrupole of length 0 keeps its strength as 1000·p5, the value KELE 19 sets back.
      const double q = p4 != 0.0 ? std::copysign(p5 * p5, p5) * p4 * 1000.0 : 1000.0 * p5;
      w.head("19");
      w.value(q);
      break;
    }
    case Kind::Dipole: {
      if (i < 2 || t.type(i - 1) != type + 2) return {};
      const double radius = t.param(i - 1, 5);
      if (radius == 0.0) {
        skipped = true;
        return {};
      }
      w.head("19");
      w.value(p5 / radius * p4 * p.BEAM_STATE.degree_factor);
      break;
    }
    case Kind::Slit:
      w.head(" 5");
      w.value(p5);
      w.more(",,4,", p4);
      break;
    case Kind::Multipole:
      w.head("19");
      w.value(ELTES(p, i, 0.0));
      break;
    case Kind::Monitor:
      w.head(" 6");
      w.value(t.param(i, 6));
      w.more(",, 7,", t.param(i, 7));
      break;
    case Kind::Stripper:
      w.text = w.by_number ? "!" : "! ";
      w.head(" 5");
      w.value(p5);
      w.more(",, 6,", t.param(i, 6));
      w.more(",, 7,", t.param(i, 7));
      break;
    case Kind::None:
      return {};
  }
  w.end();
  if (k == Kind::Monitor && (mode == 1 || mode == 2)) {
    const int j = ELPART(p, i, -1, 2);
    if (j != i) w.text += "\n          ,16," + e16(t.param(j, 6)) + ",,17," + e16(t.param(j, 7));
  }
  return w.text;
}

int write_lines(Program& p, int unit, std::string_view text) {
  int status = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const int s = p.units.write_record(unit, line);
    if (status == 0) status = s;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return status;
}

int write_header(Program& p, int unit) {
  std::string time;
  std::string date;
  UHRDAT(p, time, date);
  std::string library;
  int library_unit = 0;
  INIT_GETNAME(p, SLOT_LIBRARY, library, library_unit);
  const std::size_t nul = library.find('\0');
  library = nul != std::string::npos ? library.substr(0, nul) : trimmed(library);
  const OpticsFileState& s = p.OPTICS_FILE_STATE;
  const std::string rule = "! " + std::string(59, '-');
  std::string head = "! ----- " + trimmed(s.path) + " ----- " + date + " " + std::string(31, '-') + "\n!\n";
  const std::string title(p.SYSTEM_TITLE.title.view().substr(0, 72));
  const std::vector<fio::OutItem> items = {p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), std::string_view(title),
                                          std::string_view(library)};
  for (const std::string& r : fio::format_records(message_text(p, 295), items)) head += r + "\n";
  const BeamState& b = p.BEAM_STATE;
  const double v = b.velocity;
  const double kinetic = -(1.0 / std::sqrt(1.0 - 0.0001 * v * v) - 1.0) * MASS_UNIT;
  head += "!\n" + rule + "\n";
  head += "! kart," + fio::format_record("(F12.6,',',F5.1)", {b.mass_number, b.charge_state}) + "\n";
  head += "! kbet," + fio::format_record("(F14.7)", {kinetic}) + "\n";
  head += rule + "\n!\nkele";
  return write_lines(p, unit, head);
}

}  // namespace

int OPTIKFILE(Program& p, int access, StagedFiles* staged) {
  OpticsFileState& s = p.OPTICS_FILE_STATE;
  PathNames& names = p.PATH_NAMES;
  const std::string folder = trimmed(names.slot[PATH_SAVOPT_FOLDER].view());
  INQ_FILE_SETDIR(p, folder, static_cast<int>(folder.size()));
  std::string full;
  bool completed = false;
  if (trimmed(s.file).empty()) {
    const std::string proposed = trimmed(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + "_OPT." + std::string(EXTENSION);
    names.slot[PATH_LAST_OPTICS_FILE] = proposed;
    const std::string start = trimmed(names.slot[PATH_OPTICS_DIALOG].view());
    const int sep = LBS(start);
    std::string chosen;
    if (INQ_FILE(p, 2, "TARVO-Optik-File", sep > 0 ? start.substr(0, static_cast<std::size_t>(sep)) : std::string(), EXTENSION,
                 proposed, chosen) > 0)
      return -1;
    if (INQ_FILE_SPLIT(p, chosen, full) >= 2) return -1;
    names.slot[PATH_LAST_OPTICS_FILE] = full;
  } else {
    std::string expanded;
    AMPER(p, s.file, expanded, EXTENSION);
    const int split = INQ_FILE_SPLIT(p, trimmed(expanded), full);
    if (split == 3) return -3;
    if (split == 2) {
      std::string remembered;
      int n = 0;
      INQ_FILE_GETDIR(p, remembered, n);
      names.slot[PATH_SAVOPT_FOLDER] = remembered.substr(0, static_cast<std::size_t>(std::max(n, 0)));
      PF_PROT(p, 298, "SAVOPT", remembered.substr(0, static_cast<std::size_t>(std::max(n, 0))), 1);
      // A folder is no file: nothing was opened, and nothing more is reported.
      return -2;
    }
    const int sep = LBS(full);
    names.slot[PATH_LAST_OPTICS_FILE] = split == 0 || sep <= 0 ? full : full.substr(static_cast<std::size_t>(sep));
    completed = split == 1;
  }
  s.path = full;
  // A typed name completed with the remembered folder is shown whole: the file may lie elsewhere
  // than the name says.
  if (completed && !p.earlier_build()) {
    PF_PROT(p, 299, "Optik", full, 1);
  } else {
    PF_PROT(p, 299, "Optik", trimmed(names.slot[PATH_LAST_OPTICS_FILE].view()), -1);
  }
  if (access == 1) {
    if (!p.units.inquire_file(full).exists) return 1;
    // Reading opens the file as it is; a writing open would empty it.
    fio::OpenOptions o;
    o.file = full;
    o.status = fio::FileStatus::Old;
    o.action = fio::Action::Read;
    if (p.units.open(s.unit, o) == 0) return 0;
  } else if ((staged != nullptr ? staged->open(s.unit, full) : EPS_OPEN(p, s.unit, full)) == 0) {
    return 0;
  }
  show_message(p, REPORTS_FILE_NOT_OPENED, {std::string_view(full)}, 0);
  return -1;
}

int SAVOPT(Program& p, std::string_view file, int from, int to, int mode) {
  OpticsFileState& s = p.OPTICS_FILE_STATE;
  s.file = std::string(file);
  const std::string name = trimmed(file);
  if (!p.earlier_build()) {
    show_message(p, REPORTS_SAVOPT_PROTOCOL, {std::string_view(name), from, to, mode}, -1);
    if (mode < 1 || mode > 4) {
      show_message(p, REPORTS_SAVOPT_MODE, {mode}, 1);
      return -4;
    }
  }
  // The file is written under a temporary name and takes the place of an old one only when every
  // line went out: a full disk leaves the old macro as it was.
  StagedFiles staged(p, StagedUse::Own);
  const int opened = OPTIKFILE(p, 2, &staged);
  if (opened < 0) {
    staged.discard();
    show_error(p, opened);
    return opened;
  }
  int status = write_header(p, s.unit);
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int i = std::max(from, 2); i <= std::min(to, t.count); ++i) {
    if (t.label(i).is_blank()) continue;
    bool skipped = false;
    const std::string lines = element_lines(p, i, mode, skipped);
    if (skipped) show_message(p, REPORTS_SAVOPT_NO_POLE_RADIUS, {std::string_view(trimmed(label_field(p, i))), i - 1}, 1);
    if (!lines.empty() && status == 0) status = write_lines(p, s.unit, lines);
  }
  if (status == 0) status = write_lines(p, s.unit, "*\n!");
  if (status != 0) {
    staged.discard();
    show_message(p, TEXT_FILE_NOT_WRITTEN, {std::string_view(trimmed(s.path))}, 1);
    return SAVOPT_NOT_WRITTEN;
  }
  if (!staged.commit()) return SAVOPT_NOT_WRITTEN;
  if (!p.earlier_build()) show_message(p, REPORTS_SAVOPT_SUCCESS, {}, 1);
  return 0;
}

int LESOPT(Program& p, std::string_view file, int, int, int) {
  OpticsFileState& s = p.OPTICS_FILE_STATE;
  s.file = std::string(file);
  const int opened = OPTIKFILE(p, 1);
  if (opened < 0) {
    show_error(p, opened);
    return opened;
  }
  if (opened == 1) return 1;
  ElementTable& t = p.ELEMENT_TABLE;
  std::string line;
  while (p.units.read_record(s.unit, line) == 0) {
    line.resize(260, ' ');
    const std::string label = line.substr(1, 16);
    if (trimmed(label).empty()) continue;
    const int i = LABCON(p, label, 0) + 1;
    if (i < 2 || t.type(i) != 3) continue;
    double v = 0.0;
    if (fio::read_internal(std::string_view(line).substr(22, 16), "(E16.8)", {&v}) != 0) {
      show_message(p, REPORTS_LESOPT_NO_NUMBER, {std::string_view(trimmed(label))}, 1);
      break;
    }
    const double length = t.param(i, 4);
    if (length == 0.0) {
      show_message(p, REPORTS_LESOPT_LENGTH_ZERO, {std::string_view(trimmed(label))}, 1);
      continue;
    }
    const double s5 = std::sqrt(std::abs(v * 0.001 / length));
    t.param(i, 5) = v < 0.0 ? -s5 : s5;
  }
  p.units.close(s.unit);
  return 0;
}

}  // namespace tarvo
