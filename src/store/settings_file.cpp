// Reading and writing the settings file.
#include "store/settings_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "interp/command_reader.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/language_selection.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "platform/fio/unit_table.h"
#include "platform/system/files.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr std::size_t LINE_READ = 256;  // characters of a line that the reader looks at

// Selects the dialog language by `letter` and returns the letter in force afterwards.
char switch_language(Program& p, char letter, int rebuild) { return SET_LANG(p, std::string_view(&letter, 1), rebuild); }

std::string settings_path(const Program& p) { return p.PATH_NAMES.slot[PATH_SETTINGS_FILE].trimmed(); }

// Reads `value` (its first n characters) as one integer into `target`; a value that is not an
// integer leaves `target` as it was. Returns whether the value was taken.
bool read_integer(std::string_view value, int n, std::int32_t& target) {
  if (n <= 0) return false;
  std::int32_t v = 0;
  const std::string format = "(I" + std::to_string(n) + ")";
  if (fio::read_internal(value.substr(0, static_cast<std::size_t>(n)), format, {&v}) != fio::IOSTAT_OK) return false;
  target = v;
  return true;
}

// The keys the program writes as settings lines (the library line is written as a comment).
constexpr std::string_view WRITTEN_KEYS[] = {"sprache", "help", "system", "anton", "intergraph", "penloepen",
                                             "autoupdate", "extgraphik", "autofit", "xversion", "devicemode"};


void set_sign_factors(SettingsVariables& s) {
  // pg_xvz, pg_yvz, st_xvz, st_yvz by edition.
  constexpr double factors[4][4] = {{-1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, -1, 1}, {-1, 1, 1, 1}};
  if (s.xversion < 1 || s.xversion > 4) return;
  const double* f = factors[s.xversion - 1];
  s.monitor_polarity_h = f[0];
  s.monitor_polarity_v = f[1];
  s.steerer_polarity_h = f[2];
  s.steerer_polarity_v = f[3];
}

// One line of the file: acts on its key. `letter` is the dialog-language letter read so far. Returns
// the key the line set, or an empty view for a line of no known key.
std::string_view take_line(Program& p, std::string_view line, int flag, char& letter) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return {};
  // The value runs up to the first "!", or to the last non-blank character of the line.
  std::size_t q = line.find('!');
  if (q == std::string_view::npos) q = static_cast<std::size_t>(STBL(line));
  const std::string value = q > eq + 1 ? std::string(line.substr(eq + 1, q - eq - 1)) : std::string();
  const std::size_t last = value.find_last_not_of(' ');
  const int n = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  const std::string_view key = line.substr(0, eq);
  const std::string used = value.substr(0, static_cast<std::size_t>(n));
  SettingsVariables& s = p.SETTINGS_VARIABLES;
  int unit = 0;
  bool taken = true;

  if (texts_equal(key, "sprache")) {
    // A letter that names no language is a line that cannot be taken.
    const char wanted = n >= 1 ? upper_ascii(used.back()) : ' ';
    if (n >= 1) letter = switch_language(p, used.back(), flag);
    taken = n >= 1 && letter == wanted;
  } else if (texts_equal(key, "rivad")) {
    if (n >= 1) INIT_SETNAME(p, SLOT_LIBRARY, used, unit);
  } else if (texts_equal(key, "help")) {
    // The help folder: the help file is looked for and rebuilt there, and the settings file keeps it.
    if (n >= 1) {
      p.PATH_NAMES.slot[PATH_HELP_FOLDER] = used;
      INIT_SETNAME(p, SLOT_HELP, used + "help_" + std::string(1, p.MESSAGE_TABLE.letter) + ".inp", unit);
    }
  } else if (texts_equal(key, "system")) {
    s.system = value.substr(0, std::min<std::size_t>(4, value.size()));
  } else if (texts_equal(key, "anton")) {
    p.PATH_NAMES.slot[PATH_POINT_PREFIX] = used;
  } else if (texts_equal(key, "intergraph")) {
    taken = read_integer(value, n, s.intergraph);
  } else if (texts_equal(key, "penloepen")) {
    taken = read_integer(value, n, s.penloepen);
  } else if (texts_equal(key, "autoupdate")) {
    taken = read_integer(value, n, s.autoupdate);
  } else if (texts_equal(key, "extgraphik")) {
    taken = read_integer(value, n, s.extgraphik);
  } else if (texts_equal(key, "autofit")) {
    taken = read_integer(value, n, p.PLOT_SETTINGS.autofit);
  } else if (texts_equal(key, "xversion")) {
    taken = read_integer(value, n, s.xversion);
    set_sign_factors(s);
  } else if (texts_equal(key, "devicemode")) {
    taken = read_integer(value, n, s.devicemode);
  } else {
    return {};
  }
  if (!taken) s.unreadable_lines.emplace_back(used_part(line));
  return key.substr(0, static_cast<std::size_t>(STBL(key)));
}

