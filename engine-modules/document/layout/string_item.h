// The records of string items and detached string items, and their method words (after the common ones).
#pragma once

#include "layout/layout.h"
#include "qe/ink.h"

namespace doc::layout {

struct GlyphEntry {
  void* glyph;  // held
  uint8_t selected;
};

struct StringItem {
  QeObjectHeader header;
  void* tree;       // held
  void* ink;        // held (attached)
  QeDomNode* element;  // attached: the item's element, else null
  void* manager;    // held
  void* selection;  // held: the intervals the selected flags were read against (attached text tags)
  QeTextBuffer label;  // the glyph labels, then one zero byte counted in the length
  int64_t tagId;    // -1: one glyph
  uint32_t glyphCount;
  uint32_t singleRaw;  // the one glyph's raw index in the page ink (attached single glyphs)
  void* singleGlyph;   // held, or null with a glyph table
  GlyphEntry* glyphs;
  uint32_t runCount;
  QeInkStyle singleStyle;  // with one run
  QeGlyphStyleRun* runs;   // with several
  char* classes;           // owned (public form)
  char* overrideStyle;     // owned (public form)
  float insets[4];
};

// A run of a detached string: texts interned in the item's pools (or null).
struct DetachedStyleRun {
  QeInkStyle style;
  uint32_t first;
  uint32_t last;
  const char* classes;
  const char* overrideStyle;
};

// Only the glyph table, label and insets of the base are used.
struct DetachedStringItem {
  StringItem base;
  char id[24];
  uint32_t idLength;
  void* classPool;     // held, or null
  void* overridePool;  // held, or null
  uint32_t runCount;
  DetachedStyleRun* runs;
  uint8_t hide;
};

// Method words 6-15 of string items. The accessors trust their index: the function interface checks it.
struct StringMethods {
  ItemMethods common;
  const char* (*getLabel)(Context*, void* item);
  int32_t (*getGlyphCount)(Context*, void* item);
  void* (*getGlyphAt)(Context*, void* item, int32_t index);  // lent
  int32_t (*isGlyphSelected)(Context*, void* item, int32_t index);
  int32_t (*getStyleCount)(Context*, void* item);
  int32_t (*getStyleAt)(Context*, void* item, int32_t index, QeInkStyle* out);
  int32_t (*getStyleClassesAt)(Context*, void* item, int32_t index, QeTextBuffer* buffer);
  int32_t (*getOverrideStyleAt)(Context*, void* item, int32_t index, QeTextBuffer* buffer);
  int32_t (*getStyleRangeAt)(Context*, void* item, int32_t index, int32_t* first, int32_t* last);
  int32_t (*containsStretchedGlyphs)(Context*, void* item);
};

}  // namespace doc::layout
