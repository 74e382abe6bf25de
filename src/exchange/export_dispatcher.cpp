// The export dispatcher (see export_dispatcher.h): kind table, file name, main file and
// companions, the kind's writer, closing.
#include "exchange/export_dispatcher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "exchange/backup_and_transport.h"
#include "exchange/cloud_file.h"
#include "exchange/exchange_file.h"
#include "exchange/exchange_import.h"
#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/output_path.h"
#include "interp/output_units.h"
#include "interp/path_names.h"
#include "interp/staged_files.h"
#include "interp/time_helpers.h"
#include "model/preparation_pass.h"
#include "platform/system/files.h"
#include "platform/text/fixed_text.h"
#include "plotlib/eps_file_names.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_CANNOT_OPEN = 1920;

// What a type letter exports: its result code, extensions and dialog title, and the writers it needs.
struct Kind {
  int code = 0;
  std::string_view extension;
  std::array<std::string_view, 4> companions{};  // in unit order 8, 9, 17, 18; blank: none
  std::string_view title;
  std::vector<std::string_view> writers;          // names of the writers the kind calls
};

Kind kind_of(const Program& p, char letter, int mode) {
  const bool earlier = p.earlier_build();
  switch (letter) {
    case 'M':
      return {1, "jix", {}, "TARVO-Export-File", {}};
    case 'T': return {2, "tra", {}, "TRANSPORT-Input-File", {"JORTRA"}};
    case 'P': return {3, "prm", {"ps"}, "PARMELA-Input-File", {"PARMELA"}};
    case 'I': return {4, "igs", {"igs.ps", "igs.tab", "igs.txt", "igs.csv"}, "IGES-Input-File", {"IGES", "IGES_REFP"}};
    case 'R': return {5};
    case 'V': return {6};
    case 'Q':
      // A mode without a row of its own takes the row of mode 1.
      if (mode == 2 || mode == 4) return {7, "csv", {}, "TARVO-Magnettabelle", {"MAGTAB"}};
      if (mode == 3 || mode == 5) return {7, "txt", {"", "", "", "csv"}, "TARVO-Magnettabelle", {"MAGTAB"}};
      return {7, "txt", {}, "TARVO-Magnettabelle", {"MAGTAB"}};
    case 'H':
      if (earlier) return {9, "html", {}, "HTML Hypertext", {"EXPORTHTML"}};
      if (mode == 2) return {9, "xml", {}, "XML Latticefile", {"XHTMLEXPORT"}};
      return {9, "html", {}, "HTML Hypertext", {"XHTMLEXPORT"}};
    case 'X':
      if (earlier) return {10, "twiss", {}, "MADX Twissfile", {"TWISSEXPORT"}};
      if (mode == 2) return {10, "seq", {}, "MADX Sequence (PTC)", {"MADXPORT"}};
      if (mode == 3) return {10, "seq", {}, "MADX Sequence (THIN)", {"MADXPORT"}};
      return {10, "twiss", {}, "MADX Twissfile", {"MADXPORT"}};
    case 'Y':
      if (earlier) return {11, "seq", {}, "MADX-Sequence-File (PTC)", {"MADXPORT"}};
      return {};
    case 'Z':
      if (earlier) return {12, "seq", {}, "MADX-Sequence-File (THIN", {"MADXPORT"}};
      return {};
    case 'G':
      if (earlier) return {};
      return {13, "dat", {}, "GICOSY-Export-File", {"GICOSY_AUS", "GICOSY_AUS_"}};
    default: return {};
  }
}

bool writer_present(const ExportWriters& w, std::string_view name) {
  if (name == "JORTRA") return static_cast<bool>(w.JORTRA);
  if (name == "PARMELA") return static_cast<bool>(w.PARMELA);
  if (name == "IGES") return static_cast<bool>(w.IGES);
  if (name == "IGES_REFP") return static_cast<bool>(w.IGES_REFP);
  if (name == "MAGTAB") return static_cast<bool>(w.MAGTAB);
  if (name == "XHTMLEXPORT") return static_cast<bool>(w.XHTMLEXPORT);
  if (name == "MADXPORT") return static_cast<bool>(w.MADXPORT);
  if (name == "EXPORTHTML") return static_cast<bool>(w.EXPORTHTML);
  if (name == "TWISSEXPORT") return static_cast<bool>(w.TWISSEXPORT);
  if (name == "GICOSY_AUS") return static_cast<bool>(w.GICOSY_AUS);
  if (name == "GICOSY_AUS_") return static_cast<bool>(w.GICOSY_AUS_);
  return false;
}

