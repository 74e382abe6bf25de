// Names and units between the element table and the control system: the DVM parameter name of a
// device (KONV_NOMEN2DVM), its ramp parameter name (KONV_NOMEN2RAMP), the unit texts, the value
// conversions in both directions, the value to send and the KELE parameter that takes a value
// read, and the energy and rigidity parameters valid at a device (GET_E_NOMEN, GET_BRHO_NOMEN).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

class Program;

// The device type code: the element's type code, 41 for a multipole (21) of subtype 3.
int DEVICE_TYPE(const Program& p, int element);

// 14-character parameter names (filled with blanks); only the first 8 characters of the
// nomenclature count.
std::string KONV_NOMEN2DVM(std::string_view nomenclature, int type);
std::string KONV_NOMEN2RAMP(std::string_view nomenclature, int type);
// 8-character unit text; mode 1 control-system units, 2 internal units.
std::string GET_UNIT(Program& p, int type, int mode);
// Conversions; nothing for a type without a rule or a quadrupole length of 0 or less (the formula
// would divide by zero).
std::optional<double> KONV_TARVOTOMAD(double value, int type, double length);
std::optional<double> KONV_MADTOTARVO(double value, int type, double length);
// The value that magnet `element` (device type code `type`) takes from a control value read:
// KONV_MADTOTARVO, except that a solenoid keeps the sign of its present strength. The control
// system carries only the solenoid's magnitude (KONV_TARVOTOMAD sends |ks|); a solenoid at 0 takes
// the conversion's sign.
std::optional<double> value_read_for(const Program& p, int element, int type, double value, double length);
// The value to send for element k + 1; nothing for a type without a rule.
std::optional<double> GET_SET_VALUE(const Program& p, int type, int k);
// The KELE parameter that takes a value of the device; 0 for a type without a rule.
int GET_KELE_COLUMNS(int type);

// 14-character names of the energy and rigidity parameters at a device; blank when no rule
// matches.
std::string GET_E_NOMEN(std::string_view nomenclature);
std::string GET_BRHO_NOMEN(std::string_view nomenclature);

// A text cut or filled with blanks to `width` characters.
std::string padded(std::string_view text, std::size_t width);

}  // namespace tarvo
