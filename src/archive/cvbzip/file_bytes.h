#pragma once

// The contents of a whole file in memory, as read from an archive and handed to the
// threads that write files.

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace corvane::cvbzip {

// An allocator whose containers leave new elements uninitialised when no value is given:
// a buffer that inflating or copying fills at once would otherwise be zeroed first, which
// for many small files costs as much as a good part of the copy itself.
template <typename T> class UninitialisedAllocator : public std::allocator<T> {
public:
  template <typename U> struct rebind { using other = UninitialisedAllocator<U>; };

  UninitialisedAllocator() noexcept = default;
  template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
  template <typename U, typename... Args> void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

using FileBytes = std::vector<char, UninitialisedAllocator<char>>;

} // namespace corvane::cvbzip
