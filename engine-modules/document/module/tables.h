// The class records and tables that the module's descriptors name.
#pragma once

#include "module/context.h"

namespace doc {

extern const QeClassRecord kFileStoreClass;
extern const QeClassRecord kDocumentClass;
extern const QeClassRecord kDocumentCodecClass;
extern const QeClassRecord kIndexSchemaClass;
extern const QeIDocumentPriv kDocumentApi;
extern const QeClassRecord kPageClass;
extern const QeClassRecord kDocumentPageClass;
extern const QeClassRecord kPageModelClass;
extern const QeClassRecord kPageSchemaClass;
extern const QeIPage kPageApi;
extern const QeClassRecord kObjectIteratorClass;
namespace objects {
struct StaticFunctions;
extern const StaticFunctions kStaticFunctions;
}  // namespace objects
extern const QeIObjectIterator kObjectIteratorApi;
extern const QeClassRecord kPageChangeSetClass;
extern const QeIPageChangeSet kPageChangeSetApi;
extern const QeClassRecord kDocumentSanitizerClass;
extern const QeIDocumentSanitizer kDocumentSanitizerApi;
extern const QeICustomAttributeSet kCustomAttributeApi;
extern const QeIActiveArea kActiveAreaApi;
extern const QeILayoutGroup kLayoutGroupApi;
// Page selections (selection/).
extern const QeClassRecord kPageSelectionClass;
extern const QeIPageSelectionPriv kPageSelectionApi;
extern const QePageModelInternal kPageModelInternal;
extern const QeClassRecord kGuideIteratorClass;
extern const QePageUpdateListenerImpl kPageUpdateInvokers;
extern const QePageDirectUpdateListenerImpl kPageDirectUpdateInvokers;
namespace page {
struct PageSchemaFunctions;
extern const PageSchemaFunctions kPageSchemaFunctions;
}  // namespace page
// The layout (layout/).
extern const QeLayoutMethods kLayoutMethods;
extern const QeILayout kLayoutApi;
namespace layout {
extern const QeLayoutImpl kLayoutElementTable;
}  // namespace layout
extern const QeClassRecord kPenIteratorClass;
extern const QeClassRecord kFontIteratorClass;
extern const QePenIteratorFunctions kPenIteratorFunctions;
extern const QePenIteratorFunctions kFontIteratorFunctions;
extern const QeIPenIterator kPenIteratorApi;
extern const QeIFontIterator kFontIteratorApi;
extern const QeClassRecord kLayoutItemClass;
extern const QeClassRecord kObjectItemClass;
extern const QeClassRecord kDetachedObjectItemClass;
extern const QeClassRecord kStrokeItemClass;
extern const QeClassRecord kArcItemClass, kLineItemClass, kPointItemClass;
extern const QeILayoutItemArc kArcItemApi;
extern const QeClassRecord kStringItemClass;
extern const QeClassRecord kLayerIteratorClass;
extern const QeILayerIteratorPriv kLayerIteratorApi;
extern const QeClassRecord kLayoutIteratorClass;
extern const QeClassRecord kGuideItemClass;
extern const QeILayoutItemGuide kGuideItemApi;
extern const QeClassRecord kSelectedItemIteratorClass;
extern const QeSelectedItemIteratorFunctions kSelectedItemIteratorFunctions;
extern const QeILayoutIterator kLayoutIteratorApi;
extern const QeClassRecord kDetachedStringItemClass;
extern const QeILayoutItemString kStringItemApi;
extern const QeILayoutItemLine kLineItemApi;
extern const QeILayoutItemPoint kPointItemApi;
extern const QeILayoutItem kLayoutItemApi;
extern const QeILayoutItemStyle kLayoutItemStyleApi;
extern const QeILayoutItemInkElement kLayoutItemInkElementApi;
extern const QeIExtentProvider kExtentProviderApi;
extern const QeILayoutItemObject kObjectItemApi;
extern const QeClassRecord kItemIteratorClass;
extern const QeILayoutItemIterator kLayoutItemIteratorApi;
// Types whose Parts a later issue builds: they register, but cannot be created yet.
extern const QeClassRecord kPendingClass;
extern const QeClassRecord kPendingSchemaClass;
// Static and internal tables not built yet: a placeholder so that descriptors that must carry a table
// still carry one.
struct PendingTable {
  const void* reserved[1];
};
extern const PendingTable kPendingFunctions;

constexpr int kDescriptorCount = 114;
constexpr int kContentProcessorIndex = 11;
extern const QeTypeDescriptor kDescriptors[kDescriptorCount];
constexpr int kFileStoreIndex = 95;
constexpr int kDecorationGeometryIndex = 107;
constexpr int kFillAreaHelperIndex = 31;
constexpr int kDetachedLayoutIndex = 37;
constexpr int kDecorationItemIndex = 28;
constexpr int kFillAreaDecorationIndex = 106;
extern const QeClassRecord kDecorationItemClass;
extern const QeClassRecord kFillAreaDecorationClass;
extern const QeILayoutItemDecoration kDecorationItemApi;
extern const QeILayoutItemFactory kLayoutItemFactoryApi;
extern const QeLayoutItemFactoryFunctions kLayoutItemFactory;
extern const QeIActiveArea kActiveAreaApi;
extern const QeIContentPriv kContentApi;
extern const QeIContentFieldPriv kContentFieldApi;
extern const QeIContentFieldProcessor kContentFieldProcessorApi;
extern const QeIContentFieldIterator kContentFieldIteratorApi;
extern const QeClassRecord kFillAreaHelperClass;
extern const QeIFillAreaDecorationHelper kFillAreaHelperApi;
namespace layout {
extern const QeFillAreaSharedFunctions kFillAreaShared;
}
extern const QeClassRecord kDecorationGeometryClass;
extern const QeClassRecord kDetachedLayoutClass;
extern const QeClassRecord kFieldListIteratorClass;
extern const QeIDetachedLayout kDetachedLayoutApi;
// The typeset side (typeset/).
extern const QeClassRecord kTypesetBuilderClass;
extern const QeTypesetBuilderFunctions kTypesetBuilderFunctions;
constexpr int kTypesetBuilderIndex = 99;
extern const QeTypesetTransformFunctions kTypesetTransformFunctions;
// The content processor (processor/).
extern const QeClassRecord kContentProcessorClass;
extern const QeIContentProcessorPriv kContentProcessorApi;
extern const QeContentProcessorListenerImpl kContentProcessorInvokers;

}  // namespace doc
