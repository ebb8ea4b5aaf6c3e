// The engine context as the gesture module uses it: every service of the core is reached here, once.
#pragma once

#include <cmath>
#include <cstdint>
#include <array>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "qe/gesture.h"
#include "qe/module.h"

namespace gesture {

using Context = QeModuleContext;

inline const QeServiceDirectory* services(Context* context) { return qeServices(context); }

// The core table that registration kept; C API entries get their context through it.
const QeEngineCoreTable* coreTable();

// ---- errors

inline void report(Context* context, int32_t code) { services(context)->memory->reportError(context, code, nullptr); }
inline int32_t errorCode(Context* context) { return services(context)->memory->getErrorCode(context); }

// ---- types and objects

inline const void* functionTable(Context* context, int32_t typeId) {
  return services(context)->types->getFunctionTable(context, typeId);
}
inline bool isA(Context* context, const void* object, int32_t typeId) {
  return object && services(context)->objects->isInstanceOf(context, object, typeId);
}

// Base construction and destruction of a parent type, reached through the core by the parent's id.
bool constructBase(Context* context, void* object, int32_t parentId);
bool copyBase(Context* context, void* object, const void* source, int32_t parentId);
void destroyBase(Context* context, void* object, int32_t parentId);

// ---- text

bool sameText(Context* context, const char* a, const char* b);

}  // namespace gesture

namespace gesture {

// ---- the ink module's published method slots, counted from the start of a type's method table

struct InkMethodSlots {
  QeDestroyFn destroy;                                                                         // 0
  const QeTypeDescriptor* descriptor;                                                          // 1
  const void* checkConsistency;                                                                // 2
  int32_t (*addListener)(Context*, void* ink, void* listener, int32_t priority, uint8_t owned);  // 3
  int32_t (*removeListener)(Context*, void* ink, void* listener);                              // 4
};

// The ink module's item services (the function table of its ink item type), as far as they are used.
struct InkItemServiceSlots {
  const void* createItem;
  const void* deriveItem;
  void* (*copyItem)(Context*, void* item, int32_t copyMapping);  // a new item, not held
};

struct StrokeFormatMethodSlots {
  QeDestroyFn destroy;                                                                // 0
  const QeTypeDescriptor* descriptor;                                                 // 1
  const void* equals;                                                                 // 2
  const void* hash;                                                                   // 3
  const void* lookupChannel;                                                          // 4
  int32_t (*lookupChannelByKind)(Context*, const void* format, uint32_t kind, uint32_t* index);  // 5
};

// Channel kinds of a stroke format.
enum ChannelKind : uint32_t { kChannelX = 1, kChannelY = 2, kChannelT = 4, kChannelF = 5 };

template <typename Slots>
inline const Slots* methodSlots(const void* object) {
  return static_cast<const Slots*>(static_cast<const QeObjectHeader*>(object)->methods);
}

inline bool formatHasChannel(Context* context, const void* format, uint32_t kind, uint32_t* index = nullptr) {
  uint32_t ignored = 0;
  return methodSlots<StrokeFormatMethodSlots>(format)->lookupChannelByKind(context, format, kind,
                                                                           index ? index : &ignored) != 0;
}

// ---- 2x3 affine transforms in row order xx, xy, tx, yx, yy, ty

struct Transform {
  double m[6];
};

inline void setIdentity(Transform& t) { t = {{1, 0, 0, 0, 1, 0}}; }
inline bool transformEquals(const Transform& a, const Transform& b) {
  for (int k = 0; k < 6; ++k)
    if (a.m[k] != b.m[k]) return false;
  return true;
}
inline bool isInvertible(const Transform& t) {
  const double det = t.m[0] * t.m[4] - t.m[1] * t.m[3];
  for (double v : t.m)
    if (!std::isfinite(v)) return false;
  return det != 0.0 && std::isfinite(1.0 / det);
}
// False, leaving the transform as it was, when it has no inverse.
inline bool invertTransform(Transform& t) {
  if (!isInvertible(t)) return false;
  const double det = t.m[0] * t.m[4] - t.m[1] * t.m[3];
  const double xx = t.m[4] / det, xy = -t.m[1] / det, yx = -t.m[3] / det, yy = t.m[0] / det;
  const double tx = -(xx * t.m[2] + xy * t.m[5]), ty = -(yx * t.m[2] + yy * t.m[5]);
  t = {{xx, xy, tx, yx, yy, ty}};
  return true;
}

}  // namespace gesture

