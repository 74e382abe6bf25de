// Numbers of the device access's own texts (own_messages.txt, block 2300 to 2399).
#pragma once

namespace tarvo {

enum OnlineText : int {
  TEXT_NO_CONTROL_LIBRARY = 2300,  // reason (the path follows on a line of its own)
  TEXT_INVALID_INPUT = 2301,       // a typed value that is no number; the prompt is asked again
  TEXT_SEND_REFUSED = 2302,        // the send of a walk is refused as a whole
  TEXT_SEND_BAD_VALUE = 2303,      // label, value: not finite, no value or too large
  TEXT_SEND_LIMITS = 2304,         // label, value, minimum, maximum
  TEXT_SEND_DIVISION = 2305,       // label: zero length, radius or angle
  TEXT_PUNCH_FAILED = 2306,        // the punch file cannot be opened
  TEXT_NSTART_NO_VELOCITY = 2307,  // NSTART without a velocity
  TEXT_STRIPPER_MACRO_FAILED = 2308,  // the stripper macro could not be written (file name)
  TEXT_NO_RIGIDITY = 2309,         // the reference update is skipped (parameter name)
  TEXT_RAMP_NOT_READ = 2310,       // label: no ramp value (library or operation missing)
  TEXT_VALUE_FILE_REFUSED = 2311,  // a value file outside the program folder
  TEXT_VALUES_SENT = 2312,         // count of the values a send handed to the control system
  TEXT_SENDS_FIT_VARIABLES_ONLY = 2313,  // a send of the fit variables found none in the range
  TEXT_DIPOLE_SWITCHED_OFF = 2314,  // label, value read: the dipole's field would be 0
  TEXT_INIT_REPORT = 2320,         // start report of a walk in the standard edition
  TEXT_DEVICEMODE_3 = 2321,        // label: read skipped in device mode 3
  TEXT_NO_DEVICE_START = 2322,     // the device layer cannot be started
  TEXT_CONTROL_LIBRARY_LOADED = 2323,  // the library is loaded (the path follows on a line of its own)
};

}  // namespace tarvo