// A mode the kind's writer has no output for, refused before any file is touched: it would empty
// an old file or write one for a mode that does not exist. Kinds without modes take 0 (the menus)
// and 1 (the command's default); the IGES export's tens digit 1 adds the point set.
bool mode_refused(Program& p, char letter, int mode) {
  const bool earlier = p.earlier_build();
  if (letter == 'X' && !earlier) {
    if (mode >= 1 && mode <= 3) return false;
    show_formatted(p, "(1X,A,I4)", {std::string_view("MADXPORT: unsupported mode="), mode}, 0);
    return true;
  }
  bool exists = true;
  std::string_view modes;
  switch (letter) {
    case 'T':
    case 'P':
    case 'G':
      exists = mode == 0 || mode == 1;
      modes = "0, 1";
      break;
    case 'I':
      exists = (mode >= 1 && mode <= 5) || (mode >= 11 && mode <= 15);
      modes = "1 - 5, 11 - 15";
      break;
    case 'Q':
      exists = mode >= 1 && mode <= 5;
      modes = "1 - 5";
      break;
    case 'H':
      exists = earlier ? mode == 0 || mode == 1 : mode == 1 || mode == 2;
      modes = earlier ? "0, 1" : "1, 2";
      break;
    case 'X':
    case 'Y':
    case 'Z':
      exists = mode >= 0 && mode <= 3;
      modes = "0 - 3";
      break;
    default: return false;
  }
  if (exists) return false;
  show_message(p, 2759, {std::string_view(&letter, 1), mode, modes}, 1);
  return true;
}

std::string folder_of(std::string_view full) {
  const std::size_t sep = full.find_last_of("/\\");
  return sep == std::string_view::npos ? std::string() : std::string(full.substr(0, sep + 1));
}

// The save dialog opens in the folder of the last export file when its name holds a whole path,
// else in the export folder.
std::string dialog_folder(const PathNames& names, const std::string& export_folder) {
  const std::string last(used_part(names.slot[PATH_EXPORT_NAME].view()));
  return names_whole_path(last) ? folder_of(last) : export_folder;
}

void prepare(Program& p, ExchangeExport& x) {
  UHRDAT(p, x.time, x.date);
  VARUS(p);
}

// Mode −1: the exchange file as comment lines of the open PostScript file.
int export_into_postscript(Program& p) {
  const int unit = EPS_GET_UNIT(p);
  if (!p.units.inquire(unit).opened) {
    show_message(p, 1902, {}, 1);
    return -1;
  }
  ExchangeExport x;
  x.mode = 1;
  x.postscript = true;
  x.path = used_file_name(EPS_GET_FILE_NAME(p));
  prepare(p, x);
  select_exchange_sections(p, x);
  x.emit = [&p, unit](std::string_view line) { return p.units.write_record(unit, "%" + std::string(line)); };
  // A line that did not go out is said by the PostScript writer, with the file, when it closes the
  // file: the file then does not take its place.
  return write_exchange_file(p, x) != 0 ? -1 : 1;
}

// Type M into the opened temporary file, which replaces the named file only when every line went out.
int export_exchange_file(Program& p, int mode, int from, int to, const std::string& full, StagedFiles& files) {
  ExchangeExport x;
  x.mode = mode;
  if (mode == 9) {
    x.mode = 2;
    x.names_from_first = true;
  }
  // Mode 6 writes the elements as mode 1 does.
  x.from = from;
  x.to = to;
  x.path = full;
  prepare(p, x);
  select_exchange_sections(p, x);
  if (mode == 6) x.mode = 1;
  x.emit = [&p](std::string_view line) {
    return p.units.write_record(EXPORT_MAIN_UNIT, std::string(line) + "\r");
  };
  write_exchange_file(p, x);
  if (x.status == 0 && mode == 7 && WOLKENAUS(p, " ", EXPORT_MAIN_UNIT, 0) < 0) {
    // No end cloud: the file is not written, and the line above said why.
    files.discard();
    return -1;
  }
  if (mode == 10) {
    // The update of the last imported exchange file writes its own text and backup into this set;
    // the named file keeps its bytes until the update has a new text for it.
    files.discard();
    update_imported_file(p, full);
    return files.commit() ? 1 : -1;
  }
  if (x.status != 0) {
    files.discard();
    show_message(p, 1903, {std::string_view(full)}, 1);
    return -1;
  }
  return files.commit() ? 1 : -1;
}

}  // namespace

