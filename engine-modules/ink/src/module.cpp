// The module descriptor `VelinorInk`: its 86 type and interface descriptors, their enumeration and their
// registration with an engine, which also sets up the module table in the engine's context.
#include "change_log.h"
#include "codecs/codecs.h"
#include "curve_fitting.h"
#include "path_geometry.h"
#include "preprocessing/pipeline.h"
#include "tables.h"

namespace ink {
namespace {

const QeEngineCoreTable* gCoreTable = nullptr;

// Shared by every engine that registers the module without replacing a module-table descriptor.
ModuleTable gSharedTable = {};

constexpr uint32_t kItemFlags = 4;

constexpr QeTypeDescriptor type(int32_t kind, int32_t id, int32_t parent, const QeClassRecord* record,
                                const void* functions = nullptr, uint32_t flags = 0, int32_t secondary = -1) {
  return {kind, flags, id, parent, secondary, record, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor publicInterface(int32_t id, const void* api, const void* invokers = nullptr) {
  return {QE_KIND_PUBLIC_INTERFACE, 0, id, -1, -1, nullptr, api, invokers, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor internalInterface(int32_t id, const void* functions) {
  return {QE_KIND_INTERNAL_INTERFACE, 0, id, -1, -1, nullptr, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}

constexpr int32_t T = QE_KIND_TYPE, A = QE_KIND_ABSTRACT_TYPE;

}  // namespace

const PendingTable kIntervalsFunctions = {}, kSegmentFunctions = {}, kTransformGeometry = {}, kCurveGeometry = {},
                   kRangeIndexFunctions = {}, kRazuvorFunctions = {},
                   kPendingFunctions = {};

// Public interfaces whose tables are not built yet carry none, so that qeGetInterface refuses them
// instead of handing out a table of empty slots.
const QeTypeDescriptor kDescriptors[kDescriptorCount] = {
    type(T, QE_InkStrokeFormat, QE_UserObjectBase, &kStrokeFormatClass, &kStrokeFormatFunctions),
    type(T, QE_InkStrokeFormatBuilder, QE_UserObjectBase, &kStrokeFormatBuilderClass),
    type(A, QE_InkItem, QE_UserObjectBase, &kItemClass, &kItemServices, kItemFlags),
    type(T, QE_InkStrokeBuilder, QE_UserObjectBase, &kStrokeBuilderClass),
    type(T, QE_Ink, QE_UserObjectBase, &kInkClass),
    type(A, QE_InkIntervals, QE_UserObjectBase, &kIntervalsClass, &kIntervalsOps),
    type(T, QE_InkSegment, QE_InkIntervals, &kSegmentClass, &kSegmentFunctions),
    type(T, QE_InkSelection, QE_InkIntervals, &kSelectionClass),
    type(T, QE_InkTagIterator, QE_IteratorBase, &kTagIteratorClass),
    type(T, QE_Glyph, QE_InkItem, &kGlyphClass),
    type(T, QE_ArcPrimitive, QE_InkItem, &kArcPrimitiveClass),
    type(T, QE_LinePrimitive, QE_InkItem, &kLinePrimitiveClass),
    type(T, QE_PointPrimitive, QE_PrimitiveItem, &kPointPrimitiveClass),
    type(T, QE_StyleManager, QE_UserObjectBase, &style::kManagerClass),
    type(T, QE_StyleSelectorIterator, QE_IteratorBase, &style::kSelectorIteratorClass),
    type(T, QE_StyleIterator, QE_IteratorBase, &style::kStyleIteratorClass),
    publicInterface(QE_ISelectionChangeListener, nullptr, &kSelectionListenerInvokers),
    publicInterface(QE_ISelection, &kSelectionApi),
    publicInterface(QE_ZOreStrokeFormat, &kStrokeFormatApi),
    publicInterface(QE_ZOreStrokeFormatBuilder, &kStrokeFormatBuilderApi),
    publicInterface(QE_ZOreStroke, &kStrokeApi),
    publicInterface(QE_ZOreStrokeBuilder, &kStrokeBuilderApi),
    publicInterface(QE_ZOrePriv, &kInkApi),
    publicInterface(QE_ZOreIntervals, &kIntervalsApi),
    publicInterface(QE_ZOreStrokeSet, &kStrokeSetApi),
    publicInterface(QE_ZOreSelection, &kZOreSelectionApi),
    publicInterface(QE_IGeometry, &kGeometryApi),
    publicInterface(QE_ZOreTagIteratorPriv, &kTagIteratorApi),
    publicInterface(QE_ZOreUpdateListener, nullptr, &kUpdateListenerInvokers),
    publicInterface(QE_IGlyph, &kGlyphApi),
    publicInterface(QE_IPrimitive, &kPrimitiveApi),
    publicInterface(QE_IMeasurement, &kMeasurementApi),
    publicInterface(QE_QorviClientCallback, nullptr, &kClientCallbackInvokers),
    publicInterface(QE_ZOreDerivedPropertyManager, &kDerivedPropertyManagerApi),
    publicInterface(QE_ZOreChangeListener, nullptr, &kChangeListenerInvokers),
    publicInterface(QE_IStyleManager, &kStyleManagerApi),
    publicInterface(QE_IStyleSelectorIterator, &kStyleSelectorIteratorApi),
    publicInterface(QE_IStrokeFitter, &kStrokeFitterApi),
    publicInterface(QE_IStyleIterator, &kStyleIteratorApi),
    internalInterface(QE_ITransformGeometry, &kTransformGeometryTable),
    internalInterface(QE_ICurveGeometry, &kCurveGeometryTable),
    internalInterface(QE_IGeometryBase, &kGeometryBase),
    type(T, QE_InkChunk, QE_ValueObjectBase, &kChunkClass),
    internalInterface(QE_ZOreStrokeBuilderInternal, &kSampleBlockOps),
    type(T, QE_PrimitiveItem, QE_InkItem, &kPrimitiveItemClass),
    type(T, QE_InkItemKind3146, QE_InkItem, &kSampleRangeClass),
    type(T, QE_InkItemKind3147, QE_InkItem, &kFractionalRangeClass),
    type(T, QE_InkItemKind3148, QE_InkItem, &kTransformedClass),
    type(T, QE_InkChangeLog, QE_HistoryLogBase, &kChangeLogClass, &kChangeLogTable),
    type(T, QE_UnipenLexer, QE_LexerBase, &kUnipenLexerClass),
    type(T, QE_UnipenParser, QE_ParserBase, &kUnipenParserClass),
    type(T, QE_UnipenCodec, QE_CodecBase, &kUnipenCodecClass),
    type(T, QE_InkRangeIndex, QE_UserObjectBase, &kRangeIndexClass, &kRangeIndexOps),
    type(T, QE_RazuvorHandler, QE_ValueObjectBase, &kRazuvorHandlerClass, &kRazuvorHandlerFunctions),
    type(T, QE_RazuvorCodec, QE_CodecBase, &kRazuvorCodecClass, &kRazuvorCodecFunctions),
    type(T, QE_RazuvorReader, QE_LexerBase, &kRazuvorReaderClass),
    type(T, QE_BinkCodec, QE_CodecBase, &kBinkCodecClass),
    type(T, QE_InkIndexQuery, QE_UserObjectBase, &kIndexQueryClass),
    type(T, QE_InkStrokeList, QE_UserObjectBase, &kStrokeListClass),
    publicInterface(QE_QorviOwner, nullptr),
    type(T, QE_TextInkCodec, QE_CodecBase, &kTextInkCodecClass),
    type(T, QE_InkDerivedProperties, QE_UserObjectBase, &kDerivedPropertiesClass),
    type(T, QE_InkStroke, QE_UserObjectBase, &kStrokeClass, &kStrokeFunctions, kItemFlags, QE_InkItem),
    type(T, QE_InkRangeTree, QE_ValueObjectBase, &kFormatRegistryClass),
    internalInterface(QE_IMeasurementUnits, &kMeasurementUnits),
    type(T, QE_UnitExpressionLexer, QE_LexerBase, &kPendingClass),
    type(T, QE_UnitExpressionParser, QE_ParserBase, &kPendingClass),
    internalInterface(QE_ISelectionInternal, &kKeySetOps),
    type(T, QE_SelectionCombiner, QE_UserObjectBase, &kBandPartitionerClass),
    type(T, QE_StyleSheetLexer, QE_LexerBase, &style::kLexerClass),
    type(T, QE_StyleSheetParser, QE_ValueObjectBase, &style::kParserClass),
    type(T, QE_StyleSelectorMatcher, QE_UserObjectBase, &style::kSelectorClass),
    publicInterface(QE_IDecorationSource, nullptr),
    type(T, QE_StrokeFitter, QE_InkStrokeBuilder, &kStrokeFitterClass),
    internalInterface(QE_IUnipenInternal, &kCurveFitting),
    type(T, QE_PreprocessingPipeline, QE_UserObjectBase, &preprocessing::kPipelineClass,
         &preprocessing::kPipelineFunctions),
    internalInterface(QE_IFeatureExtractor, &preprocessing::kFeatureExtractor),
    type(A, QE_Preprocessor, QE_UserObjectBase, nullptr, &preprocessing::kPreprocessorApi),
    type(T, QE_ScalerGroupExtrema, QE_Preprocessor, &preprocessing::kPreprocessorClasses[1]),
    type(T, QE_Resampler, QE_Preprocessor, &preprocessing::kPreprocessorClasses[2]),
    type(T, QE_Normalizer, QE_Preprocessor, &preprocessing::kPreprocessorClasses[0]),
    type(T, QE_ResamplerDiscardClosePoint, QE_Preprocessor, &preprocessing::kPreprocessorClasses[3]),
    type(T, QE_ResamplerDiscardPointInLine, QE_Preprocessor, &preprocessing::kPreprocessorClasses[4]),
    type(T, QE_ScalerGroupExtrema2D, QE_Preprocessor, &preprocessing::kPreprocessorClasses[5]),
    type(T, QE_StrokeReorder, QE_Preprocessor, &preprocessing::kPreprocessorClasses[6]),
    type(T, QE_InkMapping, QE_UserObjectBase, &preprocessing::kMappingClass, &preprocessing::kMappingFunctions),
};

namespace {

// Module-table slot of each of the nine published descriptors, in slot order.
constexpr int kSlotDescriptors[kModuleSlotCount] = {2, 5, 6, 39, 40, 43, 52, 54, 67};

bool isSlotDescriptor(int index) {
  for (int slotIndex : kSlotDescriptors)
    if (slotIndex == index) return true;
  return false;
}

int32_t enumerateDescriptors(Context* context, QeDescriptorCallback callback, void* user) {
  int32_t result = 1;
  for (const QeTypeDescriptor& descriptor : kDescriptors)
    if (!(result = callback(context, &descriptor, user))) return 0;
  return result;
}

// Stores a published table into the context's module table; a replacement gets a context copy first.
bool publish(Context* context, int slot, const QeTypeDescriptor* chosen, const QeTypeDescriptor* own) {
  auto* table = const_cast<ModuleTable*>(static_cast<const ModuleTable*>(qeContextWord(context->inkModuleTable)));
  if (chosen != own) {
    auto* copy = static_cast<ModuleTable*>(
        services(context)->memory->allocateContextBlock(context, sizeof(ModuleTable), 1));
    if (!copy) return false;
    *copy = *table;
    context->inkModuleTable = reinterpret_cast<uintptr_t>(copy) | 1u;
    table = copy;
  }
  table->slots[slot] = chosen->apiTable;
  return true;
}

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter,
                       void* user) {
  keepCoreTable(core);
  Context* context = core->getContext(engine, 0);
  if (!context) return 0;
  context->inkModuleTable = reinterpret_cast<uintptr_t>(&gSharedTable);
  const QeTypeServices* types = services(context)->types;

  auto choose = [&](int index, int32_t published) {
    const QeTypeDescriptor* own = &kDescriptors[index];
    return filter ? filter(context, own, published, user) : own;
  };
  for (int slot = 0; slot < kModuleSlotCount; ++slot) {
    const int index = kSlotDescriptors[slot];
    const QeTypeDescriptor* chosen = choose(index, 1);
    if (!chosen) continue;
    if (!types->registerType(context, chosen)) return 0;
    if (!publish(context, slot, chosen, &kDescriptors[index])) return 0;
  }
  for (int index = 0; index < kDescriptorCount; ++index) {
    if (isSlotDescriptor(index)) continue;
    const QeTypeDescriptor* chosen = choose(index, 0);
    if (chosen && !types->registerType(context, chosen)) return 0;
  }
  for (int slot = 0; slot < kModuleSlotCount; ++slot) {
    const QeTypeDescriptor* chosen = choose(kSlotDescriptors[slot], 1);
    if (chosen && !types->lookupType(context, chosen->id)) return 0;
  }
  return 1;
}

const QeModuleDependency kEngineDependency = {"Engine", QE_MODULE_VERSION, nullptr};

}  // namespace

const QeEngineCoreTable* coreTable() { return gCoreTable; }
void keepCoreTable(const QeEngineCoreTable* core) { gCoreTable = core; }

}  // namespace ink

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorInk = {
    QE_MODULE_MAGIC,
    "Ink",
    QE_MODULE_VERSION,
    QE_MODULE_VERSION,
    ink::enumerateDescriptors,
    &ink::kEngineDependency,
    ink::registerModule,
    {0, 0},
};
