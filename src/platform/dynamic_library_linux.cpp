/*
 * Wraps the dl* loader calls around one owned handle, where null means that nothing is loaded: a
 * move leaves null in its source, and Unload and Symbol test for it.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace corvane::platform {

Result<DynamicLibrary> DynamicLibrary::Load(const std::filesystem::path& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return MakeError("Cannot load \"" + path.string() + "\": " + (reason ? reason : "unknown"));
  }
  return DynamicLibrary(handle);
}

bool DynamicLibrary::IsLoaded(const std::filesystem::path& path) {
  // RTLD_NOLOAD loads nothing, but on a hit it still adds a reference, which must be closed again
  // or the library could never be unloaded.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  // Without this test, a self-move would unload the library it should keep.
  if (this != &other) {
    Unload();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Result<void*> DynamicLibrary::Symbol(const std::string& name) const {
  if (handle_ == nullptr) return MakeError("No library is loaded to find \"" + name + "\" in");
  ::dlerror();
  void* address = ::dlsym(handle_, name.c_str());
  // A symbol whose address is null counts as missing too.
  if (address == nullptr) return MakeError("The library does not export \"" + name + "\"");
  return address;
}

void DynamicLibrary::Unload() {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    // Lets the destructor run after an explicit Unload without closing the handle twice.
    handle_ = nullptr;
  }
}

} // namespace corvane::platform