char exchange_kind_letter(std::string_view type) {
  // The first eight characters count, in either case, as the dispatcher compares them.
  const std::string_view head = used_part(type.substr(0, std::min<std::size_t>(type.size(), 8)));
  std::string word;
  for (const char c : head) word += upper_ascii(c);
  if (word == "TARVO") return 'M';
  return head.empty() ? ' ' : word.front();
}

std::string COMPANION_NAME(std::string_view main_name, std::string_view extension) {
  const std::string_view name = main_name.substr(0, static_cast<std::size_t>(STBL(main_name)));
  const std::size_t length = name.size();
  const std::size_t sep = name.find_last_of("/\\");
  std::size_t start = length > 4 ? length - 4 : 0;
  if (sep != std::string_view::npos && sep + 1 > start) start = sep + 1;
  const std::size_t dot = name.find('.', start);
  const std::string ext(used_part(extension));
  std::string result = dot == std::string_view::npos ? std::string(name) + "." + ext
                                                     : std::string(name.substr(0, dot + 1)) + ext;
  if (result.size() > 255) result.resize(255);
  return result;
}

int EXPORT(Program& p, std::string_view file, std::string_view type, int mode, int from, int to) {
  if (mode == -1) return export_into_postscript(p);

  const char letter = exchange_kind_letter(type);
  const Kind kind = kind_of(p, letter, mode);
  if (kind.code == 0 && !p.earlier_build()) show_message(p, 1951, {std::string_view(&letter, 1)}, 1);
  if (kind.code == 0 || kind.code == 5 || kind.code == 6) return kind.code;
  // Refused before a name is asked for or a file is touched.
  if (kind.code == 1 && exchange_export_refused(p, mode)) return -1;
  if (mode_refused(p, letter, mode)) return -1;

  // A kind whose writer is not built yet creates no file.
  bool missing = false;
  for (std::string_view w : kind.writers) {
    if (writer_present(p.EXPORT_STATE.writers, w)) continue;
    show_message(p, 1020, {w}, 1);
    missing = true;
  }
  if (missing) return -1;

  // The file name: typed (with "&" for the system name and the kind's extension) or chosen. A
  // relative name is completed with the export folder, which only a folder typed alone sets.
  PathNames& names = p.PATH_NAMES;
  const std::string export_folder(used_part(names.slot[PATH_EXPORT_FOLDER].view()));
  if (!names.slot[PATH_EXPORT_FOLDER].is_blank())
    INQ_FILE_SETDIR(p, export_folder, static_cast<int>(export_folder.size()));
  std::string chosen;
  const std::string typed = used_file_name(file);
  if (typed.empty()) {
    const std::string proposed = std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + "." + std::string(kind.extension);
    if (INQ_FILE(p, 2, kind.title, dialog_folder(names, export_folder), kind.extension, proposed, chosen) > 0) return -1;
  } else {
    AMPER(p, typed, chosen, kind.extension, 255);
  }
  std::string full;
  const int split = INQ_FILE_SPLIT(p, chosen, full);
  switch (split) {
    case 2: {
      // A folder alone: it becomes the export folder of the next exports.
      std::string remembered;
      int n = 0;
      INQ_FILE_GETDIR(p, remembered, n);
      names.slot[PATH_EXPORT_FOLDER] = remembered.substr(0, static_cast<std::size_t>(std::max(n, 0)));
      PF_PROT(p, 298, "Export", n > 0 ? remembered.substr(0, static_cast<std::size_t>(n)) : used_file_name(chosen), 1);
      return -1;
    }
    case 3:
      show_message(p, 2781, {std::string_view(used_file_name(chosen))}, 1);
      return -2;
    default:
      break;
  }
  if (full.empty()) full = chosen;
  full = used_file_name(full);
  PF_PROT(p, 299, "Export", full, 1);

  // The main file and its companions, each through its temporary file.
  StagedFiles files(p);
  if (files.open(EXPORT_MAIN_UNIT, full) != 0) {
    files.discard();
    ERRMESS(p, 300);
    return -1;
  }

  // Companions, named after the main file.
  std::string csv_name;
  for (std::size_t s = 0; s < kind.companions.size(); ++s) {
    const std::string_view ext = kind.companions[s];
    if (ext.empty()) continue;
    const std::string name = COMPANION_NAME(full, ext);
    if (name == full) {
      files.discard();
      show_message(p, 1904, {std::string_view(name)}, 1);
      return -2;
    }
    if (ext.find("csv") != std::string_view::npos) csv_name = name;
    if (ext.find("ps") != std::string_view::npos) {
      EPS_SET_FILE_NAME(p, name);
      continue;
    }
    if (files.open(EXPORT_COMPANION_UNITS[s], name) != 0) {
      files.discard();
      show_message(p, TEXT_CANNOT_OPEN, {std::string_view(name)}, 1);
      return -2;
    }
  }
  // The name as given, without the folder that completed it: the export command's default names
  // the same file again.
  names.slot[PATH_EXPORT_NAME] = split == 1 ? used_file_name(chosen) : full;

  if (kind.code == 1) return export_exchange_file(p, mode, from, to, full, files);

  ExchangeExport x;
  prepare(p, x);
  ExportWriters& w = p.EXPORT_STATE.writers;
  p.EXPORT_STATE.writer_refused = false;
  const int main = EXPORT_MAIN_UNIT;
  switch (letter) {
    case 'T': {
      // The deck goes only to the export unit: the general output file keeps its own name.
      names.slot[PATH_TRANSPORT_FILE] = full;
      w.JORTRA(p, main, 0);
      // The deck is complete on disk before the program starts.
      if (!files.commit()) return -1;
      RUN_TRANSPORT(p, full);
      return kind.code;
    }
    case 'P': {
      for (std::string_view line : {"RUN", "INPUT", "OUTPUT", "TITLE"}) p.units.write_record(main, line);
      p.units.write_record(main, full + ": " + std::string(p.SYSTEM_TITLE.title.view().substr(0, 72)));
      w.PARMELA(p, main, EXPORT_COMPANION_UNITS[0]);
      for (std::string_view line : {"SCHEFF", "ZOUT", "START", "END"}) p.units.write_record(main, line);
      break;
    }
    case 'I':
      names.slot[PATH_IGES_NAME] = std::string_view(full).substr(folder_of(full).size());
      w.IGES(p, main, EXPORT_COMPANION_UNITS[0], EXPORT_COMPANION_UNITS[1], EXPORT_COMPANION_UNITS[3], mode);
      // The IGES file is complete; the point list may export its point set through the main unit.
      files.close(main);
      w.IGES_REFP(p, EXPORT_COMPANION_UNITS[2], mode, csv_name);
      break;
    case 'Q': w.MAGTAB(p, main, EXPORT_COMPANION_UNITS[3], mode); break;
    case 'H':
      if (p.earlier_build()) {
        w.EXPORTHTML(p, main);
      } else {
        w.XHTMLEXPORT(p, main, mode);
      }
      break;
    case 'X':
      if (p.earlier_build()) {
        w.TWISSEXPORT(p, main);
      } else {
        w.MADXPORT(p, main, mode);
      }
      break;
    case 'Y': w.MADXPORT(p, main, 1); break;
    case 'Z': w.MADXPORT(p, main, 2); break;
    case 'G':
      w.GICOSY_AUS(p, full, main);
      // The converted deck joins the export's files; a deck of the line that did not go out whole
      // stops the export before the conversion.
      files.close(main);
      if (files.whole()) w.GICOSY_AUS_(p, full, main);
      break;
    default: break;
  }
  const bool refused = p.EXPORT_STATE.writer_refused;
  p.EXPORT_STATE.writer_refused = false;
  return files.commit(refused) ? kind.code : -1;
}

}  // namespace tarvo
