// Device modes: the menu actions that choose where device values come from, the typed-in value
// source DVM_INPUT, and the third edition's access to one device (MAG_WERT_PT).
#include <cstddef>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/text_readers.h"
#include "online/device_library.h"
#include "online/online_texts.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int PROMPT_ECHO_UNIT = 77;
constexpr std::size_t TYPED_VALUE_WIDTH = 80;  // the typed line, wider than any number, so that none is cut

// The device menu's check marks follow the device mode; the menu itself belongs to the shell.
void set_device_mode(Program& p, int mode) { p.SETTINGS_VARIABLES.devicemode = mode; }

}  // namespace

void M_USEDLL(Program& p) { set_device_mode(p, 1); }
void M_USEINPUT(Program& p) { set_device_mode(p, 2); }
void M_USEINTVAL(Program& p) { set_device_mode(p, 3); }

void DVM_INPUT(Program& p, std::string_view name, double& result, double current) {
  result = current;
  if (p.SETTINGS_VARIABLES.devicemode != 2) return;
  const std::string prompt = fio::format_record(
      "(3A,F10.5,A)", {std::string_view(" FGetFloatValue[SD] - "), trimmed_name(name), std::string_view(" ["),
                       current, std::string_view("]: ")});
  // The value is the number typed, or the current one for an empty answer or the end of input;
  // anything else is refused and the prompt asked again.
  for (;;) {
    HPTEXF(p, 0, 0, prompt, static_cast<int>(prompt.size()));
    p.units.write_record(PROMPT_ECHO_UNIT, prompt);
    char text[TYPED_VALUE_WIDTH];
    if (!HPTINF(p, 0, 0, text, sizeof text)) return;
    const std::string_view typed(text, sizeof text);
    if (typed.find_first_not_of(' ') == std::string_view::npos) return;
    if (read_typed_number(typed, result)) return;
    show_message(p, TEXT_INVALID_INPUT, {}, 0);
  }
}

int MAG_WERT_PT(Program& p, std::string_view nomenclature, float* values, int& kind, bool write) {
  double factor = 1.0;
  std::string_view name = nomenclature;
  if (!name.empty() && name.front() == '-') {
    factor = -1.0;
    name.remove_prefix(1);
  }
  if (trimmed_name(name).empty()) return 11;
  const InterfaceState& s = p.INTERFACE_STATE;
  if (write) {
    FSETFLOATVALUE(p, name, static_cast<double>(values[0]) * factor, 0);
    return s.iDone_Set != 0 ? 8 : 1;
  }
  if (kind == 3) {
    // The current value offered is the element's in the device's polarity, so that an empty answer
    // in device mode 2 keeps the element as it is.
    values[9] = static_cast<float>(FGETFLOATVALUESD(p, name, 0, values[9] / factor) * factor);
  } else if (kind != 4) {
    values[0] = static_cast<float>(FGETFLOATVALUE(p, name, 0, values[0] / factor) * factor);
    kind = 1;
  }
  return s.iDone_Get != 0 ? 0 : 1;
}

}  // namespace tarvo
