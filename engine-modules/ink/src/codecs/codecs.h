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
using IntervalList = QeInkIntervalList;
// Appends a raw stroke slot that holds and shows nothing.
bool addEmptyRawSlot(QeModuleContext* context, Ink* ink);
// Adds the whole of every raw stroke the ink holds.
bool addWholeInk(QeModuleContext* context, const Ink* ink, IntervalList* out);
// Erases every part of the raw strokes that the stored active list does not name.
bool eraseUnlisted(QeModuleContext* context, Ink* ink, const InkSegment* active, uint32_t count);
// Visits the shown strokes that share one transform (not the identity), run by run in item order: the
// union of their intervals and the matrix (storage order a, b, c, d, e, f).
// The origin index as a file gives it: the retained intervals and, per retained piece, its key and
// transform (none, or a matrix in storage order).
struct OriginRecord {
  uint64_t from, to;
  uint8_t hasMatrix;
  double matrix[6];
};
struct OriginData {
  bool present;
  InkSegment* ranges;  // owned
  uint32_t rangeCount;
  OriginRecord* records;
  uint32_t count, capacity;
};
void initOrigins(OriginData* data);
void freeOrigins(QeModuleContext* context, OriginData* data);
// Takes the intervals (copied, replacing any before) and marks the data present.
bool setOriginIntervals(QeModuleContext* context, OriginData* data, const InkSegment* ranges, uint32_t count);
bool addOriginRecord(QeModuleContext* context, OriginData* data, const InkSegment& key, const double* matrix);
// The end of a read: erases what neither the stored active list (when there is one) nor the origin intervals
// name, moves the shown ink (`moveShown`, may be null), then takes the origin intervals out of view and gives
// the retained pieces the keys and transforms read. Origin data that does not fit the ink is refused
// (originRefused set) before anything changes; a failed move sets movedFailed.
using MoveShown = bool (*)(void* user);
bool settleReadInk(QeModuleContext* context, Ink* ink, const InkSegment* active, uint32_t activeCount, bool hasActive,
                   const OriginData& origins, MoveShown moveShown, void* user, bool* originRefused,
                   bool* moveFailed);
// Visits the retained pieces in key order: key and transform (null for none or the identity).
using OriginVisitor = bool (*)(void* user, const InkSegment& key, const double* matrix);
bool forEachOrigin(QeModuleContext* context, Ink* ink, OriginVisitor visit, void* user);
using TransformRunVisitor = bool (*)(void* user, const IntervalList& ranges, const double* matrix);
bool forEachTransformRun(QeModuleContext* context, Ink* ink, TransformRunVisitor visit, void* user);

}  // namespace ink
