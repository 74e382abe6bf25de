// File operations through std::filesystem; nothing here goes through a command interpreter.
#include "platform/system/files.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace tarvo::sys {

namespace fs = std::filesystem;

std::string host_path(std::string_view name) {
  std::string out(name);
  // Only backslashes change; "data\in.txt" becomes "data/in.txt".
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string rename_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(host_path(from), host_path(to), ec);
  // The error_code overload reports failures as message text and never throws.
  return ec ? ec.message() : std::string();
}

std::string remove_file(const std::string& path) {
  std::error_code ec;
  // fs::remove sets no error for a path that does not exist, so a missing file yields an empty
  // result.
  fs::remove(host_path(path), ec);
  return ec ? ec.message() : std::string();
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(host_path(path), ec);
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(host_path(path), ec);
}

std::optional<std::int64_t> modification_time(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(host_path(path), ec);
  if (ec) return std::nullopt;
  // file_clock may count from another epoch than the system clock, so the time is converted before
  // the seconds are counted.
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

std::string write_file_atomically(const std::string& path, std::string_view content) {
  // The temporary file lies beside the target, so the rename stays in one folder and replaces the
  // target in one step.
  const std::string temp = path + ".tmp~";
  {
    std::ofstream out(host_path(temp), std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + temp;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushing makes a write failure show in the stream state before the check below; a partly
    // written temporary file is then removed.
    out.flush();
    if (!out) {
      out.close();
      remove_file(temp);
      return "cannot write " + temp;
    }
  }
  std::string error = rename_file(temp, path);
  // When the rename fails, the target keeps its old content and the temporary file is removed.
  if (!error.empty()) remove_file(temp);
  return error;
}

}  // namespace tarvo::sys
