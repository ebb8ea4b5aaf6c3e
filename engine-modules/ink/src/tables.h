// The class records, function tables and invoker tables that the module's descriptors publish.
#pragma once

#include "records.h"

namespace ink {

// Built types.
extern const QeClassRecord kChunkClass;
extern const QeClassRecord kStrokeFormatClass;
extern const QeClassRecord kStrokeFormatBuilderClass;
extern const QeClassRecord kItemClass;
extern const QeClassRecord kPrimitiveItemClass;
extern const QeClassRecord kPointPrimitiveClass;
extern const QeClassRecord kLinePrimitiveClass;
extern const QeClassRecord kArcPrimitiveClass;
extern const QeClassRecord kGlyphClass;
extern const QeClassRecord kTagIteratorClass;
extern const QeClassRecord kSelectionClass;
extern const QeClassRecord kBandPartitionerClass;
extern const QeClassRecord kStrokeFitterClass;
extern const QeClassRecord kSampleRangeClass;
extern const QeClassRecord kFractionalRangeClass;
extern const QeClassRecord kTransformedClass;
extern const QeClassRecord kStrokeBuilderClass;
extern const QeClassRecord kStrokeClass;
extern const QeClassRecord kFormatRegistryClass;
extern const QeClassRecord kIntervalsClass;
extern const QeClassRecord kSegmentClass;
extern const QeClassRecord kInkClass;
extern const QeClassRecord kStrokeListClass;
extern const QeClassRecord kChangeLogClass;
extern const QeClassRecord kDerivedPropertiesClass;
extern const QeClassRecord kIndexQueryClass;
extern const QeClassRecord kRangeIndexClass;
// Types whose Parts a later issue builds: they register, but cannot be created yet.
extern const QeClassRecord kPendingClass;

// QE_IPrintable (224) of the ink's types: their JSON ink text, intervals their interval text (the JSON ink
// codec's writer).
extern const QePrintableImpl kInkPrintable;

// Function tables of the types and internal interfaces.
extern const StrokeFormatFunctions kStrokeFormatFunctions;
struct PendingTable {
  const void* reserved[1];
};
extern const PendingTable kIntervalsFunctions, kSegmentFunctions, kTransformGeometry, kCurveGeometry,
    kRangeIndexFunctions, kRazuvorFunctions, kPendingFunctions;
// The stroke handle's function table: a new handle on a deep copy of the item (its mapping too).
struct StrokeFunctions {
  void* (*copy)(Context*, void* stroke);
};
extern const StrokeFunctions kStrokeFunctions;

// C API tables.
extern const QeZOreStrokeFormatApi kStrokeFormatApi;
extern const QeZOreStrokeFormatBuilderApi kStrokeFormatBuilderApi;
extern const QeZOreStrokeApi kStrokeApi;
extern const QeZOreStrokeBuilderApi kStrokeBuilderApi;
extern const QeZOrePrivApi kInkApi;
extern const QeZOreDerivedPropertyManagerApi kDerivedPropertyManagerApi;
extern const QeZOreIntervalsApi kIntervalsApi;
extern const QeZOreStrokeSetApi kStrokeSetApi;
extern const QeIMeasurementApi kMeasurementApi;
extern const QeIGeometryApi kGeometryApi;
extern const QeIStrokeFitterApi kStrokeFitterApi;
extern const QeIGlyphApi kGlyphApi;
extern const QeZOreTagIteratorPrivApi kTagIteratorApi;
extern const QeISelectionApi kSelectionApi;
extern const QeZOreSelectionApi kZOreSelectionApi;
extern const QeIPrimitiveApi kPrimitiveApi;

// Internal geometry tables (geometry.h).
struct TransformGeometry;
struct CurveGeometry;
extern const TransformGeometry kTransformGeometryTable;
extern const CurveGeometry kCurveGeometryTable;
struct RangeIndexOps;  // range_index.h
extern const RangeIndexOps kRangeIndexOps;
struct IntervalsOps;  // intervals.h: module table slot 1
extern const IntervalsOps kIntervalsOps;

// Style sheets and the style manager (style/).
namespace style {
extern const QeClassRecord kManagerClass;
extern const QeClassRecord kStyleIteratorClass;
extern const QeClassRecord kSelectorIteratorClass;
extern const QeClassRecord kLexerClass;
extern const QeClassRecord kParserClass;
extern const QeClassRecord kSelectorClass;
}  // namespace style
extern const QeIStyleManagerApi kStyleManagerApi;
extern const QeIStyleIteratorApi kStyleIteratorApi;
extern const QeIStyleSelectorIteratorApi kStyleSelectorIteratorApi;

// Invoker tables of the client interfaces.
struct ChangeListenerTable;
extern const ChangeListenerTable kChangeListenerInvokers;
struct UpdateListenerTable;
extern const UpdateListenerTable kUpdateListenerInvokers;
struct SelectionListenerTable;
extern const SelectionListenerTable kSelectionListenerInvokers;
struct ClientCallbackTable;
extern const ClientCallbackTable kClientCallbackInvokers;

// The 86 descriptors in enumeration order; method tables name their own through these indexes.
constexpr int kDescriptorCount = 86;
extern const QeTypeDescriptor kDescriptors[kDescriptorCount];
enum DescriptorIndex : int {
  kStrokeFormatIndex = 0,
  kStrokeFormatBuilderIndex = 1,
  kItemIndex = 2,
  kStrokeBuilderIndex = 3,
  kInkIndex = 4,
  kIntervalsIndex = 5,
  kSegmentIndex = 6,
  kSelectionIndex = 7,
  kTagIteratorIndex = 8,
  kGlyphIndex = 9,
  kArcPrimitiveIndex = 10,
  kLinePrimitiveIndex = 11,
  kPointPrimitiveIndex = 12,
  kChunkIndex = 42,
  kPrimitiveItemIndex = 44,
  kSampleRangeIndex = 45,
  kFractionalRangeIndex = 46,
  kTransformedIndex = 47,
  kChangeLogIndex = 48,
  kRangeIndexIndex = 52,
  kIndexQueryIndex = 57,
  kStrokeListIndex = 58,
  kDerivedPropertiesIndex = 61,
  kStrokeIndex = 62,
  kRegistryIndex = 63,
  kBandPartitionerIndex = 68,
  kStrokeFitterIndex = 73,
  kStyleManagerIndex = 13,
  kStyleSelectorIteratorIndex = 14,
  kStyleIteratorIndex = 15,
  kStyleSheetLexerIndex = 69,
  kStyleSheetParserIndex = 70,
  kStyleSelectorIndex = 71,
};
constexpr const QeTypeDescriptor* descriptorAt(int index) { return &kDescriptors[index]; }

}  // namespace ink
