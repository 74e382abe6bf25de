// The synchronised ramp reading READSYNC (expert command "-readsync"): the ramp value of every
// magnet of a range at an event and delay, converted and set as the element's strength.
#include <algorithm>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/parameter_command.h"
#include "model/preparation_pass.h"
#include "online/device_access.h"
#include "online/device_library.h"
#include "online/device_names.h"
#include "online/online_texts.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

int READSYNC(Program& p, int& start, int& end, int event, int delay, int) {
  InterfaceState& s = p.INTERFACE_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  // The range is clamped to 1..t.count; when start ends up above end the loop does not run, result
  // stays -1, and only VARUS and UPDATE are called.
  start = std::max(start, 1);
  end = std::min(end, t.count);
  // Every check after a read in the loop tests s.iDone_Get, so it is set to -1 before the first
  // read.
  s.iDone_Get = -1;
  // This holds the largest of -1 and every failing status met. For example, statuses 5 and 2 on
  // two magnets return 5; a run with no failures returns -1.
  int result = -1;
  for (int n = start; n <= end; ++n) {
    const std::string nomen = padded(t.label(n).view(), 8);
    const int code = DEVICE_TYPE(p, n);
    // Only device types 3, 21, 22, 23 and 41 are read. Every other element is skipped without any
    // output.
    if (code != 3 && code != 21 && code != 22 && code != 23 && code != 41) continue;
    p.units.write_record(COMMAND_WINDOW_UNIT, fio::format_record("(A,A8,I12)", {std::string_view("Nomen, Typ: "), std::string_view(nomen), code}));
    const std::string name = KONV_NOMEN2RAMP(nomen, code);
    show_formatted(p, "(2A)", {std::string_view(" DVM-Parameter: "), std::string_view(name)}, 2);
    const std::string unit1 = GET_UNIT(p, code, 1);
    // The ramp read takes the ramp parameter name as its type and the nomenclature as the device.
    const double value = FGETRAMPDATAVALUE(p, event, delay, name, nomen);
    // Without the device library the element is reported and left unchanged, and the loop goes on
    // to the next magnet.
    if (s.iDone_Get == NO_LIBRARY_STATUS) {
      show_message(p, TEXT_RAMP_NOT_READ, {t.label(n).view()}, 2);
      result = std::max(result, NO_LIBRARY_STATUS);
      continue;
    }
    // A positive status is printed with the value that came back, and the element's strength is
    // not set.
    if (s.iDone_Get > 0) {
      show_formatted(p, "(A,A,F14.5,A,I4)",
                     {std::string_view(" Fehler GetRampDataValue, Wert, iDone"), std::string_view("  "), value,
                      std::string_view("  "), s.iDone_Get},
                     2);
      result = std::max(result, s.iDone_Get);
      continue;
    }
    show_formatted(p, "(A,F14.8,2A)", {std::string_view(" Ausgelesener Wert: "), value, std::string_view(" "), std::string_view(unit1)}, 2);
    // The factor is 1.0 for every type except 3, which takes element parameter column 4, printed
    // as the length in mm.
    double length = 1.0;
    if (code == 3) {
      length = t.param(n, 4);
      trace_list(p, {std::string_view("Quadrupollaenge[mm]= "), length});
    }
    const auto converted = value_read_for(p, n, code, value, length);
    // When the conversion gives no value, a message is shown and the element keeps its strength.
    if (!converted) {
      show_message(p, TEXT_SEND_DIVISION, {t.label(n).view()}, 2);
      continue;
    }
    show_formatted(p, "(A,F14.8,2A)",
                   {std::string_view(" Neuer Wert(TARVO): "), *converted, std::string_view(" "), std::string_view(GET_UNIT(p, code, 2))}, 2);
    KELE(p, n, GET_KELE_COLUMNS(code), *converted);
  }
  // VARUS and UPDATE run once after the whole range, not once per magnet.
  VARUS(p);
  UPDATE(p, 0);
  return result;
}

}  // namespace tarvo
