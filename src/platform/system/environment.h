// Environment variables, the temporary folder and the folder of the running executable.
#pragma once

#include <optional>
#include <string>

namespace tarvo::sys {

// The variable's value, or nullopt when it is not set.
std::optional<std::string> environment(const std::string& name);

// The temporary folder: "TEMP", else "TMP", else empty (the caller decides what empty means).
std::string temp_folder();

// The folder that holds the running executable, resolved from /proc/self/exe (never from argv[0]
// or the working folder); empty when it cannot be told.
std::string executable_folder();

}  // namespace tarvo::sys
