// The ink module's codecs: the class records that the module's descriptors name.
#pragma once

#include "qe/codec.h"
#include "qe/ink.h"
#include "qe/module.h"

namespace ink {

extern const QeClassRecord kTextInkCodecClass;  // QE_TextInkCodec (3165): ".ink"
extern const QeClassRecord kBinkCodecClass;     // QE_BinkCodec: ".bink"
extern const QeClassRecord kUnipenLexerClass;   // QE_UnipenLexer (3150)
extern const QeClassRecord kUnipenParserClass;  // QE_UnipenParser (3151)
extern const QeClassRecord kUnipenCodecClass;   // QE_UnipenCodec (3152): ".unp"

}  // namespace ink

// ---- JSON ink (jink_codec.cpp)
namespace ink {

extern const QeClassRecord kRazuvorCodecClass;    // QE_RazuvorCodec (3157): ".jink"
extern const QeClassRecord kRazuvorHandlerClass;  // QE_RazuvorHandler (3155): its reading state
extern const QeClassRecord kRazuvorReaderClass;   // QE_RazuvorReader (3169): its keyword recogniser

// The function table of QE_RazuvorCodec (module-table slot 7).
struct RazuvorFunctions {
  // Writes one object (ink, format, channel, tag store, item) as JSON ink; 0 when a marker was printed.
  int32_t (*writeObject)(QeModuleContext* context, void* object, void* formatter);
  // One item object with its format inline: a new held item, or null.
  void* (*readItem)(QeModuleContext* context, const QeCodecInput* input);
};
extern const RazuvorFunctions kRazuvorCodecFunctions;
extern const QeRazuvorReadContextFunctions kRazuvorHandlerFunctions;

// A stroke format from its JSON ink text (the stroke format object that "%vp" prints): new and not held.
struct StrokeFormat;
StrokeFormat* parseStrokeFormatText(QeModuleContext* context, const char* text);

// ---- shared by the codecs (codec_support.cpp)
struct Ink;
struct IntervalList;
// Appends a raw stroke slot that holds and shows nothing.
bool addEmptyRawSlot(QeModuleContext* context, Ink* ink);
// Adds the whole of every raw stroke the ink holds.
bool addWholeInk(QeModuleContext* context, const Ink* ink, IntervalList* out);
// Erases every part of the raw strokes that the stored active list does not name.
bool eraseUnlisted(QeModuleContext* context, Ink* ink, const InkSegment* active, uint32_t count);
// Visits the shown strokes that share one transform (not the identity), run by run in item order: the
// union of their intervals and the matrix (storage order a, b, c, d, e, f).
using TransformRunVisitor = bool (*)(void* user, const IntervalList& ranges, const double* matrix);
bool forEachTransformRun(QeModuleContext* context, Ink* ink, TransformRunVisitor visit, void* user);

}  // namespace ink
