// The layer over the control-system interface library: loading and releasing it, and one wrapper
// per library operation (reads, sets, ramp data, machine-setting selection, commit). Each wrapper
// resolves its operation by name at every call; without the library (or the operation) it calls
// nothing and returns its preset with a failure status, so nothing changes. The device mode
// (devicemode 2 typed-in values, 3 internal values) replaces the library in the plain reads and
// the set; DVM_INPUT is that value source.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvo {

class Program;

// Status the wrappers report when the library or its operation is missing (a failure to every caller).
inline constexpr int NO_LIBRARY_STATUS = 99;

// The path of the library: the environment variable TARVO_CONTROL_LIBRARY, else "KorvalDLL.so" in
// the folder of the executable (resolved from /proc/self/exe). Only an absolute path is loaded.
std::string control_library_path();
// Loads the library and creates the interface instance (editions 2 and 3, at start). A failure is
// kept in INTERFACE_STATE for the start report and the program works on without it.
void STARTVARDOKORVALDLL(Program& p);
// Releases the instance and the library (close-down), whenever it is loaded.
void STOPVARDOKORVALDLL(Program& p);
// The line shown after the greeting in editions 2 and 3: the library loaded, or why it is not.
void report_control_library(Program& p);

// A device parameter name as the library takes it: 255 characters, cut or filled with blanks.
std::array<char, 255> name_buffer(std::string_view name);
// The name without trailing blanks.
std::string_view trimmed_name(std::string_view name);

// Reads (actual values, set values, stored set values).
double FGETFLOATVALUE(Program& p, std::string_view name, int option, double current);
double XFGETFLOATVALUE(Program& p, std::string_view name, int option);
double FGETFLOATVALUESD(Program& p, std::string_view name, int option, double current);
double FGETLASTFLOATVALUESD(Program& p, std::string_view name, int a, int b);
double FGETLASTFLOATVALUESD_ZAP(Program& p, std::string_view name, int a, int b);
double FNEUGETLASTFLOATVALUESD(Program& p, std::string_view name, const std::array<int, 6>& a);
// Set. Callers judge it by iDone_Set.
double FSETFLOATVALUE(Program& p, std::string_view name, double value, int option);
// The library's limits of a parameter; false when it has none to give (no library, no operation,
// or a failure status).
bool control_limits(Program& p, std::string_view name, double& minimum, double& maximum);

// Ramp data, selection, commit.
int FSTARTRAMPDATAGENERATION(Program& p, int vacc, int e, int f, int i);
double FGETRAMPDATAVALUE(Program& p, int event, int delay, std::string_view ramp_type, std::string_view device);
double FGETMEFIVALUE(Program& p, double& energy, double& focus, double& intensity, double& gantry, int& e, int& f,
                     int& i, int& fourth);
int FSELECTVACC(Program& p, int vacc);
int FSELECTMEFI(Program& p, int vacc, int e, int f, int i, int fourth, double& energy, double& focus,
                double& intensity, double& gantry);
int FGETSELECTEDVACC(Program& p);
int FEXECUTECHANGES(Program& p, int option);
int FSETIPC_DVM_ID(Program& p, int pc, int dvm);

// Device modes: the menu actions and the typed-in value source.
void M_USEDLL(Program& p);
void M_USEINPUT(Program& p);
void M_USEINTVAL(Program& p);
// Device mode 2: asks for the value of `name` (current value on an empty answer or a text that is
// no number); other modes: the current value.
void DVM_INPUT(Program& p, std::string_view name, double& result, double current);

// The third edition's access to one device value (values: the caller's ten single-precision
// slots; kind 3 set value into slot 10, 4 nothing, else actual value into slot 1). Returns 1 ok,
// 0 read failed, 8 write refused, 11 no name.
int MAG_WERT_PT(Program& p, std::string_view nomenclature, float* values, int& kind, bool write);

}  // namespace tarvo
