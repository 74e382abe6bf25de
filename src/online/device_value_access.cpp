// The per-element device access of editions 1 and 3 (MAG_WERT) with its pass, and the standard
// edition's device entries, which have no device link: every read fails, every write is taken.
#include <filesystem>
#include <fstream>

#include "interp/output_path.h"
#include "online/device_access.h"
#include "online/device_library.h"
#include "online/online_texts.h"
#include "program/program.h"

namespace tarvo {

namespace {

// A value file is a regular file inside the program folder; anything else is refused.
bool value_file_allowed(const Program& p, const std::filesystem::path& path) {
  // weakly_canonical resolves the ".." parts of both paths. An empty program folder stands for the
  // current folder. A relative path that starts with ".." lies outside and is refused, for example
  // folder /a/b and file /a/c/x give ../c/x.
  std::error_code error;
  const auto folder = std::filesystem::weakly_canonical(p.program_folder.empty() ? "." : p.program_folder, error);
  const auto file = std::filesystem::weakly_canonical(path, error);
  if (error || !std::filesystem::is_regular_file(file, error)) return false;
  const auto rel = file.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

// The stream stays open while the same name comes again, so successive calls read successive
// lines. It returns 9 when a line was read and 10 at the end, on a refused file or on one that
// cannot be opened.
int read_value_file(Program& p, std::string_view nomenclature) {
  DevicePassState& s = p.ONLINE_STATE.pass;
  const std::string name(trimmed_name(nomenclature));
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(p.program_folder) / path;
  if (name != s.value_file || !s.value_stream) {
    s.value_stream.reset();
    s.value_file = name;
    if (!value_file_allowed(p, path)) {
      // The message appears only for an existing file that was refused; a missing file just gives
      // 10.
      if (std::filesystem::exists(path)) show_message(p, TEXT_VALUE_FILE_REFUSED, {std::string_view(name)}, 0);
      return 10;
    }
    s.value_stream = std::make_unique<std::ifstream>(path);
    if (!*s.value_stream) {
      s.value_stream.reset();
      return 10;
    }
  }
  std::string line;
  return std::getline(*s.value_stream, line) ? 9 : 10;
}

}  // namespace

// The standard edition has no device link: every read reports failure and every write returns 1.
bool UFREADR(std::string_view, std::string_view, int, float*, int) { return false; }
bool UFREADI(std::string_view, std::string_view, int, int*, int) { return false; }
bool UFREADP(std::string_view, std::string_view, int, float*, int) { return false; }
int UFWRITER(std::string_view, std::string_view, int, const float*, int) { return 1; }

// The checks run in order: a name with a dot reads a value file, device mode 3 refuses reads,
// edition 3 goes to MAG_WERT_PT. Then the pass must be open (else 13), and a write needs
// permission (else 7).
int MAG_WERT(Program& p, std::string_view nomenclature, int, int, float* values, int& kind, bool write) {
  DevicePassState& s = p.ONLINE_STATE.pass;
  if (!write && nomenclature.find('.') != std::string_view::npos) return read_value_file(p, nomenclature);
  if (!write && p.SETTINGS_VARIABLES.devicemode == 3) return trimmed_name(nomenclature).empty() ? 11 : 10;
  if (p.SETTINGS_VARIABLES.xversion == 3) return MAG_WERT_PT(p, nomenclature, values, kind, write);
  if (!s.active) return 13;
  if (write && !s.write_granted) return 7;
  if (write) {
    // A zero value is written as VOLTS and any other value as FIELDS. UFWRITER returns 1 here, so
    // a write gives 1.
    const std::string_view property = values[1] == 0.0f ? "VOLTS" : "FIELDS";
    return UFWRITER(nomenclature, property, s.vacc, &values[1], 1) == 0 ? 8 : 1;
  }
  bool read = false;
  // kind 3 reads ten profile values and kind 4 a position. Every other kind reads a field into
  // values[1] and has kind set to 2.
  switch (kind) {
    case 3: read = UFREADP(nomenclature, "PROFINFO", s.vacc, values, 10); break;
    case 4:
      read = UFREADI(nomenclature, "POSIABSI", s.vacc, &s.position_buffer, 1);
      values[0] = static_cast<float>(s.position_buffer);
      break;
    case 2:
      read = UFREADR(nomenclature, "FIELDI", s.vacc, &values[1], 1);
      kind = 2;
      break;
    default:
      read = UFREADR(nomenclature, "FIELDS", s.vacc, &values[1], 1);
      kind = 2;
      break;
  }
  return read ? 1 : 0;
}

// In edition 3 this returns 3 and leaves the pass state untouched. Otherwise it opens the pass,
// which MAG_WERT requires.
int MAG_WERT_INIT(Program& p, int vacc, bool write) {
  if (p.SETTINGS_VARIABLES.xversion == 3) return 3;
  DevicePassState& s = p.ONLINE_STATE.pass;
  s.write_granted = write;
  s.active = true;
  s.vacc = vacc;
  return 2;
}

int MAG_WERT_END(Program& p) {
  if (p.SETTINGS_VARIABLES.xversion != 3) p.ONLINE_STATE.pass.active = false;
  return 1;
}

}  // namespace tarvo
