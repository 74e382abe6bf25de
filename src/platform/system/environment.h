// Environment variables and the temporary folder.
#pragma once

#include <optional>
#include <string>

namespace tarvo::sys {

// The variable's value, or nullopt when it is not set.
std::optional<std::string> environment(const std::string& name);

// The temporary folder: "TEMP", else "TMP", else empty (the caller decides what empty means).
std::string temp_folder();

}  // namespace tarvo::sys
