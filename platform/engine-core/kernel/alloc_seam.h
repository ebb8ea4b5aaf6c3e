// The core's side of the allocation-failure seam (see qe/alloc_seam.h).
#ifndef QECORE_ALLOC_SEAM_H
#define QECORE_ALLOC_SEAM_H

#include <cstddef>
#include <cstdlib>
#include <new>

namespace qecore {

#ifdef QVR_ALLOC_SEAM
// Counts one allocation; true when this one is to fail.
bool allocationRefused() noexcept;
#else
inline bool allocationRefused() noexcept { return false; }
#endif

inline void* seamMalloc(size_t bytes) noexcept { return allocationRefused() ? nullptr : std::malloc(bytes); }
inline void* seamCalloc(size_t count, size_t bytes) noexcept {
  return allocationRefused() ? nullptr : std::calloc(count, bytes);
}
inline void* seamRealloc(void* block, size_t bytes) noexcept {
  return allocationRefused() ? nullptr : std::realloc(block, bytes);
}

// `new (qecore::seamed) T` is `new (std::nothrow) T` through the seam; plain delete frees it.
struct Seamed {};
inline constexpr Seamed seamed{};

}  // namespace qecore

inline void* operator new(std::size_t size, qecore::Seamed) noexcept {
  return qecore::allocationRefused() ? nullptr : ::operator new(size, std::nothrow);
}
inline void* operator new[](std::size_t size, qecore::Seamed) noexcept {
  return qecore::allocationRefused() ? nullptr : ::operator new[](size, std::nothrow);
}
inline void operator delete(void* block, qecore::Seamed) noexcept { ::operator delete(block); }
inline void operator delete[](void* block, qecore::Seamed) noexcept { ::operator delete[](block); }

#endif
