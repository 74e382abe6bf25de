// File operations through std::filesystem; nothing here goes through a command interpreter.
#include "platform/system/files.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace tarvo::sys {

namespace fs = std::filesystem;

std::string rename_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec ? ec.message() : std::string();
}

std::string remove_file(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return ec ? ec.message() : std::string();
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<std::int64_t> modification_time(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

std::string write_file_atomically(const std::string& path, std::string_view content) {
  const std::string temp = path + ".tmp~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + temp;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
      out.close();
      remove_file(temp);
      return "cannot write " + temp;
    }
  }
  std::string error = rename_file(temp, path);
  if (!error.empty()) remove_file(temp);
  return error;
}

}  // namespace tarvo::sys
