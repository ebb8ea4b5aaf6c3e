// The module's shared item and name services (internal interface 3380), fetched by id through the core.
#pragma once

#include "context.h"

namespace gesture {

using Fn = void (*)();

struct EnumNames {
  const char* (*kindName)(Context* context, int32_t kind);                                  // 0
  int32_t (*kindFromName)(Context* context, const char* name);                              // 1
  int32_t (*isKindName)(Context* context, const char* name);                                // 2
  int32_t (*isTextKind)(Context* context, int32_t kind);                                    // 3
  int32_t (*isShapeKind)(Context* context, int32_t kind);                                   // 4
  int32_t (*isMathKind)(Context* context, int32_t kind);                                    // 5
  int32_t (*isMusicKind)(Context* context, int32_t kind);                                   // 6
  int32_t (*isSpaceGlyph)(Context* context, void* item);                                    // 7
  int32_t (*areAllSpaceGlyphs)(Context* context, _qeReference* intervals);                  // 8
  int32_t (*isTypesetSelection)(Context* context, _qeReference* intervals);                 // 9
  Fn itemListTests[3];                                                                      // 10-12: not built yet
  int32_t (*glyphShare)(Context* context, _qeReference* intervals);                         // 13
  Fn glyphShareOfItems;                                                                     // 14: not built yet
  int64_t (*earliestTimestamp)(Context* context, _qeReference* intervals);                  // 15
  int64_t (*latestTimestamp)(Context* context, _qeReference* intervals);                    // 16
  // band: slope, intercept and height {a, b, h}; strokes: ink items.
  float (*coverageOfItem)(Context* context, void* item, void* const* strokes, int32_t strokeCount, int32_t gridSize,
                          const float* band);                                               // 17
  float (*coverageOfStrokes)(Context* context, _qeReference* strokeSet, void* const* strokes, int32_t strokeCount,
                             int32_t gridSize, const float* band);                          // 18
  int32_t (*intervalsExtent)(Context* context, _qeReference* intervals, float* sumWidth, float* sumHeight,
                             float* box);                                                   // 19
  int32_t (*boxCoversItem)(Context* context, void* item, const float* box, float ratio);    // 20
  const char* (*intentName)(Context* context, uint32_t value);                              // 21
  const char* (*typeName)(Context* context, uint32_t value);                                // 22
  const char* (*geometryName)(Context* context, uint32_t value);                            // 23
  const char* (*nnClassName)(Context* context, uint32_t value);                             // 24
  int32_t (*nnClassFromName)(Context* context, const char* name);                           // 25
};
static_assert(offsetof(EnumNames, earliestTimestamp) == 15 * sizeof(void*), "earliestTimestamp is slot 15");
static_assert(offsetof(EnumNames, coverageOfStrokes) == 18 * sizeof(void*), "coverageOfStrokes is slot 18");
static_assert(offsetof(EnumNames, intentName) == 21 * sizeof(void*), "intentName is slot 21");
static_assert(offsetof(EnumNames, nnClassFromName) == 25 * sizeof(void*), "nnClassFromName is slot 25");

// Item services of slots 7-20, defined beside the ink readers they need.
int32_t isSpaceGlyph(Context* context, void* item);
int32_t areAllSpaceGlyphs(Context* context, _qeReference* intervals);
int32_t glyphShare(Context* context, _qeReference* intervals);
int32_t isTypesetSelection(Context* context, _qeReference* intervals);
float coverageOfItem(Context* context, void* item, void* const* strokes, int32_t strokeCount, int32_t gridSize,
                     const float* band);
float coverageOfStrokes(Context* context, _qeReference* strokeSet, void* const* strokes, int32_t strokeCount,
                        int32_t gridSize, const float* band);
int64_t earliestTimestamp(Context* context, _qeReference* intervals);
int64_t latestTimestamp(Context* context, _qeReference* intervals);
int32_t intervalsExtent(Context* context, _qeReference* intervals, float* sumWidth, float* sumHeight, float* box);
int32_t boxCoversItem(Context* context, void* item, const float* box, float ratio);

inline const EnumNames* enumNames(Context* context) {
  return static_cast<const EnumNames*>(functionTable(context, QE_IGestureEnumNames));
}

}  // namespace gesture
