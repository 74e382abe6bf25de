// The second edition's beam parameters (GET_DVM_PARAMS) and the macro that carries the MEBT
// stripper's beam parameters into the line (STRIPPER2MAK). The macro goes into the macro folder
// through a temporary file that is renamed into place.
#include <filesystem>
#include <fstream>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/small_utilities.h"
#include "online/device_access.h"
#include "online/device_library.h"
#include "online/online_texts.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Reads beam parameters into INTERFACE_STATE.DVM_PARAMS and, for a MEBT stripper, writes a macro
// carrying them to element I1UF1. READ_NAMES and READ_ENTRIES pair by index: name k fills entry k,
// so both lists must keep length and order. STRIPPER2MAK writes whatever DVM_PARAMS holds.
constexpr const char* READ_NAMES[] = {
    "A0_PRESTRIP", "A0_POSTSTRIP", "Q_PRESTRIP",  "Q_POSTSTRIP", "E_SOURCE",     "E_RFQEXIT",
    "E_DTLQT2",    "E_DTLQT3",     "E_DTLQT4",    "E_DTLEXIT",   "E_MEBT",       "E_INJ",
    "E_EXTR",      "E_HEBT",       "BRho_SOURCE", "BRho_RFQEXIT", "BRho_DTLQT2", "BRho_DTLQT3",
    "BRho_DTLQT4", "BRho_DTLEXIT", "BRho_MEBT",   "BRho_INJ",    "BRho_EXTR",    "BRho_HEBT"};
constexpr DvmParam READ_ENTRIES[] = {
    A0_PRESTRIP, A0_POSTSTRIP, Q_PRESTRIP,  Q_POSTSTRIP,  E_SOURCE,    E_RFQEXIT,   E_DTLQT2,    E_DTLQT3,
    E_DTLQT4,    E_DTLEXIT,    E_MEBT,      E_INJ,        E_EXTR,      E_HEBT,      BRho_SOURCE, BRho_RFQEXIT,
    BRho_DTLQT2, BRho_DTLQT3,  BRho_DTLQT4, BRho_DTLEXIT, BRho_MEBT,   BRho_INJ,    BRho_EXTR,   BRho_HEBT};

constexpr const char* STRIPPER_MACRO = "Stripper.MAK";

void console(Program& p, const std::string& line) { p.units.write_record(COMMAND_WINDOW_UNIT, line); }

}  // namespace

void GET_DVM_PARAMS(Program& p) {
  InterfaceState& s = p.INTERFACE_STATE;
  s.WITH_STRIPPER = true;
  // Each name is read on its own, so one failed read leaves the other entries unaffected.
  for (std::size_t k = 0; k < std::size(READ_NAMES); ++k) {
    double& entry = s.DVM_PARAMS[READ_ENTRIES[k]];
    const double value = FGETFLOATVALUE(p, READ_NAMES[k], 0, entry);
    // A failed read keeps the value the entry had.
    if (s.iDone_Get == 0) entry = value;
  }
}

void STRIPPER2MAK(Program& p, std::string_view label) {
  // Only the first 8 characters, trimmed, are compared: "I1UF1   X" matches, "I1UF1X" does not.
  if (trimmed_name(label.substr(0, std::min<std::size_t>(label.size(), 8))) != "I1UF1") {
    console(p, " Kein MEBT-Stripper, gleiche Strahlparameter");
    return;
  }
  console(p, " MEBT-Stripper in Beamline");
  const auto& P = p.INTERFACE_STATE.DVM_PARAMS;
  const std::string energy = fio::format_record("(F14.8)", {P[E_MEBT]});
  // Padding brings mass and charge to 14 characters, the width of the F14.8 energy field.
  const std::string mass = fio::format_record("(F8.2)", {P[A0_POSTSTRIP]}) + std::string(6, ' ');
  const std::string charge = fio::format_record("(F8.2)", {P[Q_POSTSTRIP]}) + std::string(6, ' ');
  console(p, " Energie hinter Stripper" + energy);
  console(p, " Masse hinter Stripper" + mass);
  console(p, " Ladung hinter Stripper" + charge);
  const std::filesystem::path folder(p.PATH_NAMES.slot[PATH_MACRO_FOLDER].trimmed());
  const std::filesystem::path target = folder / STRIPPER_MACRO;
  const std::filesystem::path temporary = folder / (std::string(STRIPPER_MACRO) + ".tmp");
  bool written = false;
  {
    // Writing to a temporary first keeps a failed write from leaving a partial Stripper.MAK.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      // Three lines set values 5, 6 and 7 of 'I1UF1' to energy, mass and charge; the last ends
      // with ",*".
      out << " KELE,'I1UF1',5," << energy << "\n"
          << std::string(15, ' ') << ",6," << mass << "\n"
          << std::string(15, ' ') << ",7," << charge << " ,*\n";
      out.close();
      // Checking after close counts an error while flushing as a failed write.
      written = static_cast<bool>(out);
    }
  }
  std::error_code error;
  // The error_code overloads report failure in error instead of throwing; on any failure the
  // temporary is removed and the target path is shown.
  if (written) std::filesystem::rename(temporary, target, error);
  if (!written || error) {
    std::filesystem::remove(temporary, error);
    show_message(p, TEXT_STRIPPER_MACRO_FAILED, {std::string_view(target.string())}, 0);
    return;
  }
  console(p, "Makro fuer ausgelesenen Stripper geschrieben: " + target.string());
}

}  // namespace tarvo
