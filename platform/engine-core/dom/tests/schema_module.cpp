#include "schema_module.h"

#include <cstring>

namespace schematest {

const int kContentTable = 1, kAnyElementTable = 2, kFieldTable = 3;

namespace {

const QeServiceDirectory* services(QeModuleContext* context) { return qeServices(context); }

// ---- the index schema: classes as constant records, the "id" atom kept at construction

extern const QeDomElementClass kTitle, kPages, kPage;
const QeDomAttributeClass kIdAttribute = {"id", QE_DOM_ATTRIBUTE_IDENTIFIER, 0x131200};
const QeDomAttributeUse kPageAttributes = {&kIdAttribute, nullptr, 0.0f};
const QeDomElementClass kPage = {"page", 1, nullptr, &kPageAttributes, 0};
const QeDomParticle kPagesRule = {QE_DOM_PARTICLE_ELEMENT, 0, -1, &kPage, nullptr};
const QeDomParticle kPagesChildren = {QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kPagesRule, nullptr};
const QeDomElementClass kPages = {"pages", 2, &kPagesChildren, nullptr, 0};
const QeDomElementClass kTitle = {"title", 6, nullptr, nullptr, 0};
const QeDomParticle kDocumentRule2 = {QE_DOM_PARTICLE_ELEMENT, 1, 1, &kPages, nullptr};
const QeDomParticle kDocumentRule1 = {QE_DOM_PARTICLE_ELEMENT, 0, 1, &kTitle, &kDocumentRule2};
const QeDomParticle kDocumentChildren = {QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kDocumentRule1, nullptr};
const QeDomElementClass kDocument = {"document", 2, &kDocumentChildren, nullptr, 0};

struct IndexSchema {
  QeDomSchema base;
  const char* idAtom;
};

const QeDomSchemaMethods* baseMethods(QeModuleContext* context) {
  return static_cast<const QeDomSchemaMethods*>(services(context)->types->getMethodTable(context, QE_DomSchemaBase));
}

int32_t indexIsIdentifier(QeModuleContext* context, void* schema, const QeDomNode* attribute) {
  return services(context)->dom->nodeName(context, attribute) == static_cast<IndexSchema*>(schema)->idAtom;
}
int32_t forwardIsIdentifier(QeModuleContext* c, void* s, const QeDomNode* a) {
  return baseMethods(c)->isIdentifier(c, s, a);
}
int32_t none(QeModuleContext*, void*) { return 0; }
const void* noInterface(QeModuleContext*, void*, const QeDomElementClass*, int32_t) { return nullptr; }
int32_t forwardDeclareClass(QeModuleContext* c, void* s, const QeDomElementClass* e, const QeDomElementClass* p,
                            uint32_t f) {
  return baseMethods(c)->declareClass(c, s, e, p, f);
}
int32_t forwardElementType(QeModuleContext* c, void* s, const QeDomElementClass* e) {
  return baseMethods(c)->elementType(c, s, e);
}
int32_t forwardDeclareAttribute(QeModuleContext* c, void* s, const QeDomAttributeClass* a,
                                const QeDomElementClass* e) {
  return baseMethods(c)->declareAttribute(c, s, a, e);
}
const QeDomElementClass* forwardClassOf(QeModuleContext* c, void* s, const QeDomNode* e) {
  return baseMethods(c)->classOf(c, s, e);
}
void destroySchema(QeModuleContext* c, void* s) { baseMethods(c)->header.destroy(c, s); }

// Base construction, then the root class and the "id" atom; a refusal undoes the base.
int32_t constructIndex(QeModuleContext* c, void* schema, const void* parameters, int32_t size) {
  if (!services(c)->types->getConstructorTable(c, QE_DomSchemaBase)->constructWithParams(c, schema, parameters, size))
    return 0;
  auto* self = static_cast<IndexSchema*>(schema);
  self->idAtom = services(c)->dom->intern(c, self->base.tree, "id");
  if (!self->idAtom || !baseMethods(c)->declareClass(c, schema, &kDocument, nullptr, QE_DOM_CLASS_ROOT)) {
    destroySchema(c, schema);
    return 0;
  }
  return 1;
}

extern const QeTypeDescriptor kIndexDescriptor;
const QeDomSchemaMethods kIndexMethods = {
    {destroySchema, &kIndexDescriptor}, kIndexNamespace, indexIsIdentifier, none, noInterface,
    forwardDeclareClass, forwardElementType, forwardDeclareAttribute, forwardClassOf};
const QeConstructorTable kIndexConstructors = {nullptr, nullptr, constructIndex, nullptr};
uint32_t indexSize() { return sizeof(IndexSchema); }
const QeClassRecord kIndexClass = {indexSize, &kIndexMethods, &kIndexConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kIndexDescriptor = {QE_KIND_TYPE, 0, kIndexSchema, QE_DomSchemaBase, -1, &kIndexClass, nullptr,
                                           nullptr, nullptr, QE_TYPE_FORMAT, 0};

// ---- the page schema: "page" root with "content" and "layout"; "drawingField" anywhere; id for all

const QeDomElementClass kContent = {"content", 0, nullptr, nullptr, 0};
const QeDomElementClass kLayout = {"layout", 0, nullptr, nullptr, 0};
const QeDomElementClass kDrawingField = {"drawingField", 0, nullptr, nullptr, 0};
const QeDomParticle kPageRule2 = {QE_DOM_PARTICLE_ELEMENT, 1, 1, &kLayout, nullptr};
const QeDomParticle kPageRule1 = {QE_DOM_PARTICLE_ELEMENT, 0, 1, &kContent, &kPageRule2};
const QeDomParticle kPageChildren = {QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kPageRule1, nullptr};
const QeDomElementClass kPageRoot = {"page", 2, &kPageChildren, nullptr, 0};

const void* pageInterface(QeModuleContext* c, void* s, const QeDomElementClass* cls, int32_t id) {
  if (id == kAttributeInterface) return &kAnyElementTable;
  if (cls == &kContent && id == kContentInterface) return &kContentTable;
  if (cls == &kDrawingField && id == kFieldInterface) return &kFieldTable;
  return baseMethods(c)->elementInterface(c, s, cls, id);
}
int32_t pageElementType(QeModuleContext* c, void* s, const QeDomElementClass* cls) {
  return cls == &kContent ? kContentElement : baseMethods(c)->elementType(c, s, cls);
}
int32_t constructPage(QeModuleContext* c, void* schema, const void* parameters, int32_t size) {
  if (!services(c)->types->getConstructorTable(c, QE_DomSchemaBase)->constructWithParams(c, schema, parameters, size))
    return 0;
  if (!baseMethods(c)->declareClass(c, schema, &kPageRoot, nullptr, QE_DOM_CLASS_ROOT) ||
      !baseMethods(c)->declareAttribute(c, schema, &kIdAttribute, nullptr) ||
      !baseMethods(c)->declareClass(c, schema, &kDrawingField, nullptr, 0)) {
    destroySchema(c, schema);
    return 0;
  }
  return 1;
}

extern const QeTypeDescriptor kPageDescriptor;
const QeDomSchemaMethods kPageMethods = {
    {destroySchema, &kPageDescriptor}, kPageNamespace, forwardIsIdentifier, none, pageInterface,
    forwardDeclareClass, pageElementType, forwardDeclareAttribute, forwardClassOf};
const QeConstructorTable kPageConstructors = {nullptr, nullptr, constructPage, nullptr};
uint32_t pageSize() { return sizeof(QeDomSchema); }
const QeClassRecord kPageClass = {pageSize, &kPageMethods, &kPageConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kPageDescriptor = {QE_KIND_TYPE, 0, kPageSchema, QE_DomSchemaBase, -1, &kPageClass, nullptr,
                                          nullptr, nullptr, QE_TYPE_FORMAT, 0};

// Abstract types that nodes report.
const QeTypeDescriptor kContentElementDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, kContentElement, QE_UserObjectBase, -1, nullptr, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kFieldElementDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, kFieldElement, QE_UserObjectBase, -1, nullptr, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

// ---- an extension of the page namespace: "mathField" with its "mathResult" child

const QeDomElementClass kMathResult = {"mathResult", 2, nullptr, nullptr, 0};
const QeDomParticle kMathFieldRule = {QE_DOM_PARTICLE_ELEMENT, 1, 1, &kMathResult, nullptr};
const QeDomElementClass kMathField = {"mathField", 2, &kMathFieldRule, nullptr, 1};

int32_t declareRoots(QeModuleContext* c, QeDomClassRegistrar* registrar) {
  return registrar->declare(c, registrar, &kMathField);
}
const void* mathInterface(QeModuleContext*, const QeDomElementClass* cls, int32_t id) {
  return cls == &kMathField && id == kFieldInterface ? &kFieldTable : nullptr;
}
int32_t mathType(QeModuleContext*, const QeDomElementClass* cls) { return cls == &kMathField ? kFieldElement : -1; }

const QeDomSchemaExtension kMathExtension = {kPageNamespace, 1, declareRoots, mathInterface, nullptr, mathType, {}};
const QeClassRecord kMathClass = {nullptr, &kMathExtension, nullptr, nullptr, nullptr, nullptr};
const QeTypeDescriptor kMathDescriptor = {QE_KIND_ABSTRACT_TYPE, 0, kMathSchema, QE_DomSchemaExtension, -1,
                                          &kMathClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const QeTypeDescriptor* const kAll[] = {&kIndexDescriptor, &kPageDescriptor, &kContentElementDescriptor,
                                        &kFieldElementDescriptor, &kMathDescriptor};

int32_t enumerate(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  for (const QeTypeDescriptor* d : kAll)
    if (!callback(context, d, user)) return 0;
  return 1;
}

const QeEngineCoreTable* gCore = nullptr;

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gCore = core;
  QeModuleContext* context = core->getContext(engine, 0);
  if (!context) return 0;
  for (const QeTypeDescriptor* d : kAll)
    if (!services(context)->types->registerType(context, d)) return 0;
  return 1;
}

}  // namespace

QeModuleContext* contextOf(_qeReference* engine) { return gCore ? gCore->getContext(engine, 0) : nullptr; }

const QeModuleDescriptor descriptor = {QE_MODULE_MAGIC, "SchemaTest", QE_MODULE_VERSION, QE_MODULE_VERSION, enumerate,
                                       nullptr, registerModule, {0, 0}};

}  // namespace schematest
