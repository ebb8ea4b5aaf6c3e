// What the gesture analysis asks of a page's recognized content (internal interface 3381). Slots that need
// the engine's item test, shape results, text intervals or the text inspector are not built: null.
#pragma once

#include <functional>

#include "context.h"
#include "qe/document.h"

namespace gesture {

// Boxes (4 floats each: minX, minY, maxX, maxY) that mathItemBoxes fills; grown through the context.
struct BoxList {
  float* boxes;
  uint32_t count, capacity;
};

// What textItemGeometry writes: the line through the item's line origin (slope, intercept at x = 0), the line's
// size value bit for bit, the quad of the character or word (four corners) and the line's baseline ends.
struct TextItemGeometry {
  float slope, intercept;
  uint32_t lineValue;
  float quad[8];
  float baseline[4];
};
static_assert(sizeof(TextItemGeometry) == 60, "the geometry record is 60 bytes");

struct ResultBuilderTable {
  const void* allTextItemsCovered;                                                                 // 0
  int32_t (*isTextItem)(Context*, void* page, int64_t itemId, uint8_t asField, uint8_t asWord, uint8_t asChar);  // 1
  const void* isShapeItem;                                                                         // 2
  const void* allMathItemsCovered;                                                                 // 3
  int32_t (*mathItemBoxes)(Context*, void* page, int64_t itemId, BoxList* list, uint8_t fixedCapacity);  // 4
  int32_t (*isMathItem)(Context*, void* page, int64_t itemId);                                     // 5
  int32_t (*isMusicItem)(Context*, void* page, int64_t itemId);                                    // 6
  int32_t (*textItemGeometry)(Context*, void* page, int64_t itemId, uint8_t isWord, TextItemGeometry* out);  // 7
  // A new copy of the id of the first baseline guide with a line near the band [top, bottom] (freed with the
  // context's memory), the line's y in *y when given; null when none.
  char* (*baselineGuideNear)(Context*, void* page, int32_t maxLines, float* y, float x, float top, float bottom,
                             float margin);                                                        // 8
  const void* findNeighbourFields;                                                                 // 9
  const void* isWritingRightward;                                                                  // 10
  // Selects the math item and its group (by the entries' sequence values) into an ink selection.
  int32_t (*selectMathGroup)(Context*, void* page, int64_t itemId, _qeReference* selection);       // 11
  // 1 when a text line's origin lies strictly between y0 and y1 (either order).
  int32_t (*hasTextLineInBand)(Context*, void* page, float x0, float y0, float x1, float y1);      // 12
  // How high the character's ink rises above its line's baseline, in line sizes (0 for hidden characters).
  float (*charInkRise)(Context*, const QeTextModel* model, int32_t index);                         // 13
  int64_t (*lastInkTimestamp)(Context*, void* page);                                               // 14
};
static_assert(sizeof(ResultBuilderTable) == 15 * sizeof(void*), "fifteen slots");

extern const ResultBuilderTable kResultBuilder;

// Calls visit(item id, box) for every entry of every math field of the page, in order, until visit answers
// false; false when a field cannot be had or visit stopped. A field without entries visits nothing.
bool forEachMathEntry(Context* context, void* page, const std::function<bool(int64_t, const float*)>& visit);

// The time of the last point of the last stroke of an ink, 0 when it has none (item_services.cpp).
int64_t lastStrokeTimestamp(Context* context, void* ink);

}  // namespace gesture
