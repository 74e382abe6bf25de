// The import entry (see exchange_import.h): kind table, file name, the outline mode, the program's
// own exchange file and particle cloud, and the hand-over to the readers of other formats.
#include <string>
#include <vector>

#include "exchange/backup_and_transport.h"
#include "exchange/cloud_file.h"
#include "exchange/exchange_file.h"
#include "exchange/exchange_import.h"
#include "exchange/export_dispatcher.h"
#include "exchange/text_line_reports.h"
#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/output_units.h"
#include "interp/path_names.h"
#include "interp/staged_files.h"
#include "optics/calc_control.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct ImportKind {
  int code = 0;
  std::string_view extension;
  std::string_view title;
  std::vector<std::string_view> readers;  // the readers the kind hands its file to
};

ImportKind import_kind_of(const Program& p, char letter) {
  switch (letter) {
    case 'M': return {1, "jix", "TARVO-Import-File", {}};
    case 'T': return {2, "out", "TRANSPORT-Input-File", {"TRANSPORT_IMPORT"}};
    case 'P': return {3, "prm", "PARMELA-Input-File", {}};
    case 'I': return {4, "igs", "IGES-Input-File", {}};
    case 'R': return {5, "rfq", "RFQ-Med-Punkte-File", {"PARMTEQ_IMPORT"}};
    case 'V': return {6, "csv", "Vermessungspunkte-File", {"VERMESSUNGS_IMPORT"}};
    case 'A': return {8, "txt", "Absolute Positionen", {"APOSTEL"}};
    case 'S': return {9, "mba", "Beam Align Config", {"MR_X_IMPORT", "MBA_TEST"}};
    case 'G':
      if (p.earlier_build()) return {};
      return {13, "dat", "GICOSY-Output-File", {"GICOSY_EIN"}};
    default: return {};
  }
}

bool reader_present(const ImportReaders& r, std::string_view name) {
  if (name == "TRANSPORT_IMPORT") return static_cast<bool>(r.TRANSPORT_IMPORT);
  if (name == "PARMTEQ_IMPORT") return static_cast<bool>(r.PARMTEQ_IMPORT);
  if (name == "VERMESSUNGS_IMPORT") return static_cast<bool>(r.VERMESSUNGS_IMPORT);
  if (name == "APOSTEL") return static_cast<bool>(r.APOSTEL);
  if (name == "MR_X_IMPORT") return static_cast<bool>(r.MR_X_IMPORT);
  if (name == "MBA_TEST") return static_cast<bool>(r.MBA_TEST);
  if (name == "GICOSY_EIN") return static_cast<bool>(r.GICOSY_EIN);
  return false;
}

// A companion of the survey and position imports: the expected extension replaced, or the new one
// appended after a point.
std::string companion_of(const std::string& name, std::string_view expected, std::string_view extension) {
  std::string stem = name;
  if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, expected) == 0) stem.resize(stem.size() - 4);
  return stem + std::string(extension);
}

// Opens `name` for reading only on `unit`; a missing file is not created.
int open_existing(Program& p, int unit, const std::string& name) {
  fio::OpenOptions o;
  o.file = name;
  o.status = fio::FileStatus::Old;
  o.action = fio::Action::Read;
  return p.units.open(unit, o);
}

// File slot 10 is also the card file ("card.dat") of LINK and LESM: an import reads through the
// slot under the file's name and gives the slot its own name back at every way out, so that the
// card lookup starts afresh from the card file.
class BorrowedInputSlot {
public:
  BorrowedInputSlot(Program& p, const std::string& name) : p_(p) {
    INIT_GETNAME(p_, SLOT_INPUT_FILE, previous_, unit_);
    INIT_SETNAME(p_, SLOT_INPUT_FILE, name, unit_);
  }
  ~BorrowedInputSlot() {
    p_.units.close(unit_);
    int unit = 0;
    INIT_SETNAME(p_, SLOT_INPUT_FILE, previous_, unit);
    p_.CARD_FILE.file_state = 0;
    p_.CARD_FILE.position = 0;
  }
  BorrowedInputSlot(const BorrowedInputSlot&) = delete;
  BorrowedInputSlot& operator=(const BorrowedInputSlot&) = delete;
  int unit() const { return unit_; }

private:
  Program& p_;
  std::string previous_;
  int unit_ = 0;
};

// The program's own file on the unit of file slot 10.
int import_own_file(Program& p, const std::string& full, int mode, int mode2) {
  const BorrowedInputSlot slot(p, full);
  const int unit = slot.unit();
  if (open_existing(p, unit, full) != 0) {
    ERRMESS(p, 300);
    return -1;
  }
  if (mode == 7) {
    WOLKENEIN(p, " ", unit, mode2);
    return 1;
  }
  return read_exchange_file(p, unit, mode, mode2, cut_last_line(full) == 0);
}

