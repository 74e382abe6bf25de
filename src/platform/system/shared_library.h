// A shared library loaded by path, with its functions resolved by name. The library is released
// when the object goes.
#pragma once

#include <memory>
#include <string>

namespace tarvo::sys {

class SharedLibrary {
public:
  // Loads the library; on failure returns null and puts the loader's reason into `error`.
  static std::unique_ptr<SharedLibrary> open(const std::string& path, std::string& error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of the named function, or null when the library has none.
  void* symbol(const std::string& name) const;
  template <typename F>
  F function(const std::string& name) const { return reinterpret_cast<F>(symbol(name)); }

  const std::string& path() const { return path_; }

private:
  SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

}  // namespace tarvo::sys
