// The actions of the device-values menu "DVM-Werte": list the devices, read all device values
// (and then the console's "-getMEFI"), send all values, and the two switches of the second
// edition. Each takes nothing of the menu's check state and leaves it off.
#pragma once

namespace tarvo {

class Program;

void M_LISTDEV(Program& p);
void M_GETVALUE(Program& p);
void M_SETVALUE(Program& p);
void M_SET_GLEICH(Program& p);
void M_GET_SD_ABGELEGT(Program& p);

}  // namespace tarvo
