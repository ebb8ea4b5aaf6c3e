// The ink object's method words that the module calls directly (the ink's tags), in one place.
#pragma once

#include "module/context.h"

namespace doc {

inline const void* inkWord(void* ink, int word) {
  return static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods)[word];
}
// The tag's ink (a segment the ink keeps), or null when the ink has no such tag; no error is left behind.
inline void* inkTagSegment(Context* c, void* ink, int64_t tag) {
  if (!ink || tag < 0) return nullptr;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  void* segment = reinterpret_cast<void* (*)(Context*, void*, int64_t)>(const_cast<void*>(inkWord(ink, 33)))(c, ink, tag);
  services(c)->memory->exchangeError(c, saved);
  return segment;
}
// Deletes the ink tag and tells the ink's listeners; 0 when the ink has no such tag.
inline int32_t inkDeleteTag(Context* c, void* ink, int64_t tag) {
  return ink ? reinterpret_cast<int32_t (*)(Context*, void*, int64_t)>(const_cast<void*>(inkWord(ink, 26)))(c, ink, tag) : 0;
}

// The ink items (strokes, glyphs, primitives) over intervals, each held; inkDropItems lets them go.
struct InkHeldItems {
  void** items;
  uint32_t count;
  uint32_t capacity;
};
inline int32_t inkItemsForIntervals(Context* c, void* ink, const InkSegment* segments, uint32_t count, InkHeldItems* out) {
  using Fn = int32_t (*)(Context*, void*, const InkSegment*, uint32_t, InkHeldItems*);
  return reinterpret_cast<Fn>(const_cast<void*>(inkWord(ink, 54)))(c, ink, segments, count, out);
}
inline void inkDropItems(Context* c, InkHeldItems& items) {
  for (uint32_t k = 0; k < items.count; ++k) drop(c, items.items[k]);
  release(c, items.items);
  items = InkHeldItems{};
}

}  // namespace doc
