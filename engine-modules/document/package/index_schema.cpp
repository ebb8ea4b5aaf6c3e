// The schema of the package index (QE_DocumentIndexSchema): the classes of "document", "title", "pages"
// and "page" in the document namespace, "id" as the identifier of a page. "objects", "object" and
// "index" have no class: the document reaches them by name.
#include "module/tables.h"
#include "package/document.h"
#include "qe/dom.h"

namespace doc::schema {
namespace {

struct IndexSchema {
  QeDomSchema base;
  const char* idAtom;  // the tree's atom of "id"
};

const QeDomAttributeClass kId = {"id", QE_DOM_ATTRIBUTE_IDENTIFIER, 0x131200};
const QeDomAttributeUse kPageAttributes = {&kId, nullptr, 0};
const QeDomElementClass kPage = {"page", 1, nullptr, &kPageAttributes, 0};
const QeDomParticle kPageRule = {QE_DOM_PARTICLE_ELEMENT, 0, -1, &kPage, nullptr};
const QeDomParticle kPagesChildren = {QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kPageRule, nullptr};
const QeDomElementClass kPages = {"pages", 2, &kPagesChildren, nullptr, 0};
const QeDomElementClass kTitle = {"title", 6, nullptr, nullptr, 0};
const QeDomParticle kPagesRule = {QE_DOM_PARTICLE_ELEMENT, 1, 1, &kPages, nullptr};
const QeDomParticle kTitleRule = {QE_DOM_PARTICLE_ELEMENT, 0, 1, &kTitle, &kPagesRule};
const QeDomParticle kDocumentChildren = {QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kTitleRule, nullptr};
const QeDomElementClass kDocument = {"document", 2, &kDocumentChildren, nullptr, 0};

const QeDomSchemaMethods* baseMethods(Context* c) {
  return static_cast<const QeDomSchemaMethods*>(services(c)->types->getMethodTable(c, QE_DomSchemaBase));
}

int32_t isIdentifier(Context* c, void* schema, const QeDomNode* attribute) {
  const char* atom = attribute ? services(c)->dom->nodeName(c, attribute) : nullptr;
  return atom && atom == static_cast<IndexSchema*>(schema)->idAtom ? 1 : 0;
}
int32_t reserved4(Context*, void*) { return 0; }
const void* elementInterface(Context*, void*, const QeDomElementClass*, int32_t) { return nullptr; }
int32_t declareClass(Context* c, void* s, const QeDomElementClass* e, const QeDomElementClass* p, uint32_t f) {
  return baseMethods(c)->declareClass(c, s, e, p, f);
}
int32_t elementType(Context* c, void* s, const QeDomElementClass* e) { return baseMethods(c)->elementType(c, s, e); }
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
  auto* schema = static_cast<IndexSchema*>(object);
  schema->idAtom = services(c)->dom->intern(c, schema->base.tree, "id");
  if (!schema->idAtom || !baseMethods(c)->declareClass(c, object, &kDocument, nullptr, QE_DOM_CLASS_ROOT)) {
    destroy(c, object);
    return 0;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(IndexSchema); }

}  // namespace

const QeDomSchemaMethods kMethods = {
    {destroy, &kDescriptors[96]}, document::kIndexNamespace, isIdentifier, reserved4, elementInterface,
    declareClass, elementType, declareAttribute, classOf,
};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace doc::schema

namespace doc {
const QeClassRecord kIndexSchemaClass = {schema::instanceSize, &schema::kMethods, &schema::kConstructors, nullptr,
                                         nullptr, nullptr};
}  // namespace doc
