#include "layout/item_measures.h"

#include <string.h>

namespace doc::layout {

namespace {
struct Box {
  float xmin, ymin, xmax, ymax;
  void add(const QeInkPoint& p) {
    if (p.x < xmin) xmin = p.x;
    if (p.x > xmax) xmax = p.x;
    if (p.y < ymin) ymin = p.y;
    if (p.y > ymax) ymax = p.y;
  }
};
}  // namespace

int32_t widenByStrokeSamples(QeModuleContext* c, const QeInkStrokeMethods* stroke, const void* target,
                             const float insets[4], QeExtent* extent) {
  constexpr float kMax = 3.4028235e38f;
  Box box{kMax, kMax, -kMax, -kMax};
  const uint32_t count = stroke->getSampleCount(c, target);
  const QeInkPoint* array = stroke->isPointArrayCompatible(c, target) ? stroke->getPointArray(c, target) : nullptr;
  if (array) {
    for (uint32_t i = 0; i < count; ++i) box.add(array[i]);
  } else {
    QeInkPoint chunk[20];
    for (uint32_t first = 0; first < count;) {
      const uint32_t n = count - first < 20 ? count - first : 20;
      if (!stroke->getPoints(c, target, first, n, chunk)) return 0;
      for (uint32_t i = 0; i < n; ++i) box.add(chunk[i]);
      first += n;
    }
  }
  box.xmin -= insets[0];
  box.ymin -= insets[1];
  box.xmax += insets[2];
  box.ymax += insets[3];
  if (box.xmin < extent->xmin) extent->xmin = box.xmin;
  if (box.ymin < extent->ymin) extent->ymin = box.ymin;
  if (box.xmax > extent->xmax) extent->xmax = box.xmax;
  if (box.ymax > extent->ymax) extent->ymax = box.ymax;
  return 1;
}

void formatStrokeId(const uint16_t words[5], char out[22]) {
  static const char kDigits[] = "0123456789abcdef";
  out[0] = 'i';
  for (int w = 0; w < 5; ++w)
    for (int d = 0; d < 4; ++d) out[1 + 4 * w + d] = kDigits[(words[w] >> (12 - 4 * d)) & 0xF];
  out[21] = '\0';
}

}  // namespace doc::layout


namespace doc::layout {

namespace {
bool sameText(const char* a, const char* b) { return a == b || (a && b && strcmp(a, b) == 0); }
}  // namespace

bool stylesEqual(const QeInkStyle& a, const QeInkStyle& b) {
  return sameText(a.fontFamily, b.fontFamily) && sameText(a.fontStyle, b.fontStyle) &&
         sameText(a.fontVariant, b.fontVariant) && a.fontWeight == b.fontWeight && a.fontSize == b.fontSize &&
         a.fontLineHeight == b.fontLineHeight && a.color == b.color && a.width == b.width &&
         sameText(a.smoothing, b.smoothing) && sameText(a.brush, b.brush) && sameText(a.fillStyle, b.fillStyle) &&
         a.fillColor == b.fillColor && sameText(a.textDecorationStyle, b.textDecorationStyle) &&
         a.textDecorationColor == b.textDecorationColor &&
         a.textDecorationBackgroundColor == b.textDecorationBackgroundColor &&
         a.textDecorationWidth == b.textDecorationWidth && a.backgroundColor == b.backgroundColor &&
         sameText(a.beginArrowType, b.beginArrowType) && a.beginArrowSize == b.beginArrowSize &&
         sameText(a.endArrowType, b.endArrowType) && a.endArrowSize == b.endArrowSize;
}

uint32_t mergeGlyphRuns(QeGlyphStyleRun* records, uint32_t count) {
  uint32_t run = 0;
  records[0].firstItem = 0;
  for (uint32_t i = 1; i < count; ++i) {
    if (stylesEqual(records[i].style, records[run].style)) {
      records[run].lastItem = i;
      continue;
    }
    ++run;
    records[run].style = records[i].style;
    records[run].firstItem = records[run].lastItem = i;
  }
  records[run].lastItem = count - 1;  // no glyphs: UINT32_MAX, read as -1
  return run + 1;
}

void growInsets(float insets[4], const float candidate[4]) {
  for (int k = 0; k < 4; ++k)
    if (candidate[k] > insets[k]) insets[k] = candidate[k];
}

}  // namespace doc::layout

namespace doc::layout {

namespace {
const HeldStroke* held(const void* item) { return static_cast<const HeldStroke*>(item); }
const QeInkStrokeMethods& t(const void* item) { return *held(item)->strokeTable; }
const void* s(const void* item) { return held(item)->stroke; }

const QeInkStrokeMethods kForwarding = {
    [](QeModuleContext* c, const void* i, uint8_t* owned) { return t(i).getFormat(c, s(i), owned); },
    [](QeModuleContext* c, const void* i) { return t(i).getTimestamp(c, s(i)); },
    [](QeModuleContext* c, const void* i) { return t(i).isFirstPointIncluded(c, s(i)); },
    [](QeModuleContext* c, const void* i) { return t(i).isLastPointIncluded(c, s(i)); },
    [](QeModuleContext* c, const void* i) { return t(i).isFirstPointPenDown(c, s(i)); },
    [](QeModuleContext* c, const void* i) { return t(i).isLastPointPenUp(c, s(i)); },
    [](QeModuleContext* c, const void* i) { return t(i).getSampleCount(c, s(i)); },
    [](QeModuleContext* c, const void* i) { return t(i).isPointArrayCompatible(c, s(i)); },
    [](QeModuleContext* c, const void* i) { return t(i).getPointArray(c, s(i)); },
    [](QeModuleContext* c, const void* i, uint32_t first, uint32_t count, QeInkPoint* out) {
      return t(i).getPoints(c, s(i), first, count, out);
    },
    [](QeModuleContext* c, const void* i, uint32_t ch) { return t(i).isFloatArrayCompatible(c, s(i), ch); },
    [](QeModuleContext* c, const void* i, uint32_t ch) { return t(i).getFloatArray(c, s(i), ch); },
    [](QeModuleContext* c, const void* i, uint32_t ch, uint32_t first, uint32_t count, float* out,
       uint32_t stride) { return t(i).getValuesAsFloat(c, s(i), ch, first, count, out, stride); },
    [](QeModuleContext* c, const void* i, uint32_t ch) { return t(i).isInt32ArrayCompatible(c, s(i), ch); },
    [](QeModuleContext* c, const void* i, uint32_t ch) { return t(i).getInt32Array(c, s(i), ch); },
    [](QeModuleContext* c, const void* i, uint32_t ch, uint32_t first, uint32_t count, int32_t* out,
       uint32_t stride) { return t(i).getValuesAsInt32(c, s(i), ch, first, count, out, stride); },
    [](QeModuleContext* c, const void* i, uint32_t ch) { return t(i).isInt64ArrayCompatible(c, s(i), ch); },
    [](QeModuleContext* c, const void* i, uint32_t ch) { return t(i).getInt64Array(c, s(i), ch); },
    [](QeModuleContext* c, const void* i, uint32_t ch, uint32_t first, uint32_t count, int64_t* out,
       uint32_t stride) { return t(i).getValuesAsInt64(c, s(i), ch, first, count, out, stride); },
};
}  // namespace

const QeInkStrokeMethods* strokeForwardingTable() { return &kForwarding; }

}  // namespace doc::layout