namespace gesture {

// The ink stroke builder's method slots (QE_InkStrokeBuilder), counted from the start of its table; the
// pending stroke offers the same slots.
struct StrokeBuilderMethodSlots {
  QeDestroyFn destroy;                                                                   // 0
  const QeTypeDescriptor* descriptor;                                                    // 1
  void* (*getFormat)(Context*, const void* builder, uint8_t* owned);                     // 2
  void (*clear)(Context*, void* builder);                                                // 3
  int32_t (*addSample)(Context*, void* builder, const char* types, ...);                 // 4
  int32_t (*addSampleV)(Context*, void* builder, const char* types, va_list values);     // 5
  int32_t (*addSampleA_f)(Context*, void* builder, const float* values, uint32_t count);  // 6
  int32_t (*appendSample)(Context*, void* builder, const void* source, uint32_t index);  // 7
  uint32_t (*getSampleCount)(Context*, const void* builder);                             // 8
  int32_t (*getUnitOfKind)(Context*, const void* builder, uint32_t kind, void* out);     // 9
  void* (*createStroke)(Context*, void* builder, int32_t itemKind, void* itemParameters);  // 10
  int32_t (*setValuesFromFloat)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                uint32_t stride);  // 11
  int32_t (*setValuesFromDouble)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                 uint32_t stride);  // 12
  int32_t (*setValuesFromInt32)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                uint32_t stride);  // 13
  int32_t (*setValuesFromInt64)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                uint32_t stride);  // 14
  int32_t (*getDifferentialExtent)(Context*, const void* builder, _qeExtent* out);  // 15
};

}  // namespace gesture

namespace gesture {

// The table an ink stroke type gives for QE_ZOreStroke (3124): reading a stroke's samples.
struct StrokeReadSlots {
  void* (*getFormat)(Context*, const void*, uint8_t* owned);                                      // 0
  int64_t (*getTimestamp)(Context*, const void*);                                                 // 1
  int32_t (*isFirstPointIncluded)(Context*, const void*);                                         // 2
  int32_t (*isLastPointIncluded)(Context*, const void*);                                          // 3
  int32_t (*isFirstPointPenDown)(Context*, const void*);                                          // 4
  int32_t (*isLastPointPenUp)(Context*, const void*);                                             // 5
  uint32_t (*getSampleCount)(Context*, const void*);                                              // 6
  int32_t (*isPointArrayCompatible)(Context*, const void*);                                       // 7
  const QeInkPoint* (*getPointArray)(Context*, const void*);                                      // 8
  int32_t (*getPoints)(Context*, const void*, uint32_t first, uint32_t count, QeInkPoint* out);  // 9
  int32_t (*isFloatArrayCompatible)(Context*, const void*, uint32_t c);                           // 10
  const float* (*getFloatArray)(Context*, const void*, uint32_t c);                               // 11
  int32_t (*getValuesAsFloat)(Context*, const void*, uint32_t c, uint32_t first, uint32_t count, float* out,
                              uint32_t stride);                                                   // 12
  int32_t (*isInt32ArrayCompatible)(Context*, const void*, uint32_t c);                           // 13
  const int32_t* (*getInt32Array)(Context*, const void*, uint32_t c);                             // 14
  int32_t (*getValuesAsInt32)(Context*, const void*, uint32_t c, uint32_t first, uint32_t count, int32_t* out,
                              uint32_t stride);                                                   // 15
  int32_t (*isInt64ArrayCompatible)(Context*, const void*, uint32_t c);                           // 16
  const int64_t* (*getInt64Array)(Context*, const void*, uint32_t c);                             // 17
  int32_t (*getValuesAsInt64)(Context*, const void*, uint32_t c, uint32_t first, uint32_t count, int64_t* out,
                              uint32_t stride);                                                   // 18
};

}  // namespace gesture
