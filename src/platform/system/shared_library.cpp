// Shared libraries through dlopen and dlsym.
#include "platform/system/shared_library.h"

#include <dlfcn.h>

namespace tarvo::sys {

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& path, std::string& error) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here and not at a first
  // call; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "cannot load " + path;
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::symbol(const std::string& name) const {
  // Clears any earlier loader error, so that a caller can tell from dlerror whether this lookup
  // failed.
  dlerror();
  return dlsym(handle_, name.c_str());
}

}  // namespace tarvo::sys
