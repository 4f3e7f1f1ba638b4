#pragma once

// A shared library loaded at run time, with its functions found by name. The library is
// unloaded when the object goes, so a caller that fails halfway through binding leaves
// nothing loaded behind.

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace corvane::platform {

class DynamicLibrary {
public:
  // Loads the library at path, resolving all its symbols at once, so that a library
  // that needs something the host lacks fails here and not at its first call.
  static Result<DynamicLibrary> Load(const std::filesystem::path& path);

  // Whether the library at path is loaded in this process now (by anyone).
  static bool IsLoaded(const std::filesystem::path& path);

  DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary() { Unload(); }

  // The address of an exported symbol; an error naming it when the library lacks it.
  Result<void*> Symbol(const std::string& name) const;

  void Unload();

private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}

  void* handle_;
};

} // namespace corvane::platform
