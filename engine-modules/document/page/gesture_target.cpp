// What a page answers a pen sampler made on it (the gesture target interface): its ink, page selections,
// the sampler's registration with the active areas announced, active areas by point or element, and the
// content's gesture configuration.
#include "page/page.h"
#include "qe/document.h"
#include "qe/gesture.h"
#include "qe/ink.h"
#include "selection/page_selection.h"

namespace doc::page {
namespace {

const QeDomServices* dom(Ctx* c) { return services(c)->dom; }

// The page's tree and its content element (loading the page), or null.
QeDomNode* contentElement(Ctx* c, void* page, void** tree) {
  if (!methodsOf(page)->ensureLoaded(c, page, nullptr, tree)) return nullptr;
  QeDomNode* top = dom(c)->documentNode(c, *tree);
  QeDomNode* root = top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
  return root ? dom(c)->firstChildElement(c, root, "content") : nullptr;
}

// The active-area table of an area element, through its node handle (held in *handle; release it).
const QeActiveAreaTable* areaTable(Ctx* c, void* tree, QeDomNode* area, void** handle) {
  *handle = dom(c)->nodeObject(c, tree, area);
  const void* table = *handle ? implementation(c, *handle, QE_IActiveArea) : nullptr;
  return static_cast<const QeActiveAreaTable*>(table);
}

// A copy of an area's id and, when asked, its extent; null when it is no active area.
char* describeArea(Ctx* c, void* tree, QeDomNode* area, QeExtent* extent) {
  void* handle = nullptr;
  const QeActiveAreaTable* t = areaTable(c, tree, area, &handle);
  char buffer[50];
  const char* id = t ? t->getId(c, handle, buffer) : nullptr;
  QeExtent box{};
  const bool ok = id && (!extent || t->getExtent(c, handle, &box));
  char* copy = ok ? duplicateText(c, id) : nullptr;
  drop(c, handle);
  if (copy && extent) *extent = box;
  return copy;
}

void* targetInk(Ctx* c, void* page) {
  void* ink = nullptr;
  return methodsOf(page)->ensureLoaded(c, page, &ink, nullptr) ? ink : nullptr;
}

void* targetSelection(Ctx* c, void* page, void* selection) {
  const QePageSelectionPageParameters block{page, nullptr};
  void* made = hold(c, services(c)->types->createObjectWithParams(c, QE_PageSelection, &block,
                                                                  static_cast<int32_t>(sizeof block)));
  if (!made || !selection) return made;
  // The page selection's ink selection takes the given one (modifier SET).
  void* ink = static_cast<selection::PageSelection*>(made)->inkSelection;
  const auto* own = ink ? static_cast<const QeInkSelectionImpl*>(implementation(c, ink, QE_ISelection)) : nullptr;
  if (own && own->combine(c, ink, selection, 0)) return made;
  if (!own) report(c, QE_INVALID_OBJECT);
  drop(c, made);
  return nullptr;
}

int32_t targetRegister(Ctx* c, void* page, void* listener, int32_t strong) {
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const void* table = listener ? services(c)->objects->queryInterface(c, listener, QE_IPageUpdateListener) : nullptr;
  services(c)->memory->exchangeError(c, saved);
  if (!table || table == QE_INTERFACE_API_TABLE) return 0;
  if (!methodsOf(page)->addListener(c, page, listener, strong)) return 0;
  // The areas already there are announced as added, the last first.
  const auto* update = static_cast<const QePageUpdateListenerImpl*>(table);
  void* tree = nullptr;
  QeDomNode* content = update->onActiveAreaUpdate ? contentElement(c, page, &tree) : nullptr;
  clearError(c);
  for (int32_t k = content ? dom(c)->countChildElements(c, content, "activeArea") : 0; k-- > 0;)
    update->onActiveAreaUpdate(c, listener, page, tree, dom(c)->childElementAt(c, content, "activeArea", k), 0);
  return 1;
}

void targetUnregister(Ctx* c, void* page, void* listener) { methodsOf(page)->removeListener(c, page, listener); }

char* targetAreaAt(Ctx* c, void* page, const float* point) {
  void* tree = nullptr;
  QeDomNode* content = point ? contentElement(c, page, &tree) : nullptr;
  for (int32_t k = content ? dom(c)->countChildElements(c, content, "activeArea") : 0; k-- > 0;) {
    QeDomNode* area = dom(c)->childElementAt(c, content, "activeArea", k);
    QeExtent e{};
    char* id = describeArea(c, tree, area, &e);
    if (!id) return nullptr;
    if (point[0] >= e.xmin && point[0] <= e.xmax && point[1] >= e.ymin && point[1] <= e.ymax) return id;
    release(c, id);
  }
  return nullptr;
}

char* targetArea(Ctx* c, void* page, void* element, void*, float* rectangle) {
  void* tree = nullptr;
  auto* area = static_cast<QeDomNode*>(element);
  if (!area || !methodsOf(page)->ensureLoaded(c, page, nullptr, &tree) || dom(c)->ownerTree(c, area) != tree) {
    if (!area) report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  QeExtent e{};
  char* id = describeArea(c, tree, area, rectangle ? &e : nullptr);
  if (id && rectangle) {
    rectangle[0] = e.xmin;
    rectangle[1] = e.ymin;
    rectangle[2] = e.xmax;
    rectangle[3] = e.ymax;
  }
  return id;
}

// The page-level configuration (the sampler asks for no field).
int32_t targetConfigure(Ctx* c, void* page, QeGestureConfigurationRequest* request) {
  if (!request) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  void* content = methodsOf(page)->getContent(c, page);
  const auto* table = content ? static_cast<const QeContentElementTable*>(implementation(c, content, QE_IContentPriv))
                              : nullptr;
  QeGestureConfiguration record{};
  const bool ok = table && table->getGestureConfiguration(c, content, nullptr, &record);
  drop(c, content);
  if (!ok) return 0;
  request->bundle = duplicateText(c, record.bundle);
  request->name = duplicateText(c, record.name);
  request->script = duplicateText(c, record.value);
  return 1;
}

}  // namespace

const QeIGestureTargetImpl kGestureTarget = {targetInk,    targetSelection, targetRegister, targetUnregister,
                                             targetAreaAt, targetArea,      targetConfigure};

}  // namespace doc::page
