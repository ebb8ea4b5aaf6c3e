// The two extents of a decoration entry: its outline's and its ink's, each grown by the width that draws it.
#include "layout/decoration.h"

namespace doc::layout {
namespace {
constexpr float kMax = 3.4028235e38f;
constexpr QeExtent kEmpty = {kMax, kMax, -kMax, -kMax};
}  // namespace

bool computeEntryExtents(Context* c, DecorationEntry* e) {
  e->outlineExtent = kEmpty;
  for (uint32_t k = 0; k < e->pointCount; ++k) {
    const QeInkPoint& p = e->points[k];
    if (p.x < e->outlineExtent.xmin) e->outlineExtent.xmin = p.x;
    if (p.x > e->outlineExtent.xmax) e->outlineExtent.xmax = p.x;
    if (p.y < e->outlineExtent.ymin) e->outlineExtent.ymin = p.y;
    if (p.y > e->outlineExtent.ymax) e->outlineExtent.ymax = p.y;
  }
  const float width = e->style.textDecorationWidth;
  if (width > 0) {
    e->outlineExtent.xmin -= width;
    e->outlineExtent.ymin -= width;
    e->outlineExtent.xmax += width;
    e->outlineExtent.ymax += width;
  }
  e->selectionExtent = kEmpty;
  if (!e->selection) return true;
  const auto* api = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  if (!api) return false;
  _qeReference* reference = services(c)->references->newReference(c, e->selection, 0);
  if (!reference) return false;
  _qeExtent extent{};
  // The error of a build that failed before stays for its caller.
  const int32_t before = services(c)->memory->exchangeError(c, 0);
  const bool measured = api->getExtent(c->engine, reference, &extent) != 0;
  services(c)->references->releaseReference(c, reference, 0);
  // Ink that shows nothing has no extent; anything else that fails is a failure of the build.
  if (!measured && errorCode(c) == QE_OUT_OF_MEMORY) return false;
  services(c)->memory->exchangeError(c, before);
  if (measured && extent.xMin <= extent.xMax) e->selectionExtent = {extent.xMin, extent.yMin, extent.xMax, extent.yMax};
  const float pen = e->style.width;
  if (pen > 0 && e->selectionExtent.xmin <= e->selectionExtent.xmax) {
    e->selectionExtent.xmin -= pen;
    e->selectionExtent.ymin -= pen;
    e->selectionExtent.xmax += pen;
    e->selectionExtent.ymax += pen;
  }
  return true;
}

}  // namespace doc::layout
