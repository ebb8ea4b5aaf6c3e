// Text decorations: the outlines drawn along, around or across decorated text (underlines, strike-through,
// circles and frames), one entry per line of text, built from what the text structure says of the
// characters and lines.
#pragma once

#include "layout/decoration.h"

namespace doc::layout {

// A character: its line, the four corners of its box (the left edge runs from q[0] to q[3], the right one
// from q[1] to q[2]) and its flags (bit 21: typeset; bits 10-11: separator).
struct TextCharacterRecord {
  int32_t line;
  QeInkPoint q[4];
  uint32_t flags;
};
// A character's baseline: a segment p0-p1, the character's position s along it and its spread w, both in
// units of the segment's length.
struct TextBaselineRecord {
  float x0, y0, x1, y1, s, w;
};
// A line: the index of its first character, the index after its last one, its nominal height.
struct TextLineRecord {
  int32_t first, end;
  float nominalHeight;
};
// What the builders read of the text; every read answers false on failure.
struct TextSource {
  void* user;
  bool (*character)(Context*, void* user, int32_t index, TextCharacterRecord* out, TextBaselineRecord* baseline);
  bool (*line)(Context*, void* user, int32_t index, TextLineRecord* out);
  // The field's own size: its line spacing, else the spacing of its text baseline guide, else 0.
  bool (*fieldSize)(Context*, void* user, int32_t fieldId, float* out);
};
// The last field size read, by field id (key 0: none).
struct ReferenceSizeCache {
  int32_t key;
  float value;
};

// The published SplitMix64 generator; draws as floats use the low 24 bits.
struct SplitMix64 {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float nextUnit() { return static_cast<float>(next() & 0xFFFFFFu) * 5.9604645e-8f; }
};

// One decorated text interval of one decoration type, with the ink it decorates.
struct TextDecorationRun {
  const TextSource* text;
  int32_t begin, end;  // character indices, end exclusive
  int32_t fieldId;
  void* segment;       // the interval's ink (an intervals object of the page ink); every entry holds it
  QeInkStyle style;
  int32_t type;        // QE_DECORATION_UNDERLINED .. QE_DECORATION_STRIKETHROUGH
  ReferenceSizeCache* cache;
};
struct EntryArray {
  DecorationEntry** entries;
  uint32_t* count;
  uint32_t* capacity;
};

// The seed of a run's jitter: words 2 and 3 of the first interval of its ink, as one 64-bit value.
uint64_t decorationSeed(Context* c, void* segment);
// Whether two floats are equal within the decorations' relative tolerance.
bool nearlyEqual(float a, float b);

// Appends one entry per line of the run (two for a double underline, none for a line whose first or last
// character has a degenerate baseline); false on a failed read or allocation (the builder reports nothing
// itself, the services it calls do). Types 0, 1, 8; 2, 3, 4; 5, 6, 7.
bool buildLineDecorations(Context* c, const TextDecorationRun& run, const EntryArray& out);
bool buildCircledDecorations(Context* c, const TextDecorationRun& run, const EntryArray& out);
bool buildFramedDecorations(Context* c, const TextDecorationRun& run, const EntryArray& out);

}  // namespace doc::layout
