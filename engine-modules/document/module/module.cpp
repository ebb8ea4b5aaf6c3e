// The module descriptor `VelinorDocument`: its 114 type and interface descriptors, their enumeration and
// their registration with an engine, which also publishes the content processor's table in context
// word 8.
#include "module/tables.h"

namespace doc {
namespace {

const QeEngineCoreTable* gCoreTable = nullptr;

// Shared by every engine that registers the module without replacing the content processor.
QeDocumentHookTable gSharedHooks = {};

constexpr int32_t T = QE_KIND_TYPE, A = QE_KIND_ABSTRACT_TYPE;
constexpr int32_t kBase = QE_UserObjectBase, kIteratorBase = QE_IteratorBase, kQueryIterator = 3022,
                  kSchemaBase = 3040, kCodecBase = QE_CodecBase, kParserBase = QE_ParserBase;

constexpr QeTypeDescriptor type(int32_t kind, int32_t id, int32_t parent, const QeClassRecord* record,
                                const void* functions = nullptr, uint32_t flags = 0, int32_t secondary = -1) {
  return {kind, flags, id, parent, secondary, record, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}
// Interfaces whose tables are not built yet carry none, so that qeGetInterface refuses them instead of
// handing out a table of empty slots.
constexpr QeTypeDescriptor publicInterface(int32_t id) {
  return {QE_KIND_PUBLIC_INTERFACE, 0, id, -1, -1, nullptr, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor publicInterface(int32_t id, const void* api) {
  return {QE_KIND_PUBLIC_INTERFACE, 0, id, -1, -1, nullptr, api, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor clientInterface(int32_t id, const void* invokers) {
  return {QE_KIND_PUBLIC_INTERFACE, 0, id, -1, -1, nullptr, nullptr, invokers, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor internalInterface(int32_t id, const void* functions) {
  return {QE_KIND_INTERNAL_INTERFACE, 0, id, -1, -1, nullptr, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}

const QeClassRecord* const P = &kPendingClass;
const void* const S = &kPendingFunctions;

}  // namespace

const QeTypeDescriptor kDescriptors[kDescriptorCount] = {
    type(T, QE_Document, kBase, &kDocumentClass),
    type(T, QE_Page, kBase, &kPageClass),
    type(T, QE_PageSelection, QE_InkIntervals, &kPageSelectionClass),
    type(A, QE_ContentElement, kBase, nullptr),
    type(A, QE_ContentFieldElement, kBase, nullptr),
    type(A, QE_LayoutBase, kBase, nullptr, &kLayoutMethods),
    type(T, QE_Layout, kQueryIterator, &kLayerIteratorClass),
    type(T, QE_PenIterator, kQueryIterator, &kPenIteratorClass, &kPenIteratorFunctions),
    type(A, QE_LayoutItemIteratorBase, kIteratorBase, nullptr),
    type(T, QE_ObjectIterator, kQueryIterator, &kObjectIteratorClass, &objects::kStaticFunctions),
    type(T, QE_GuideIterator, kQueryIterator, &kGuideIteratorClass),
    type(T, QE_ContentProcessor, kBase, &kContentProcessorClass, S),
    type(T, QE_PageChangeSet, kBase, &kPageChangeSetClass),
    type(T, QE_TextInspector, kBase, P),
    type(T, QE_TextInterval, kBase, P),
    type(T, QE_TextSelection, kBase, P),
    type(T, QE_TypesetData, kBase, P),
    type(T, QE_TypesetItem, kBase, P, nullptr, 4),
    type(T, QE_FontIterator, kQueryIterator, &kFontIteratorClass, &kFontIteratorFunctions),
    type(A, QE_ActiveAreaElement, kBase, nullptr),
    type(A, QE_LayoutItem, kBase, &kLayoutItemClass),
    type(T, QE_LayoutItemStroke, QE_LayoutItem, &kStrokeItemClass),
    type(T, QE_LayoutItemArc, QE_LayoutItemStroke, &kArcItemClass),
    type(T, QE_LayoutItemLine, QE_LayoutItemStroke, &kLineItemClass),
    type(T, QE_LayoutItemPoint, QE_LayoutItemStroke, &kPointItemClass),
    type(T, QE_LayoutItemObject, QE_LayoutItem, &kObjectItemClass),
    type(T, QE_LayoutItemGuide, QE_LayoutItem, &kGuideItemClass),
    type(T, QE_LayoutItemString, QE_LayoutItem, &kStringItemClass),
    type(T, QE_LayoutItemDecoration, QE_LayoutItem, &kDecorationItemClass),
    type(A, QE_LayoutGroupElement, kBase, nullptr),
    type(T, QE_LayoutIterator, kIteratorBase, &kLayoutIteratorClass),
    type(T, QE_FillAreaDecorationHelper, kBase, &kFillAreaHelperClass, &layout::kFillAreaShared),
    type(T, QE_MathInspector, kBase, P),
    type(T, QE_ShapeInspector, kBase, P, S),
    type(T, QE_TextImporter, kBase, P),
    type(T, QE_DocumentSanitizer, kBase, &kDocumentSanitizerClass),
    type(T, QE_ContentFieldIterator, kIteratorBase, &kFieldListIteratorClass),
    type(T, QE_DetachedLayout, kBase, &kDetachedLayoutClass),
    type(T, QE_MathResultBuilder, kBase, P),
    type(T, QE_MathTokenParser, kParserBase, P),
    type(T, QE_TextStructureInterval, kBase, P),
    type(T, QE_TextStructureEditor, kBase, P),
    type(T, QE_AnalyzerInspector, kBase, P),
    publicInterface(QE_IDocumentPriv, &kDocumentApi),
    publicInterface(QE_IPage, &kPageApi),
    publicInterface(QE_IPageSelectionPriv, &kPageSelectionApi),
    publicInterface(QE_IContentPriv, &kContentApi),
    publicInterface(QE_IContentFieldPriv, &kContentFieldApi),
    publicInterface(QE_ILayout, &kLayoutApi),
    publicInterface(QE_ILayerIteratorPriv, &kLayerIteratorApi),
    publicInterface(QE_IPenIterator, &kPenIteratorApi),
    publicInterface(QE_ILayoutItemIterator, &kLayoutItemIteratorApi),
    clientInterface(QE_IPageUpdateListener, &kPageUpdateInvokers),
    publicInterface(QE_IContentFieldProcessor, &kContentFieldProcessorApi),
    publicInterface(QE_IObjectIterator, &kObjectIteratorApi),
    publicInterface(QE_IExtentProvider, &kExtentProviderApi),
    publicInterface(QE_IGuideIteratorPriv),
    publicInterface(QE_IContentProcessorPriv, &kContentProcessorApi),
    clientInterface(QE_IContentProcessorListener, &kContentProcessorInvokers),
    publicInterface(QE_IPageChangeSet, &kPageChangeSetApi),
    publicInterface(QE_ITextInspectorPriv),
    publicInterface(QE_ITextInterval),
    publicInterface(QE_ITextSelection),
    publicInterface(QE_ITypesetDataPriv),
    publicInterface(QE_ITypesetItemPriv),
    publicInterface(QE_IFontIterator, &kFontIteratorApi),
    publicInterface(QE_IActiveArea, &kActiveAreaApi),
    publicInterface(QE_ILayoutItem, &kLayoutItemApi),
    publicInterface(QE_ILayoutItemArc, &kArcItemApi),
    publicInterface(QE_ILayoutItemLine, &kLineItemApi),
    publicInterface(QE_ILayoutItemPoint, &kPointItemApi),
    publicInterface(QE_ILayoutItemStyle, &kLayoutItemStyleApi),
    publicInterface(QE_ILayoutItemObject, &kObjectItemApi),
    publicInterface(QE_ILayoutItemGuide, &kGuideItemApi),
    publicInterface(QE_ILayoutItemString, &kStringItemApi),
    publicInterface(QE_ILayoutItemDecoration, &kDecorationItemApi),
    publicInterface(QE_ILayoutGroup, &kLayoutGroupApi),
    publicInterface(QE_ILayoutIterator, &kLayoutIteratorApi),
    publicInterface(QE_ICustomAttributeSet, &kCustomAttributeApi),
    publicInterface(QE_ILayoutItemInkElement, &kLayoutItemInkElementApi),
    publicInterface(QE_IFillAreaDecorationHelper, &kFillAreaHelperApi),
    publicInterface(QE_IMathInspector),
    publicInterface(QE_IShapeInspector),
    publicInterface(QE_ITextImporter),
    publicInterface(QE_IDocumentSanitizer, &kDocumentSanitizerApi),
    publicInterface(QE_IContentFieldIterator, &kContentFieldIteratorApi),
    publicInterface(QE_IDetachedLayout, &kDetachedLayoutApi),
    publicInterface(QE_IMathResultBuilder),
    publicInterface(QE_ITextStructureInterval),
    publicInterface(QE_ITextStructureEditor),
    publicInterface(QE_ITextStructureProvider),
    clientInterface(QE_IPageDirectUpdateListener, &kPageDirectUpdateInvokers),
    publicInterface(QE_ILayoutItemFactory, &kLayoutItemFactoryApi),
    publicInterface(QE_IAnalyzerInspector),
    type(T, QE_DocumentCodec, kCodecBase, &kDocumentCodecClass),
    type(T, QE_FileStore, kBase, &kFileStoreClass),
    type(T, QE_DocumentIndexSchema, kSchemaBase, &kIndexSchemaClass),
    type(T, QE_PageSchema, kSchemaBase, &kPageSchemaClass, &page::kPageSchemaFunctions),
    type(T, QE_PageModel, kBase, &kPageModelClass),
    type(T, QE_TypesetBuilder, kBase, &kTypesetBuilderClass, &kTypesetBuilderFunctions),
    type(T, QE_LayoutItemIterator, kIteratorBase, &kItemIteratorClass, nullptr, 0, QE_LayoutItemIteratorBase),
    type(T, QE_SelectedItemIterator, kIteratorBase, &kSelectedItemIteratorClass, &kSelectedItemIteratorFunctions, 0,
         QE_LayoutItemIteratorBase),
    type(T, QE_DocumentPage, QE_Page, &kDocumentPageClass, nullptr, 0, QE_Page),
    type(T, QE_TypesetTransform, kBase, P),
    type(T, QE_DocumentIndexListener, kBase, P),
    type(T, QE_DetachedLayoutItemString, QE_LayoutItemString, &kDetachedStringItemClass),
    type(T, QE_FillAreaDecoration, QE_LayoutItemDecoration, &kFillAreaDecorationClass),
    type(T, QE_DecorationGeometry, kIteratorBase, &kDecorationGeometryClass),
    internalInterface(QE_IPageModelInternal, &kPageModelInternal),
    internalInterface(QE_ITypesetInternal, S),
    internalInterface(QE_ITypesetTransform, &kTypesetTransformFunctions),
    type(T, QE_DetachedLayoutItemObject, QE_LayoutItemObject, &kDetachedObjectItemClass),
    type(T, QE_TextStructure, kBase, P, S),
    internalInterface(QE_LayoutItemFactory, &kLayoutItemFactory),
};

namespace {

int32_t enumerateDescriptors(Context* context, QeDescriptorCallback callback, void* user) {
  int32_t result = 1;
  for (const QeTypeDescriptor& descriptor : kDescriptors)
    if (!(result = callback(context, &descriptor, user))) return 0;
  return result;
}

// Writes the content processor's table into hook entry 0; a replacement gets a private copy first.
bool publish(Context* context, const QeTypeDescriptor* chosen) {
  auto* hooks = const_cast<QeDocumentHookTable*>(static_cast<const QeDocumentHookTable*>(
      qeContextWord(context->documentHooks)));
  if (chosen != &kDescriptors[kContentProcessorIndex]) {
    if (!(context->documentHooks & 1u)) {
      auto* copy = static_cast<QeDocumentHookTable*>(
          services(context)->memory->allocateContextBlock(context, sizeof(QeDocumentHookTable), 1));
      if (!copy) return false;
      *copy = *hooks;
      context->documentHooks = reinterpret_cast<uintptr_t>(copy) | 1u;
      hooks = copy;
    }
  }
  hooks->contentProcessor = chosen->apiTable;
  return true;
}

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter,
                       void* user) {
  gCoreTable = core;
  Context* context = core->getContext(engine, 0);
  if (!context) return 0;
  context->documentHooks = reinterpret_cast<uintptr_t>(&gSharedHooks);
  const QeTypeServices* types = services(context)->types;

  auto choose = [&](int index, int32_t published) {
    const QeTypeDescriptor* own = &kDescriptors[index];
    return filter ? filter(context, own, published, user) : own;
  };
  if (const QeTypeDescriptor* chosen = choose(kContentProcessorIndex, 1)) {
    if (!types->registerType(context, chosen)) return 0;
    // A replacement whose private copy cannot be made fails the registration.
    if (!publish(context, chosen)) return 0;
  }
  for (int index = 0; index < kDescriptorCount; ++index) {
    if (index == kContentProcessorIndex) continue;
    const QeTypeDescriptor* chosen = choose(index, 0);
    if (chosen && !types->registerType(context, chosen)) return 0;
  }
  const QeTypeDescriptor* last = choose(kContentProcessorIndex, 1);
  if (!last) return 1;
  return types->lookupType(context, last->id) ? 1 : 0;
}

const QeModuleDependency kEngineDependency = {"Engine", QE_MODULE_VERSION, nullptr};

}  // namespace

const QeEngineCoreTable* coreTable() { return gCoreTable; }

}  // namespace doc

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorDocument = {
    QE_MODULE_MAGIC,
    "Document",
    QE_MODULE_VERSION,
    QE_MODULE_VERSION,
    doc::enumerateDescriptors,
    &doc::kEngineDependency,
    doc::registerModule,
    {0, 0},
};
