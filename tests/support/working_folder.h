// The working folder changed for as long as a test object lives, for routines that write their
// files into the working folder.
#pragma once

#include <filesystem>

namespace tarvo::testing {

struct WorkingFolder {
  std::filesystem::path kept = std::filesystem::current_path();
  explicit WorkingFolder(const std::filesystem::path& here) { std::filesystem::current_path(here); }
  ~WorkingFolder() { std::filesystem::current_path(kept); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
};

}  // namespace tarvo::testing
