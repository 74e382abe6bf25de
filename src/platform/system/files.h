// File operations the program needs beyond record I/O: renaming and removing files, file times,
// and writing a file whole through a temporary file so that a failure never leaves half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::sys {

// Renames `from` to `to`, replacing `to`. Empty on success, else the reason.
std::string rename_file(const std::string& from, const std::string& to);
// Removes a file; a missing file is no error. Empty on success, else the reason.
std::string remove_file(const std::string& path);
bool file_exists(const std::string& path);
// Last modification time as seconds since 1970, or nullopt when the file does not exist.
std::optional<std::int64_t> modification_time(const std::string& path);
// Writes `content` into `path` through a temporary file in the same folder and a rename.
std::string write_file_atomically(const std::string& path, std::string_view content);

}  // namespace tarvo::sys
