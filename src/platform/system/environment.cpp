// Environment variables through the C library.
#include "platform/system/environment.h"

#include <cstdlib>

namespace tarvo::sys {

std::optional<std::string> environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string temp_folder() {
  if (auto temp = environment("TEMP"); temp && !temp->empty()) return *temp;
  if (auto tmp = environment("TMP"); tmp && !tmp->empty()) return *tmp;
  return {};
}

}  // namespace tarvo::sys
