// Environment variables through the C library; the executable's folder through /proc.
#include "platform/system/environment.h"

#include <cstdlib>
#include <filesystem>

namespace tarvo::sys {

std::optional<std::string> environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // An unset variable gives nullopt, while a set but empty one gives an empty string.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string temp_folder() {
  // A set but empty TEMP counts as unset, so TMP is tried next.
  if (auto temp = environment("TEMP"); temp && !temp->empty()) return *temp;
  if (auto tmp = environment("TMP"); tmp && !tmp->empty()) return *tmp;
  return {};
}

std::string executable_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable /proc link, or with a relative target, the folder counts as unknown and
  // empty comes back.
  if (error || !self.is_absolute()) return {};
  return self.parent_path().string();
}

}  // namespace tarvo::sys