// The readers of other formats, each on its own units; every unit opened is closed again. What
// they read changes the line, so the optics are recomputed from it.
int import_foreign_file(Program& p, char letter, const ImportKind& kind, const std::string& full, int mode) {
  ImportReaders& r = p.IMPORT_STATE.readers;
  const BorrowedInputSlot slot(p, full);
  const int unit = slot.unit();
  int result = kind.code;
  if (open_existing(p, unit, full) != 0) {
    ERRMESS(p, 300);
    return -1;
  }
  // A reader that meets the line the file ends inside refuses it: the file was cut short.
  p.IMPORT_STATE.cut_line = cut_last_line(full);
  std::vector<int> opened{unit};
  const auto open_companion = [&](int u, const std::string& name, bool existing) {
    const int status = existing ? open_existing(p, u, name) : EPS_OPEN(p, u, name);
    if (status != 0) {
      show_message(p, 2012, {std::string_view(name)}, 1);
      return false;
    }
    opened.push_back(u);
    return true;
  };
  bool ready = true;
  switch (letter) {
    case 'T': r.TRANSPORT_IMPORT(p, unit); break;
    case 'R': r.PARMTEQ_IMPORT(p, unit, 8); break;
    case 'V': {
      // The comparison listing replaces the old one only when the reader took the list.
      StagedFiles listing(p, StagedUse::Own);
      const std::string name = companion_of(full, ".csv", ".dat");
      if (listing.open(EXPORT_MAIN_UNIT, name) != 0) {
        show_message(p, 2012, {std::string_view(name)}, 1);
        ready = false;
        break;
      }
      if (r.VERMESSUNGS_IMPORT(p, unit, EXPORT_MAIN_UNIT, p.ELEMENT_TABLE.count + (mode == 3 ? 1 : 0)) == SURVEY_LIST_REFUSED) {
        listing.discard();
      } else {
        listing.commit();
      }
      break;
    }
    case 'A':
      ready = open_companion(74, companion_of(full, ".txt", ".ref"), true) &&
              open_companion(8, companion_of(full, ".txt", ".mak"), false);
      if (ready) r.APOSTEL(p, unit, 74, 8);
      break;
    case 'S':
      r.MR_X_IMPORT(p, unit, mode);
      r.MBA_TEST(p, 1, 1);
      break;
    case 'G': r.GICOSY_EIN(p, " ", unit); break;
    default: break;
  }
  p.IMPORT_STATE.cut_line = 0;
  for (int u : opened) p.units.close(u);
  mark_for_recalculation(p.CALC_CONTROL);
  if (!ready) result = -1;
  return result;
}

int import_entry(Program& p, std::string_view file, std::string_view type, int mode, int mode2) {
  ImportState& s = p.IMPORT_STATE;
  for (int k = 1; k <= EXCHANGE_FORMATS; ++k) s.formats[static_cast<std::size_t>(k)] = std::string(EXCHANGE_FORMAT_DEFAULT(p, k));
  const char letter = exchange_kind_letter(type);
  const ImportKind kind = import_kind_of(p, letter);
  if (kind.code == 0) {
    // Said every time: the command keeps the type typed last for the next import without one.
    const std::string_view kinds = p.earlier_build() ? "M, T, P, I, R, V, A, S" : "M, T, P, I, R, V, A, S, G";
    show_message(p, 2756, {std::string_view(&letter, 1), kinds}, 1);
    return 0;
  }
  if (mode > 100) {
    if (!p.earlier_build()) p.RUN_FLAGS.trace_level = 1;
    mode -= 100;
  }

  PathNames& names = p.PATH_NAMES;
  const std::string folder(used_part(names.slot[PATH_IMPORT_FOLDER].view()));
  INQ_FILE_SETDIR(p, folder.empty() ? std::string_view(" ") : std::string_view(folder), std::max<int>(1, static_cast<int>(folder.size())));
  std::string chosen;
  const std::string typed = used_file_name(file);
  if (typed.empty()) {
    const std::string preset(used_part(names.slot[PATH_IMPORT_NAME].view()));
    if (INQ_FILE(p, 1, kind.title, "", kind.extension, preset, chosen) != 0) return -1;
  } else {
    AMPER(p, typed, chosen, kind.extension, 255);
  }
  std::string full;
  const int code = INQ_FILE_SPLIT(p, chosen, full);
  if (code == 2) {
    std::string remembered;
    int n = 0;
    INQ_FILE_GETDIR(p, remembered, n);
    names.slot[PATH_IMPORT_FOLDER] = std::string_view(remembered).substr(0, static_cast<std::size_t>(std::max(n, 0)));
    PF_PROT(p, 298, "Import", used_part(names.slot[PATH_IMPORT_FOLDER].view()), 1);
    return -1;
  }
  if (code == 3) {
    show_message(p, 2781, {std::string_view(used_file_name(chosen))}, 1);
    return -2;
  }
  full = used_file_name(full.empty() ? chosen : full);
  s.path = full;

  int shown = PATH_IMPORT_NAME;
  if (letter == 'T') shown = PATH_TRANSPORT_FILE;
  if (letter == 'S') shown = PATH_MBA_FILE;
  // The name as given, without the folder that completed it, so that the import command's default
  // reads the same file again; the line shows the whole path.
  names.slot[shown] = shown == PATH_IMPORT_NAME && code != 0 ? used_file_name(chosen) : full;
  PF_PROT(p, 299, "Import", p.earlier_build() ? used_part(names.slot[shown].view()) : std::string_view(full), 1);

  if (mode == -1) {
    POLLYPLOT(p, full);
    return 1;
  }
  if (kind.code == 3 || kind.code == 4) return kind.code;
  if (kind.code == 1) return import_own_file(p, full, mode, mode2);

  // A kind whose reader is not built yet opens nothing.
  bool missing = false;
  for (std::string_view reader : kind.readers) {
    if (reader_present(s.readers, reader)) continue;
    show_message(p, 1020, {reader}, 1);
    missing = true;
  }
  if (missing) return -1;
  return import_foreign_file(p, letter, kind, full, mode);
}

}  // namespace

int IMPORT(Program& p, std::string_view file, std::string_view type, int mode, int mode2) {
  ImportState& s = p.IMPORT_STATE;
  // The command lines of a file run inside its import: an import among them is refused.
  if (s.running) {
    show_message(p, 2002, {}, 1);
    return -1;
  }
  s.running = true;
  int result = -1;
  try {
    result = import_entry(p, file, type, mode, mode2);
  } catch (...) {
    s.running = false;
    throw;
  }
  s.running = false;
  return result;
}

}  // namespace tarvo
