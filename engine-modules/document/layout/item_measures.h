// What stroke and string items measure from the ink they show: sample extents, stroke ids, style runs.
// Needs nothing but the ink's tables, so the tests compile it beside the module.
#pragma once

#include <stdint.h>

#include "qe/document.h"
#include "qe/ink.h"

namespace doc::layout {

// Widens `extent` by the stroke's samples (as the stroke gives them) grown by the insets {left, top, right,
// bottom}. Without a point array the samples are read 20 at a time; a failed read answers 0 and leaves
// `extent` as it was (no unfilled buffer is scanned).
int32_t widenByStrokeSamples(QeModuleContext* c, const QeInkStrokeMethods* stroke, const void* target,
                             const float insets[4], QeExtent* extent);

// The identifier of a stroke of the page ink: "i" and the five 16-bit words of its ink id as four lower-case
// hex digits each, most significant first; `out` gets 21 characters and a terminating zero.
void formatStrokeId(const uint16_t words[5], char out[22]);

}  // namespace doc::layout

namespace doc::layout {

// Two resolved styles are the same when every field is: numbers by value (a NaN width is never equal),
// texts when they are one pointer or read the same.
bool stylesEqual(const QeInkStyle& a, const QeInkStyle& b);

// Joins per-glyph run records (record g covers glyph g) in place into runs of equal neighbouring styles; the
// last run ends at the last glyph. `records` holds at least one record. Answers the run count (1 for no
// glyphs, its last index then -1).
uint32_t mergeGlyphRuns(QeGlyphStyleRun* records, uint32_t count);

// Insets of several runs: each of the four grows to the run's candidate when that is larger. Starting from
// zeros, they never turn negative, and a NaN candidate is never taken.
void growInsets(float insets[4], const float candidate[4]);

}  // namespace doc::layout

namespace doc::layout {

// What a stroke item holds of the ink it shows: the ink object and that object's stroke table, looked up
// once. The item record starts with the engine header, then these.
struct HeldStroke {
  QeObjectHeader header;
  uint8_t attached;
  void* stroke;
  const QeInkStrokeMethods* strokeTable;
};

// The stroke table of an item that shows an ink stroke: each slot calls the held table's slot with the held
// object as target and the caller's other arguments, and answers its result unchanged. The item record
// starts with a HeldStroke.
const QeInkStrokeMethods* strokeForwardingTable();

}  // namespace doc::layout
