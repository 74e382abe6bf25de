// File operations the program needs beyond record I/O: renaming and removing files, file times,
// and writing a file whole through a temporary file so that a failure never leaves half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::sys {

// The name as the file system takes it. The program's file names keep the convention of the
// platform it was first made for, where "\" and "/" both separate folders: every "\" becomes "/".
// Every operation here and every unit of the record I/O opens files through this form.
std::string host_path(std::string_view name);

// Renames `from` to `to`, replacing `to`. Empty on success, else the reason.
std::string rename_file(const std::string& from, const std::string& to);
// Removes a file; a missing file is no error. Empty on success, else the reason.
std::string remove_file(const std::string& path);
bool file_exists(const std::string& path);
bool is_folder(const std::string& path);
// Last modification time as seconds since 1970, or nullopt when the file does not exist.
std::optional<std::int64_t> modification_time(const std::string& path);
// Writes `content` into `path` through a temporary file in the same folder and a rename.
std::string write_file_atomically(const std::string& path, std::string_view content);

}  // namespace tarvo::sys