void read_settings(Program& p, int flag) {
  p.SETTINGS_VARIABLES.system = "    ";
  const std::string path = settings_path(p);
  fio::OpenOptions options;
  options.file = path;
  options.status = fio::FileStatus::Old;
  options.action = fio::Action::Read;
  const int status = p.units.open(SETTINGS_UNIT, options);
  if (status != fio::IOSTAT_OK && flag != 0) {
    const std::string text = ("+++ " + path + " nicht zu \xF6" "ffnen").substr(0, 80);
    HPTEXF(p, 0, 0, text, static_cast<int>(text.size()));
  }
  char letter = ' ';
  std::string line;
  SettingsVariables& s = p.SETTINGS_VARIABLES;
  s.unreadable_lines.clear();
  s.missing_keys.clear();
  std::vector<std::string> seen;
  while (p.units.read_record(SETTINGS_UNIT, line) == fio::IOSTAT_OK) {
    if (line.size() > LINE_READ) line.resize(LINE_READ);
    const std::string_view key = take_line(p, line, flag, letter);
    if (!key.empty()) seen.emplace_back(key);
  }
  if (letter == ' ') switch_language(p, 'E', flag);
  // A file that is there but lacks a setting says so; a missing file is the normal first start.
  if (status == fio::IOSTAT_OK) {
    for (const std::string_view key : WRITTEN_KEYS) {
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) s.missing_keys.emplace_back(key);
    }
  }
  p.units.close(SETTINGS_UNIT);
}

// The twelve lines of the file as the program writes them (Latin-1).
std::vector<std::string> settings_lines(Program& p, int* status) {
  const SettingsVariables& s = p.SETTINGS_VARIABLES;
  const std::string_view letter(&p.MESSAGE_TABLE.letter, 1);
  const std::string library = p.PATH_NAMES.slot[PATH_LIBRARY_FILE].trimmed();
  const std::string help_folder = p.PATH_NAMES.slot[PATH_HELP_FOLDER].trimmed();
  const std::string prefix = p.PATH_NAMES.slot[PATH_POINT_PREFIX].trimmed();
  const std::string system = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.str();
  using V = std::string_view;
  const std::vector<fio::OutItem> texts{
      V("sprache="), letter, V(" ! Dialogsprache D=deutsch, E=englisch"),
      V("! rivad="), V(library), V(" ! Rivad-Datei"),
      V("help="), V(help_folder), V(" ! Pfad f\xFCr die Help-Datei (z.B. help_d.inp)"),
      V("system="), V(system), V(" ! Name des zuletzt verwendeten Systems aus Rivad"),
      V("anton="), V(prefix), V(" ! Vorspann des Filnamens von P\xFCnktchenexporten; auch Pfad erlaubt"),
  };
  const std::vector<fio::OutItem> numbers{
      V("intergraph="), s.intergraph, V(" ! enable/disable aller interaktiver Graphik"),
      V("penloepen="), s.penloepen, V(" ! =1: l\xF6schen und malen, =2: einfach nur malen (curs)"),
      V("autoupdate="), s.autoupdate, V(" ! =1: curs-Bild wird bei \xC4nderungen automatisch nachgezogen"),
      V("extgraphik="), s.extgraphik, V(" ! die Graphikmodeschalter in curs erscheinen (=1) oder nicht"),
      V("autofit="), p.PLOT_SETTINGS.autofit,
      V(" ! bei Fit im Enveloppenfenster automatisch rech (=1), tune (=2) oder nix(=0)"),
      V("xversion="), s.xversion,
      V(" ! Standardversion (=1), Spezialversion f\xFCr QOX (=2), Valdorf/Brun (=3), ZILT/Lunda (=4)"),
      V("devicemode="), s.devicemode, V(" ! Ger\xE4tezugriff=1, numerische Eingabe=2, interne Werte=3"),
  };
  int first = 0;
  int second = 0;
  std::vector<std::string> lines = fio::format_records("(5(A,A,A/))", texts, &first);
  lines.resize(5);
  std::vector<std::string> rest = fio::format_records("(7(A,I2,A/))", numbers, &second);
  rest.resize(7);
  lines.insert(lines.end(), rest.begin(), rest.end());
  *status = first != 0 ? first : second;
  return lines;
}

void report_write_failure(Program& p) {
  show_formatted(p, "(A,A)", {std::string_view(" +++ Fehler beim Schreiben von "), std::string_view(settings_path(p))}, 0);
}

// The file is written whole through a temporary file, so that a failure leaves the previous one.
void write_settings(Program& p, int flag) {
  int status = 0;
  std::string content;
  for (const std::string& line : settings_lines(p, &status)) content += line + "\n";
  if (status == 0 && sys::write_file_atomically(settings_path(p), content).empty()) return;
  if (flag != 0) report_write_failure(p);
}

}  // namespace

void show_settings_notes(Program& p) {
  SettingsVariables& s = p.SETTINGS_VARIABLES;
  for (const std::string& line : s.unreadable_lines) show_message(p, 1041, {std::string_view(line)}, 1);
  for (const std::string& key : s.missing_keys) show_message(p, 1042, {std::string_view(key)}, 1);
  s.unreadable_lines.clear();
  s.missing_keys.clear();
}

int TARVOINF(Program& p, int mode, int flag) {
  if (mode == 1) {
    read_settings(p, flag);
  } else {
    write_settings(p, flag);
  }
  return mode;
}

}  // namespace tarvo
