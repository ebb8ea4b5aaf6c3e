// The page schema (QE_PageSchema): the classes of a page tree's elements, the engine types their nodes
// report, the interface tables of their nodes (custom attributes on every element, the tag owner of
// elements without a class of ours), and the creation and binding of page trees.
#include <cctype>
#include <initializer_list>
#include <cstdio>

#include "content/content.h"
#include "content/page_migration.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::pageschema {
namespace {

struct PageSchema {
  QeDomSchema base;
  const char* idAtom;
};

const QeDomAttributeClass kId = {"id", QE_DOM_ATTRIBUTE_IDENTIFIER, 0x131200};
const QeDomElementClass kContent = {"content", 0, nullptr, nullptr, 0};
const QeDomElementClass kLayout = {"layout", 0, nullptr, nullptr, 0};
const QeDomParticle kLayoutRule = {QE_DOM_PARTICLE_ELEMENT, 1, 1, &kLayout, nullptr};
const QeDomParticle kContentRule = {QE_DOM_PARTICLE_ELEMENT, 0, 1, &kContent, &kLayoutRule};
const QeDomParticle kPageChildren = {QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kContentRule, nullptr};
const QeDomElementClass kPage = {"page", 2, &kPageChildren, nullptr, 0};
const QeDomElementClass kActiveArea = {"activeArea", 0, nullptr, nullptr, 0};
const QeDomElementClass kDrawingField = {"drawingField", 0, nullptr, nullptr, 0};
const QeDomElementClass kLayer = {"layer", 0, nullptr, nullptr, 0};
const QeDomElementClass kGroup = {"group", 0, nullptr, nullptr, 0};

const QeDomSchemaMethods* baseMethods(Context* c) {
  return static_cast<const QeDomSchemaMethods*>(services(c)->types->getMethodTable(c, QE_DomSchemaBase));
}
const QeDomServices* dom(Context* c) { return services(c)->dom; }

// ---- custom attributes of an element (through its node handle)

QeDomNode* elementOf(Context* c, void* target) { return dom(c)->nodeOfObject(c, target); }

bool checkName(Context* c, const char* name) {
  if (page::isXmlName(name)) return true;
  report(c, QE_INVALID_ARGUMENT);
  return false;
}
bool isCustom(Context* c, QeDomNode* attribute) {
  const char* name = dom(c)->nodeName(c, attribute);
  return name && name[0] == 'x' && name[1] == '-';
}

int32_t setText(Context* c, void* target, const char* name, const char* value) {
  QeDomNode* e = elementOf(c, target);
  return e && checkName(c, name) && value ? dom(c)->setTextAttribute(c, e, name, value) : 0;
}
const char* getText(Context* c, void* target, const char* name, char*) {
  QeDomNode* e = elementOf(c, target);
  QeDomNode* a = e && name ? dom(c)->getAttributeNode(c, e, name) : nullptr;
  clearError(c);
  return a ? dom(c)->nodeText(c, a) : nullptr;
}
int32_t removeAttribute(Context* c, void* target, const char* name) {
  QeDomNode* e = elementOf(c, target);
  return e && name ? dom(c)->removeAttribute(c, e, name) : 0;
}
int32_t count(Context* c, void* target) {
  QeDomNode* e = elementOf(c, target);
  if (!e) return -1;
  const int32_t all = dom(c)->attributeCount(c, e);
  int32_t n = 0;
  for (int32_t k = 0; k < all; ++k)
    if (isCustom(c, dom(c)->attributeAt(c, e, k))) ++n;
  return n;
}
int32_t at(Context* c, void* target, int32_t index, const char** name, const char** value, char*) {
  QeDomNode* e = elementOf(c, target);
  if (!e) return 0;
  const int32_t all = dom(c)->attributeCount(c, e);
  for (int32_t k = 0, n = 0; k < all; ++k) {
    QeDomNode* a = dom(c)->attributeAt(c, e, k);
    if (!isCustom(c, a)) continue;
    if (n++ == index) {
      if (name) *name = dom(c)->nodeName(c, a);
      if (value) *value = dom(c)->nodeText(c, a);
      return 1;
    }
  }
  report(c, QE_INDEX_OUT_OF_BOUNDS);
  return 0;
}
int32_t setFloat(Context* c, void* target, const char* name, float value) {
  QeDomNode* e = elementOf(c, target);
  return e && checkName(c, name) ? dom(c)->setFloatAttribute(c, e, name, value) : 0;
}
int32_t getFloat(Context* c, void* target, const char* name, float* result, float fallback) {
  QeDomNode* e = elementOf(c, target);
  if (!e || !result) return 0;
  *result = static_cast<float>(dom(c)->getDoubleAttribute(c, e, name, fallback));
  return 1;
}
int32_t setInt64(Context* c, void* target, const char* name, int64_t value) {
  QeDomNode* e = elementOf(c, target);
  return e && checkName(c, name) ? dom(c)->setInt64Attribute(c, e, name, value) : 0;
}
int32_t getInt64(Context* c, void* target, const char* name, int64_t* result, int64_t fallback) {
  QeDomNode* e = elementOf(c, target);
  if (!e || !result) return 0;
  *result = dom(c)->getInt64Attribute(c, e, name, fallback);
  return 1;
}
const QeCustomAttributeSetImpl kCustomAttributes = {setText,  getText,  removeAttribute, count,   at,
                                                    setFloat, getFloat, setInt64,        getInt64};

// ---- tag owner (elements without a class of ours): {has tag, get tag}
struct TagOwner {
  int32_t (*hasTag)(Context*, void*);
  int64_t (*getTag)(Context*, void*);
};
int32_t hasTag(Context* c, void* target) {
  QeDomNode* e = elementOf(c, target);
  if (!e || !dom(c)->getAttributeNode(c, e, "tag")) {
    clearError(c);
    return 0;
  }
  return dom(c)->getInt64Attribute(c, e, "tag", -1) != -1 ? 1 : 0;
}
int64_t getTag(Context* c, void* target) {
  QeDomNode* e = elementOf(c, target);
  if (!e) return -1;
  if (!dom(c)->getAttributeNode(c, e, "tag")) {
    report(c, QE_INVALID_STATE);
    return -1;
  }
  return dom(c)->getInt64Attribute(c, e, "tag", -1);
}
const TagOwner kTagOwner = {hasTag, getTag};

// ---- user-object host of "content" and "layout": the tree's own binding
int32_t bindUser(Context* c, void* host, void* user) {
  QeDomNode* e = elementOf(c, host);
  void* tree = e ? dom(c)->ownerTree(c, e) : nullptr;
  return tree ? qeClientServices(c)->bindUserObject(c, tree, user) : 0;
}
void* boundUser(Context* c, void* host) {
  QeDomNode* e = elementOf(c, host);
  void* tree = e ? dom(c)->ownerTree(c, e) : nullptr;
  return tree ? qeClientServices(c)->getBoundUserObject(c, tree) : nullptr;
}
const QeUserObjectHostImpl kUserHost = {bindUser, boundUser};

// ---- schema methods

int32_t isIdentifier(Context* c, void* schema, const QeDomNode* attribute) {
  const char* atom = attribute ? dom(c)->nodeName(c, attribute) : nullptr;
  return atom && atom == static_cast<PageSchema*>(schema)->idAtom ? 1 : 0;
}
int32_t reserved4(Context*, void*) { return 0; }
const void* elementInterface(Context* c, void* s, const QeDomElementClass* e, int32_t id) {
  if (id == QE_ICustomAttributeSet) return &kCustomAttributes;
  if (id == QE_IUserObjectHost && (e == &kContent || e == &kLayout)) return &kUserHost;
  if (id == QE_IContentPriv && e == &kContent) return &content::kContentTable;
  if (id == QE_IActiveArea && e == &kActiveArea) return &content::kActiveAreaTable;
  if (id == QE_ILayout && e == &kLayout) return &layout::kLayoutElementTable;
  if (id == QE_ILayoutGroup && (e == &kLayer || e == &kGroup)) return &content::kLayoutGroupTable;
  if (id == QE_IContentFieldPriv && e == &kDrawingField) return &content::kDrawingFieldTable;
  if (id == QE_QorviOwner && !e) return &kTagOwner;
  return baseMethods(c)->elementInterface(c, s, e, id);
}
int32_t declareClass(Context* c, void* s, const QeDomElementClass* e, const QeDomElementClass* p, uint32_t f) {
  return baseMethods(c)->declareClass(c, s, e, p, f);
}
int32_t elementType(Context* c, void* s, const QeDomElementClass* e) {
  if (e == &kActiveArea) return QE_ActiveAreaElement;
  if (e == &kContent) return QE_ContentElement;
  if (e == &kLayout) return QE_LayoutBase;
  if (e == &kLayer || e == &kGroup) return QE_LayoutGroupElement;
  return baseMethods(c)->elementType(c, s, e);
}
int32_t declareAttribute(Context* c, void* s, const QeDomAttributeClass* a, const QeDomElementClass* e) {
  return baseMethods(c)->declareAttribute(c, s, a, e);
}
const QeDomElementClass* classOf(Context* c, void* s, const QeDomNode* element) {
  return baseMethods(c)->classOf(c, s, element);
}

void destroy(Context* c, void* object) { destroyBase(c, object, QE_DomSchemaBase); }

int32_t construct(Context* c, void* object, const void* parameters, int32_t byteSize) {
  const QeConstructorTable* base = services(c)->types->getConstructorTable(c, QE_DomSchemaBase);
  if (!base || !base->constructWithParams || !base->constructWithParams(c, object, parameters, byteSize)) return 0;
  auto* schema = static_cast<PageSchema*>(object);
  const QeDomSchemaMethods* m = baseMethods(c);
  schema->idAtom = dom(c)->intern(c, schema->base.tree, "id");
  const bool ok = schema->idAtom && m->declareClass(c, object, &kPage, nullptr, QE_DOM_CLASS_ROOT) &&
                  m->declareAttribute(c, object, &kId, nullptr) && m->declareClass(c, object, &kActiveArea, &kContent, 0) &&
                  m->declareClass(c, object, &kDrawingField, nullptr, 0) && m->declareClass(c, object, &kLayer, nullptr, 0) &&
                  m->declareClass(c, object, &kGroup, nullptr, 0);
  if (!ok) {
    destroy(c, object);
    return 0;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(PageSchema); }

// ---- static functions

void* createPageTree(Context* c, int32_t flag) {
  const QeDomTreeParameters block = {flag ? QE_DOM_TREE_WITH_HISTORY : 0u, 0};
  void* tree = services(c)->types->createObjectWithParams(c, QE_DomTree, &block, sizeof block);
  if (!tree) return nullptr;
  hold(c, tree);
  QeDomNode* top = dom(c)->documentNode(c, tree);
  QeDomNode* pageNode = top ? dom(c)->createElement(c, tree, "page") : nullptr;
  bool ok = pageNode && dom(c)->setTextAttribute(c, pageNode, "xmlns", QE_PAGE_NAMESPACE) &&
            dom(c)->setInt64Attribute(c, pageNode, "version", QE_PAGE_FORMAT_VERSION);
  for (const char* name : {"content", "layout"}) {
    QeDomNode* child = ok ? dom(c)->createElement(c, tree, name) : nullptr;
    ok = child && dom(c)->appendChild(c, pageNode, child);
  }
  ok = ok && dom(c)->appendChild(c, top, pageNode);
  if (!ok) {
    drop(c, tree);
    return nullptr;
  }
  return tree;
}

// The root is looked up again in the tree. Pages of the current version bind as they are; older ones are
// upgraded in place.
int32_t bindPage(Context* c, QeDomNode*, void* tree, void* ink, void* document, const char* id) {
  QeDomNode* top = tree ? dom(c)->documentNode(c, tree) : nullptr;
  QeDomNode* root = top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
  if (!root) return 0;
  const int64_t version =
      dom(c)->getAttributeNode(c, root, "version") ? dom(c)->getInt64Attribute(c, root, "version", 0) : 0;
  if (version < 1 || version > QE_PAGE_FORMAT_VERSION) {
    report(c, QE_INVALID_VERSION);
    return 0;
  }
  if (version == QE_PAGE_FORMAT_VERSION) return 1;
  return migratePage(c, root, tree, ink, document, id, version);
}

}  // namespace

const QeDomSchemaMethods kMethods = {
    {destroy, &kDescriptors[97]}, QE_PAGE_NAMESPACE, isIdentifier, reserved4, elementInterface,
    declareClass, elementType, declareAttribute, classOf,
};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace doc::pageschema

namespace doc {
namespace page {
const PageSchemaFunctions kPageSchemaFunctions = {pageschema::createPageTree, pageschema::bindPage};

// NCName: a letter or "_" first, then letters, digits, ".", "-", "_"; bytes of 0x80 and above are taken
// as letters (UTF-8 sequences).
bool isXmlName(const char* name) {
  if (!name || !*name) return false;
  auto first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_' || first >= 0x80)) return false;
  for (const char* p = name + 1; *p; ++p) {
    auto ch = static_cast<unsigned char>(*p);
    if (!(std::isalnum(ch) || ch == '.' || ch == '-' || ch == '_' || ch >= 0x80)) return false;
  }
  return true;
}
}  // namespace page

const QeClassRecord kPageSchemaClass = {pageschema::instanceSize, &pageschema::kMethods, &pageschema::kConstructors,
                                        nullptr, nullptr, nullptr};
}  // namespace doc
