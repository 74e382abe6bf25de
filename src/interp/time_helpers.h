// The current time and date as fixed-format texts (UHRDAT).
#pragma once

#include <string>

namespace tarvo {

class Program;

// time := "hh:mm:ss", date := "dd.mm.yyyy" of the program's clock, with leading zeros.
void UHRDAT(Program& p, std::string& time, std::string& date);

}  // namespace tarvo
